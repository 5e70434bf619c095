#pragma once
// An audio system for tests: its mixer and input exist only in memory. The test decides what
// opens, fills the queued buffers itself and sees what the conversion asked for. Like a sound
// card driver, Reset gives every queued buffer back at once.
#include <deque>
#include <string>
#include <vector>

#include "capture/audio_input.h"

class ScriptedAudioSystem : public AudioSystem {
public:
  // What the test sets up.
  int mixerCount = 1;
  bool mixerOpens = true;
  bool inputOpens = true;
  std::vector<MixerSourceLine> lines{{"Microphone", 1}, {"Stereo Mix", 1}};

  // What the conversion did.
  int selectedLine = -1;
  int inputsOpened = 0;
  WaveFormat openedFormat;

  int MixerDeviceCount() override { return mixerCount; }
  std::unique_ptr<RecordingMixer> OpenMixer(int device) override;
  std::unique_ptr<AudioInput> OpenInput(int device, const WaveFormat& format, AudioNoticeTarget* target) override;

  // The open input's state (all zero while none is open).
  struct InputState {
    bool open = false;
    bool started = false;
    int resets = 0;
    int closes = 0;
    std::deque<AudioBufferHeader*> queued;
  };
  InputState input;

  // Writes `bytes` bytes of `value` into the first queued buffer (at most what it still holds)
  // and gives it back when full. 0 when no buffer is queued or the input is not started.
  bool Fill(uint32_t bytes, uint8_t value);
  // Fills whole buffers until `bytes` bytes were recorded.
  bool Record(uint32_t bytes, uint8_t value);
  // The audio server goes away: the queued buffers come back with what they hold and the
  // input reports that it failed. 0 when no input is open.
  bool Fail();

private:
  friend class ScriptedAudioInput;
  AudioNoticeTarget* target = nullptr;
};
