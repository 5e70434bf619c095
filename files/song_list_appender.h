#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

class CSong;
class CObjectMetaEventTempo;

// Feeds tempo points, signatures and track events read from a file into a song with exactly
// the effect of the song's own setters (SetTempo, SetTimeSignature, SetTrackController,
// SetTrackProgram), without the setters' walk over the whole list for each item: tempo
// points are found through an index by tick; signatures and track events are appended at the
// tail when they come after the last one, as in every file written in order, and otherwise
// go through the setters within a budget of list steps per file, so that a damaged or
// hostile file cannot make reading it take quadratic time. A call refused for the budget
// answers false and sets Exhausted().
class SongListAppender {
public:
  // List steps the out-of-order items of one file may cost in all (about a second).
  static constexpr size_t kStepBudget = size_t(128) << 20;

  explicit SongListAppender(CSong& song, size_t stepBudget = kStepBudget);
  SongListAppender(const SongListAppender&) = delete;
  SongListAppender& operator=(const SongListAppender&) = delete;
  // Brings the signature ticks in line with their bars, as the song's setter does each time.
  ~SongListAppender();

  bool SetTempo(int tick, int bpm);
  // The same with a tempo as a file gives it (CObjectMetaEventTempo::SetMicrosecondsPerQuarter).
  bool SetExactTempo(int tick, int32_t microsecondsPerQuarter);
  bool SetTimeSignature(int tick, const uint8_t bytes[4]);
  bool SetTrackController(int controller, int track, int tick, int value);
  bool SetTrackProgram(int track, int tick, int program);

  bool Exhausted() const { return exhausted_; }

private:
  bool Spend(size_t steps);
  void IndexTempos();

  CSong& song_;
  std::map<int32_t, CObjectMetaEventTempo*> tempoByTick_;
  bool tempoIndexed_ = false;
  CObjectMetaEventTempo* selectedTempo_ = nullptr;  // the one selected tempo once indexed
  size_t signatureCount_ = 0;
  size_t trackEventCount_[16] = {};
  size_t budget_;
  bool exhausted_ = false;
  bool signaturesAppended_ = false;
};
