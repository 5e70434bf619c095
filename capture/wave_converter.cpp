#include "capture/wave_converter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/midi_engine.h"
#include "model/song.h"

namespace {

const char kProgramCaption[] = "Quorla 1.0";
const char kInputError[] = " Erreur d'enregistrement! ";
const char kInputErrorCaption[] = " Erreur";
const char kFileError[] = " On ne peut pas ouvrir le fichier  ";
const char kFileErrorCaption[] = "Erreur";
const char kSucceeded[] = " Enregistrement reussi!  ";
const char kInputLost[] = " L'enregistrement s'est arrêté : le son n'arrive plus (serveur audio perdu).  ";
const char kInterrupted[] = " Enregistrement interrompu!  Voulez-vous garder  \n l'enregistrement effectué? ";

// After the song end the capture goes on while the release rings: it ends with the first buffer
// whose peak is below about -60 dBFS, or this many timer ticks (100 ms each) after the end.
constexpr int kTailTicks = 100;
constexpr int kQuiet16 = 32;
constexpr int kQuiet8 = 1;

// The largest distance from silence of the PCM samples in the buffer.
int Peak(const uint8_t* data, uint32_t bytes, uint16_t bitsPerSample) {
  int peak = 0;
  if (bitsPerSample == 8) {
    for (uint32_t i = 0; i < bytes; ++i) peak = std::max(peak, std::abs(static_cast<int>(data[i]) - 128));
  } else {
    for (uint32_t i = 0; i + 1 < bytes; i += 2)
      peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(data[i] | data[i + 1] << 8))));
  }
  return peak;
}

}  // namespace

CWaveConverter::CWaveConverter(CMidiEngine& engine, std::string filePath, AudioSystem& audio)
    : engine(engine), filePath(std::move(filePath)), audio(audio) {
  for (auto& buffer : buffers) buffer.assign(kCaptureBufferBytes, 0);
}

CWaveConverter::~CWaveConverter() {
  Attach(nullptr);
  input.reset();
  file.Discard();
}

bool CWaveConverter::OpenMixer() {
  if (audio.MixerDeviceCount() <= 0) return false;
  mixer = audio.OpenMixer(0);
  if (!mixer) return false;
  // Without a stereo mix line the capture records whatever source is selected.
  SelectStereoMix(*mixer);
  return true;
}

void CWaveConverter::Attach(WaveConversionView* newView) {
  std::lock_guard<std::mutex> lock(noticeMutex);
  view = newView;
}

void CWaveConverter::InitRange() {
  startTick = static_cast<int32_t>(engine.positionTick.load());
  const CSong* song = engine.GetSong();
  const int32_t songEnd = song ? song->GetSongEnd() : 0;
  endTick = songEnd > startTick ? songEnd : startTick + 1;
}

bool CWaveConverter::Start(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t channels) {
  if (input) return false;
  format = MakePcmFormat(sampleRate, bitsPerSample, channels);
  engine.BuildPlayLists();
  input = audio.OpenInput(0, format, this);
  if (!input) {
    if (view) view->ShowMessage(kInputError, kInputErrorCaption, ConversionMessageIcon::Error);
    return false;
  }
  if (view) {
    view->SetStartEnabled(0);
    view->SetCloseText("Annuler");
  }
  return true;
}

void CWaveConverter::OnTimer() {
  const uint32_t position = engine.positionTick.load();
  if (view) view->SetProgress(static_cast<int32_t>(position));
  const CSong* song = engine.GetSong();
  const int64_t songEnd = song ? song->GetSongEnd() : 0;
  if (!active || stopping) return;
  if (tailTicks > 0) {
    // The release is still being recorded; it is bounded even if no quiet buffer ever comes.
    if (++tailTicks > kTailTicks) EndCapture();
    return;
  }
  if (static_cast<int64_t>(position) >= songEnd) {
    // Nothing was played (the position was at the end already): nothing rings either.
    if (songEnd <= startTick) EndCapture();
    else tailTicks = 1;
  }
}

void CWaveConverter::EndCapture() {
  if (stopping || !input) return;
  tailTicks = 0;
  if (view) view->StopTimer();
  input->Reset();
  stopping = true;
  Post({AudioNoticeKind::Completion, nullptr, 0, kCaptureSucceeded});
}

void CWaveConverter::Cancel() {
  engine.Stop();
  // Annuler while the release is recorded is an interruption all the same.
  tailTicks = 0;
  if (active) {
    // A capture already being stopped has its completion on the way.
    if (stopping) return;
    input->Reset();
    stopping = true;
    if (view) view->SetCloseText("Fermer");
    Post({AudioNoticeKind::Completion, nullptr, 0, kCaptureInterrupted});
    return;
  }
  if (view) view->CloseDialog();
}

void CWaveConverter::Post(const AudioNotice& notice) {
  std::lock_guard<std::mutex> lock(noticeMutex);
  notices.push_back(notice);
  if (view) view->Wake();
}

void CWaveConverter::ProcessNotices() {
  // A message box shown by a handler runs an event loop that may call here again; the outer
  // call goes on with the queue afterwards, so the notices keep their order.
  if (processing) return;
  processing = true;
  for (;;) {
    AudioNotice notice;
    {
      std::lock_guard<std::mutex> lock(noticeMutex);
      if (notices.empty()) break;
      notice = notices.front();
      notices.pop_front();
    }
    switch (notice.kind) {
      case AudioNoticeKind::InputOpened: OnInputOpened(); break;
      case AudioNoticeKind::BufferFilled: OnBufferFilled(notice.header, notice.bytes); break;
      case AudioNoticeKind::InputClosed: OnInputClosed(); break;
      case AudioNoticeKind::Completion: OnCompletion(notice.code); break;
      case AudioNoticeKind::InputFailed: OnInputFailed(); break;
    }
  }
  processing = false;
}

void CWaveConverter::OnInputOpened() {
  if (!input) return;
  fileComplete = false;
  if (!file.Create(filePath, format)) {
    if (view) view->ShowMessage(kFileError, kFileErrorCaption, ConversionMessageIcon::Error);
    CloseInput();
    return;
  }
  total = 0;
  inputFailed = false;
  tailTicks = 0;
  for (int i = 0; i < kCaptureBufferCount; ++i) {
    headers[i] = AudioBufferHeader{};
    headers[i].data = buffers[i].data();
    // A quarter of a second of 16-bit stereo at 44100 Hz, a second of 8-bit mono at 11025 Hz.
    headers[i].bufferLength = std::min(format.sampleRate, kCaptureBufferBytes);
    input->AddBuffer(&headers[i]);
  }
  active = true;
  stopping = false;
  input->Start();
  engine.Play(RecordMode::kPlayOnly);
}

void CWaveConverter::OnBufferFilled(AudioBufferHeader* header, uint32_t bytes) {
  if (!input || !header) return;
  // The count comes from the input; never write past the buffer.
  bytes = std::min(bytes, header->bufferLength);
  if (file.IsOpen()) {
    file.Append(header->data, bytes);
    total = file.DataBytes();
  }
  if (stopping) {
    CloseInput();
    return;
  }
  input->AddBuffer(header);
  if (tailTicks > 0 && bytes == header->bufferLength &&
      Peak(header->data, bytes, format.bitsPerSample) <= (format.bitsPerSample == 8 ? kQuiet8 : kQuiet16))
    EndCapture();
}

void CWaveConverter::OnInputFailed() {
  if (!input) return;
  inputFailed = true;
  if (!active) {
    // Lost before the capture began: nothing was written; ready for another try.
    if (view) view->ShowMessage(kInputError, kInputErrorCaption, ConversionMessageIcon::Error);
    CloseInput();
    return;
  }
  engine.Stop();
  if (view) view->StopTimer();
  // A completion already on its way (song end, Annuler) is reported as a failure all the same.
  if (stopping) return;
  stopping = true;
  CloseInput();
  Post({AudioNoticeKind::Completion, nullptr, 0, kCaptureFailed});
}

void CWaveConverter::CloseInput() {
  // Close gives back the buffers still queued and posts InputClosed after them; the input
  // object stays until that notice is handled.
  if (input) input->Close();
}

void CWaveConverter::OnInputClosed() {
  const bool wasActive = active;
  active = false;
  if (file.IsOpen()) fileComplete = file.Finish();
  input.reset();
  if (!wasActive && view) {
    // The file could not be created: ready for another try.
    view->SetStartEnabled(1);
    view->SetCloseText("Fermer");
  }
  if (pendingCompletion != 0) {
    const int code = pendingCompletion;
    pendingCompletion = 0;
    OnCompletion(code);
  }
}

void CWaveConverter::OnCompletion(int code) {
  // The outcome is reported once the file is complete (or gone), never while samples may
  // still be on their way into it.
  if (active) {
    pendingCompletion = code;
    return;
  }
  if (view) view->SetCloseText("Fermer");
  if (inputFailed) {
    // Whatever ended the capture, the recording is incomplete: never a success.
    inputFailed = false;
    code = kCaptureFailed;
    if (view) view->ShowMessage(kInputLost, kInputErrorCaption, ConversionMessageIcon::Error);
  }
  if (!fileComplete) {
    if (view) view->ShowMessage(kFileError, kFileErrorCaption, ConversionMessageIcon::Error);
    return;
  }
  if (code == kCaptureSucceeded) {
    if (view) {
      view->ShowMessage(kSucceeded, kProgramCaption, ConversionMessageIcon::Information);
      view->CloseDialog();
    }
    return;
  }
  // Interrupted or failed: the partial recording is kept only when the user says so.
  const bool keep = view == nullptr || view->AskYesNo(kInterrupted);
  if (!keep) {
    std::remove(filePath.c_str());
    fileComplete = false;
  }
}
