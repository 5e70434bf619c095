#pragma once
// The real-time conversion of the song into a WAVE file: the sound card plays the song while
// its own output is recorded. The object lives for one use of the command; its dialog drives
// it (Start, OnTimer, Cancel) and has it handle the input's notifications on the interface
// thread (ProcessNotices).
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/audio_input.h"
#include "capture/wave_file_writer.h"
#include "capture/wave_format.h"

class CMidiEngine;

enum class ConversionMessageIcon { Information, Error };

// What the conversion asks of its dialog. Wake may be called from any thread; the rest only
// from the interface thread inside the converter's own calls.
class WaveConversionView {
public:
  virtual ~WaveConversionView() = default;
  // A notice is waiting: ProcessNotices should run soon on the interface thread.
  virtual void Wake() = 0;
  virtual void SetProgress(int32_t tick) = 0;
  virtual void SetStartEnabled(int enabled) = 0;
  // The second button's text: "Annuler" while capturing, "Fermer" otherwise.
  virtual void SetCloseText(const char* text) = 0;
  virtual void StopTimer() = 0;
  virtual void ShowMessage(const char* text, const char* caption, ConversionMessageIcon icon) = 0;
  // A Yes/No question captioned "Quorla 1.0"; 1 for Yes.
  virtual bool AskYesNo(const char* text) = 0;
  virtual void CloseDialog() = 0;
};

// The completion codes carried by the Completion notice.
enum : int { kCaptureSucceeded = 1, kCaptureInterrupted = 2, kCaptureFailed = 3 };

inline constexpr int kCaptureBufferCount = 4;
inline constexpr uint32_t kCaptureBufferBytes = 44100;

class CWaveConverter final : public AudioNoticeTarget {
public:
  CWaveConverter(CMidiEngine& engine, std::string filePath, AudioSystem& audio);
  ~CWaveConverter() override;  // closes an input still open and deletes an unfinished file
  CWaveConverter(const CWaveConverter&) = delete;
  CWaveConverter& operator=(const CWaveConverter&) = delete;

  // Opens mixer 0 and selects its stereo mix line when there is one. 0 when there is no mixer
  // device or it cannot be opened: no sound card.
  bool OpenMixer();
  void CloseMixer() { mixer.reset(); }

  // The dialog attaches itself while it exists (null detaches; Wake is never called after).
  void Attach(WaveConversionView* view);

  // Dialog start: the range is from the play position to the song end, or one tick when the
  // song ends at or before the position.
  void InitRange();
  int32_t StartTick() const { return startTick; }
  int32_t EndTick() const { return endTick; }

  // "Lancer": builds the play lists and opens the input for the format. 0 (after the error
  // message) when the input cannot be opened.
  bool Start(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t channels);
  // Every 100 ms: progress, and the end of the capture once the position reached the song end
  // and the sound died away (the first quiet buffer after it, at most 10 s on).
  void OnTimer();
  // "Fermer"/"Annuler" and the close box: stops playback; interrupts a capture, or else closes.
  void Cancel();
  // Handles the waiting notices in order (interface thread).
  void ProcessNotices();

  // AudioNoticeTarget: from any thread.
  void Post(const AudioNotice& notice) override;

  // State, for the dialog and tests.
  bool Active() const { return active; }
  bool Stopping() const { return stopping; }
  // The song end was reached and the release is being recorded.
  bool RecordingTail() const { return tailTicks > 0; }
  uint32_t Total() const { return total; }
  const WaveFormat& Format() const { return format; }
  bool InputOpen() const { return input != nullptr; }

private:
  void OnInputOpened();
  void OnBufferFilled(AudioBufferHeader* header, uint32_t bytes);
  void OnInputClosed();
  void OnCompletion(int code);
  void OnInputFailed();
  void CloseInput();
  // Stops the input after the song and its release: a successful completion follows.
  void EndCapture();

  CMidiEngine& engine;
  std::string filePath;
  AudioSystem& audio;
  std::unique_ptr<RecordingMixer> mixer;
  WaveConversionView* view = nullptr;
  WaveFormat format;
  AudioBufferHeader headers[kCaptureBufferCount];
  std::vector<uint8_t> buffers[kCaptureBufferCount];
  WaveFileWriter file;
  bool fileComplete = false;  // 1 once the finished file is in place under its name
  uint32_t total = 0;
  bool stopping = true;
  bool active = false;
  int32_t startTick = 0;
  int32_t endTick = 1;
  int pendingCompletion = 0;  // a completion that waits for the input to close
  bool inputFailed = false;   // the input stopped delivering: no completion is a success
  bool processing = false;    // ProcessNotices is running (a message box may nest it)
  int tailTicks = 0;          // timer ticks since the song end, 0 before it

  std::mutex noticeMutex;  // guards notices and view against the input's thread
  std::deque<AudioNotice> notices;
  // Declared last: destroyed first, while the notice queue still exists.
  std::unique_ptr<AudioInput> input;
};
