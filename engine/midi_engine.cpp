#include "engine/midi_engine.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/midi_message.h"
#include "engine/platform/port_names.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/settings.h"
#include "model/song.h"

const uint8_t DefaultPrograms[16] = {0, 33, 3, 4, 48, 50, 11, 28, 16, 0, 7, 45, 61, 73, 83, 97};

CMidiEngine::CMidiEngine(Settings* settings)
    : CMidiEngine(settings, std::make_unique<SystemMidiPorts>(), std::make_unique<ThreadTimerService>()) {
  systemPorts = true;
}

CMidiEngine::CMidiEngine(Settings* settings, std::unique_ptr<MidiPortFactory> ports,
                         std::unique_ptr<TimerService> timers)
    : settings(settings), ports(std::move(ports)), timers(std::move(timers)) {}

CMidiEngine::~CMidiEngine() {
  Stop();
  Shutdown();
}

void CMidiEngine::Init(CSong* s) {
  song = s;
  if (song) {
    uint8_t sig[4];
    song->GetTimeSignatureAt(0, sig);
    for (int i = 0; i < 4; ++i) signature[i] = sig[i];
    tempo = song->GetTempoAt(0);
  }
  if (settings) OpenChosenPorts();
}

void CMidiEngine::SetSynthOptions(const BuiltinSynthOptions& options) {
  const bool changed = options.soundFont != synthSoundFont || options.audioDriver != synthAudioDriver;
  synthSoundFont = options.soundFont;
  synthAudioDriver = options.audioDriver;
  if (systemPorts) ports = std::make_unique<SystemMidiPorts>(options);
  // A track playing through the synthesizer beside another main output hears the new sound too.
  if (changed) ReopenTrackOutput(kBuiltinSynthName);
}

BuiltinSynthOptions CMidiEngine::GetSynthOptions() const { return {synthSoundFont, synthAudioDriver}; }

SoundProblem CMidiEngine::OutputSoundProblem() const {
  std::lock_guard<std::mutex> lock(outputMutex);
  return output ? output->CannotSound() : SoundProblem::None;
}

void CMidiEngine::Shutdown() {
  Stop();  // also converts a take that ended on the timer thread
  FreePlayLists();
  take.Close(nullptr);
  take.Free();
  CloseTrackOutputs();
  CloseOutput();
  CloseInput();
}

bool CMidiEngine::OpenInputPort(int device, const std::vector<MidiDeviceInfo>& list) {
  CloseInput();
  std::unique_ptr<MidiInPort> opened;
  if (ports)
    opened = ports->OpenInput(
        device, [this](uint32_t kind, uint32_t message, Microseconds time) { OnMidiInput(kind, message, time); });
  std::lock_guard<std::mutex> lock(inputMutex);
  input = std::move(opened);
  inputLostSeen = 0;
  portChoice.SetOpen(PortDirection::kInput, input ? NameOfPort(list, device) : std::string());
  return input != nullptr;
}

int CMidiEngine::OpenOutputPort(int device, const std::vector<MidiDeviceInfo>& list) {
  CloseOutput();
  std::unique_ptr<MidiOutPort> opened;
  if (ports) opened = ports->OpenOutput(device);
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    output = std::move(opened);
    outputLostSeen = 0;
    portChoice.SetOpen(PortDirection::kOutput, output ? NameOfPort(list, device) : std::string());
    result = output ? 1 : 0;
  }
  // A track naming the new output plays through it; one naming the former output gets a port
  // of its own.
  ResolveTrackOutputs(false);
  return result;
}

void CMidiEngine::CloseInput() {
  std::unique_ptr<MidiInPort> closing;
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    closing = std::move(input);
  }
  portChoice.SetOpen(PortDirection::kInput, std::string());
  // Closed outside the lock: the port waits for a running callback, which may send thru.
  const bool closed = closing != nullptr;
  closing.reset();
  // A key held down on the departing input would never send its note-off: what it played
  // through is silenced on the output now.
  if (closed && (playing.load() == 0)) {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->Reset();
  }
}

void CMidiEngine::CloseOutput() {
  std::unique_ptr<MidiOutPort> closing;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    closing = std::move(output);
  }
  portChoice.SetOpen(PortDirection::kOutput, std::string());
  // A port given up must not leave notes sounding on its instrument (a held thru note, a
  // previewed key): they get their note-offs before it closes.
  if (closing) closing->Reset();
  closing.reset();
}

bool CMidiEngine::HasInput() const {
  std::lock_guard<std::mutex> lock(inputMutex);
  return input != nullptr;
}

bool CMidiEngine::HasOutput() const {
  std::lock_guard<std::mutex> lock(outputMutex);
  return output != nullptr;
}

bool CMidiEngine::WaitForOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  return output && output->WaitUntilReady();
}

void CMidiEngine::StartInput() {
  inputStarted = 1;
  std::lock_guard<std::mutex> lock(inputMutex);
  if (input) input->Start();
}

void CMidiEngine::ResetInput() {
  inputStarted = 0;
  std::lock_guard<std::mutex> lock(inputMutex);
  if (input) input->Reset();
}

void CMidiEngine::SendOut(uint32_t message) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output) output->Send(message);
}

void CMidiEngine::SendOutAt(uint32_t message, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output) output->SendAt(message, Microseconds(dueUs));
}

void CMidiEngine::SendSysExOutAt(const std::vector<uint8_t>& bytes, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output && !bytes.empty()) output->SendSysExAt(bytes.data(), bytes.size(), Microseconds(dueUs));
}

int CMidiEngine::CheckDevices() {
  bool outputLost = false, inputLost = false;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    outputLost = output && output->IsLost();
  }
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    inputLost = input && input->IsLost();
  }
  int found = 0;
  const bool trackOutputLost = TrackOutputsLost(&found) != 0;
  if (outputLost && (outputLostSeen.exchange(1) == 0)) found = 1;
  if (inputLost && (inputLostSeen.exchange(1) == 0)) found = 1;
  if (found != 0) {
    devicesLost.fetch_add(1);
    // Maybe on the timer thread: the line waits for a thread that may write.
    qlog::WriteFromCallback(qlog::Level::Warning, "périphériques",
                            outputLost || trackOutputLost ? "la sortie MIDI a été perdue (son serveur s'est arrêté)"
                                                          : "l'entrée MIDI a été perdue (son serveur s'est arrêté)");
  }
  // Nothing can be heard any more, or the take has lost its source: end playback as Stop does,
  // so a take recorded so far is kept. Playing again on the lost output stops again.
  if ((playing.load() != 0) && (outputLost || trackOutputLost || (inputLost && (recording.load() != 0)))) Stop();
  return found;
}

void CMidiEngine::SendShortMessage(uint32_t message) { SendOut(message); }

void CMidiEngine::SendDefaultPrograms(int count) {
  if (count > 16) count = 16;
  for (int c = 0; c < count; ++c) SendEveryOut(PackMessage(kStatusProgramChange + c, DefaultPrograms[c]));
}

void CMidiEngine::SendTrackProgram(int track, int program) {
  if (!song) return;
  int channel = song->GetTrackChannel(track);
  if (channel < 0 || channel > 15) return;
  SendTrackOut(track, PackMessage(kStatusProgramChange + channel, program));
}

void CMidiEngine::PreviewNoteOn(int channel, int key) {
  previewChannel = static_cast<uint8_t>(channel);
  previewKey = static_cast<uint8_t>(key);
  SendOut(PackMessage(kStatusNote + (channel & 0x0F), key, 127));
}

void CMidiEngine::PreviewNoteOff() {
  uint8_t channel = previewChannel;
  uint8_t key = previewKey;
  if (channel <= 127 && key <= 127) SendOut(PackMessage(kStatusNoteOff + (channel & 0x0F), key, 0));
}

void CMidiEngine::Panic() {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (!output && trackOutputs.open.empty()) return;
  // What is queued would sound again after the silence: drop it first. The port's reset ends
  // each note it started (thru, preview and playback alike) with its own note-off, then
  // sustain, all sound and all notes off; controllers and pitch bend go back to rest. Every
  // port a track plays through gets the same.
  trackOutputs.ForEach(output.get(), [](MidiOutPort& port) {
    port.Withdraw();
    port.Reset();
    for (uint32_t c = 0; c < 16; ++c) {
      port.Send(PackMessage(kStatusControlChange + c, 121, 0));
      port.Send(PackMessage(kStatusPitchBend + c, 0, 64));
    }
  });
  if (song)
    for (int t = 0; t < 16; ++t) song->ClearNoteActivity(t);
}

uint32_t CMidiEngine::FilterInput(uint32_t message) const {
  static const uint32_t kFilterBits[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0};
  uint32_t kind = MessageKind(message) >> 4;
  if (kind < 8 || kind == 0xF) return message;
  uint32_t filter = settings ? static_cast<uint32_t>(settings->inputFilter) : 0x3F;
  return (filter & kFilterBits[kind]) != 0u ? message : 0;
}

void CMidiEngine::OnMidiInput(uint32_t kind, uint32_t message, Microseconds time) {
  if (kind != kMidiInputData || !settings) return;
  // System messages belong to no channel: they are never moved onto a track.
  if (!IsSystemMessage(message) && settings->keepInputChannels == 0) {
    int track = song ? song->GetSelectedTrack() : -1;
    if (track < 0) {
      message = 0;
    } else {
      uint32_t channel = static_cast<uint32_t>(song->GetTrackChannel(track)) & 0xFF;
      message = (message & 0xFFFFF0) | channel;
    }
  }
  message = FilterInput(message);
  if (message == 0) return;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->SendThru(message, time);
  }
  // A take keeps channel messages only: a system message would make no event anyway.
  if ((recording.load() != 0) && !IsSystemMessage(message)) {
    uint32_t c = MessageChannel(message);
    const TickPosition tick = take.TickOf(time, TickPosition(static_cast<int32_t>(positionTick.load())));
    if (take.Append(tick, message)) recordSpan[c].lastTick = tick.value();
  }
}

int32_t CMidiEngine::QuantizeTick(int32_t tick, int division) const {
  return ::QuantizeTick(song, TickPosition(tick), division).value();
}

bool CMidiEngine::ConvertRecording(int division) {
  return song != nullptr && take.Convert(*song, division, InTimerCallback()) != 0;
}
