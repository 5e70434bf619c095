#pragma once
#include <cstdint>

class CSequence;
class CSong;

// What a transform does to each note; `first` and `second` are its values.
enum class TransformKind : int {
  kTranspose = 0,         // by `first` semitones; refused when a note would leave 0–127
  kVelocitySet = 1,       // to `first`
  kVelocityAdd = 2,       // plus `first`
  kVelocityScale = 3,     // times `first` %
  kVelocityRamp = 4,      // from `first` at the first start to `second` at the last, by time
  kVelocityCompress = 5,  // `second` % of the way toward `first`
  kLengthSet = 6,         // to `first` ticks
  kLengthScale = 7,       // times `first` %
  kLegato = 8,            // each note to the next later start (the last keeps its end)
  kHumanise = 9,          // starts ± `first` ticks and velocities ± `second`, from `seed`
  kReverse = 10,          // mirrored in time within the span of the notes
};
inline constexpr int kTransformKindCount = 11;

struct TransformOptions {
  TransformKind kind = TransformKind::kTranspose;
  int first = 0;
  int second = 0;
  uint32_t seed = 1;
};

// Transforms the selected notes of the sequence / every note of the selected sequences (each
// sequence on its own for ramps, legato and reversing), as one step of the song's history
// ("Transformer"). Velocities stay in 1–127, lengths at a tick at least, starts at 0 or later;
// a sequence grows to hold its notes. The same notes, options and seed give the same result.
// 1 when a note changed.
bool TransformSelectedNotes(CSong& song, CSequence* sequence, const TransformOptions& options);
bool TransformSelectedSequences(CSong& song, const TransformOptions& options);
