#pragma once
#include <cstddef>

#include "model/event_compare.h"
#include "model/sequence.h"

class CSong;

// What a sequence holds, kept apart from the song: its stored header and its event list.
// The content owns its events (freed with it) and keeps them out of the song's controller
// index. Moving content in and out of a sequence relinks the events, it never copies them.
class SequenceContent {
public:
  SequenceContent() = default;
  ~SequenceContent();
  SequenceContent(const SequenceContent&) = delete;
  SequenceContent& operator=(const SequenceContent&) = delete;

  // Copies the sequence's header and events. 0 (and empty) when an allocation failed.
  bool CopyFrom(const CSequence& sequence);
  // Moves the sequence's header and events here, taking its controllers out of the index;
  // the sequence is left without events. Any earlier content is freed first.
  void TakeFrom(CSong& song, CSequence& sequence);
  // Moves the header and events into the sequence (whose own events must have been taken),
  // indexing its controllers for its track; this content is left empty.
  void GiveTo(CSong& song, CSequence& sequence);
  // Moves the events after `last` (all of them when null) to this empty content, taking them
  // out of the index; the header is left alone.
  void TakeEventsAfter(CSong& song, CSequence& sequence, CObjectEvent* last);
  // Appends this content's events at the sequence's tail, indexed; this content is left empty.
  void AppendTo(CSong& song, CSequence& sequence);
  // Exchanges this content with the sequence's.
  void SwapWith(CSong& song, CSequence& sequence);
  // 1 when the sequence holds the same header and events.
  bool SameAs(const CSequence& sequence, SelectionMarks marks = SelectionMarks::kIgnored) const;
  void Free();

  size_t Bytes() const { return bytes_; }

private:
  SequenceHeader header_{};
  int32_t ownChunk_ = 0;  // CSequence::ownChunk goes with the header
  CObjectEvent* first_ = nullptr;
  CObjectEvent* last_ = nullptr;
  size_t bytes_ = 0;
};
