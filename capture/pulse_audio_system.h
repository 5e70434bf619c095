#pragma once
// The sound card through a PulseAudio (or PipeWire) server: the mixer's lines are the server's
// default source and the default sink's monitor ("Stereo Mix": what the card plays), and the
// input records the selected one through the simple API on a thread of its own. No server
// reachable means no mixer device.
#include <string>

#include "capture/audio_input.h"

class PulseAudioSystem : public AudioSystem {
public:
  int MixerDeviceCount() override;
  std::unique_ptr<RecordingMixer> OpenMixer(int device) override;
  std::unique_ptr<AudioInput> OpenInput(int device, const WaveFormat& format, AudioNoticeTarget* target) override;

  // The source the input records: empty for the server's default, else a source name.
  const std::string& Source() const { return source; }
  void SetSource(std::string name) { source = std::move(name); }

  // The name of the default sink's monitor.
  static constexpr const char* kMonitorSource = "@DEFAULT_MONITOR@";

private:
  std::string source;
  bool serverChecked = false;
  bool serverUp = false;
};
