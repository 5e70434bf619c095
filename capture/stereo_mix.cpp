/*
 * Selects the first analog line named exactly as stereo mix in French or English; without one, the
 * selection stays unchanged.
 */
#include "capture/audio_input.h"

bool SelectStereoMix(RecordingMixer& mixer) {
  const std::vector<MixerSourceLine> lines = mixer.SourceLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const MixerSourceLine& line = lines[i];
    if ((line.analogSource != 0) && (line.name == "Mixage stéréo" || line.name == "Stereo Mix"))
      return mixer.SelectSource(static_cast<int>(i));
  }
  return false;
}
