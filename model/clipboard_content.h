#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/lane_choice.h"

class CObjectEvent;
class CSequence;
class CSong;

// One channel event kept apart from any song, its ticks counted from the clip's origin.
// The fields follow the event's class: a note's pitch and velocity, a controller's number and
// value, a program, a pressure (with its pitch for key pressure), a bend's lsb and msb.
struct ClipEvent {
  int32_t tick = 0;
  int32_t endTick = 0;  // notes only
  int32_t data1 = 0;
  int32_t data2 = 0;
  int32_t mark = 0;    // the stored word that the native file carries; a note's release velocity
  uint8_t status = 0;  // kStatusNote … kStatusPitchBend
};

// A sequence of the clip: its track counted from the first copied sequence's, its span and
// events counted from the clip's origin.
struct ClipSequence {
  int32_t trackOffset = 0;
  int32_t start = 0;
  int32_t end = 0;
  std::string name;  // Windows-1252, at most 255 bytes
  std::vector<ClipEvent> events;
};

enum class ClipKind : int { kNothing = 0, kSequences = 1, kEvents = 2 };

// What Copier and Couper took: whole sequences of the arrangement, or events (the selected
// notes) of one sequence. The origin is the earliest start among them.
struct ClipboardContent {
  ClipKind kind = ClipKind::kNothing;
  int32_t ticksPerQuarter = 0;          // resolution the ticks are counted in
  int32_t firstTrack = 0;               // track the first copied sequence was on
  std::vector<ClipSequence> sequences;  // kSequences
  std::vector<ClipEvent> events;        // kEvents

  bool Empty() const { return kind == ClipKind::kNothing; }
  void Clear();
  // Counts the ticks in another resolution (> 0), rounding to the nearest tick.
  void Rescale(int ticksPerQuarter);
  // Number of events held (all sequences' for kSequences).
  size_t EventCount() const;
};

// ---- Taking -------------------------------------------------------------------------
// The selected sequences with their channel events. 1 when any was selected.
bool CopySelectedSequences(const CSong& song, ClipboardContent& out);
// The selected notes of the sequence, with the events of the controller lanes shown (`lanes`)
// from the first selected note's start up to the last one's end (that tick excluded); a key
// pressure lane brings the pressures inside the selected notes of their pitch. 1 when any note
// was selected.
bool CopySelectedNotes(const CSong& song, const CSequence* sequence, ClipboardContent& out,
                       const std::vector<LaneChoice>& lanes = {});

// ---- Editing, each one step of the song's history -----------------------------------------
// Copies, then deletes the selected sequences ("Couper"). 1 when any was.
bool CutSelectedSequences(CSong& song, ClipboardContent& out);
// Copies, then deletes the selected notes of the sequence and the lanes' events copied with
// them. 1 when any note was selected.
bool CutSelectedNotes(CSong& song, CSequence* sequence, ClipboardContent& out,
                      const std::vector<LaneChoice>& lanes = {});
// Deletes the selected notes of the sequence ("Supprimer"). 1 when any was.
bool DeleteSelectedNotesStep(CSong& song, CSequence* sequence);
// Adds the clip's sequences with their origin at `tick`: on their own tracks, or the first on
// `track` (0–15) and the others as far from it as they were; a sequence that would fall outside
// the tracks goes to the nearest one. The pasted sequences become the selection. Events of a
// clip of kind kEvents paste as one sequence on `track` (its own when −1: the first track).
// 1 when anything was pasted; 0 for an empty clip, a negative tick or a span past the last tick.
int PasteSequences(CSong& song, const ClipboardContent& clip, int tick, int track);
// Adds the clip's events to the sequence with their origin at `tick`; the sequence grows to
// hold them. The pasted notes become the selection. Sequences of a clip paste their events as
// one. Controller events that came with copied notes replace the sequence's events of the same
// lane (controller number, bend, pressure, program; key pressure of the same pitch) over the
// span pasted, so two curves never interleave. 1 when anything was pasted.
int PasteEvents(CSong& song, CSequence* sequence, const ClipboardContent& clip, int tick);
