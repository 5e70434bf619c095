// Changing pitches, velocities, lengths and times of a selection of notes.
#include "model/transform.h"

#include <algorithm>
#include <climits>

#include "model/edit_history.h"
#include "model/note_selection.h"
#include "model/song.h"

namespace {

// Rounds to nearest with halves away from zero: 5 / 2 gives 3 and -5 / 2 gives -3. Negative values
// are mirrored because integer division truncates toward zero. `by` must be positive.
int64_t RoundedDivide(int64_t value, int64_t by) {
  return value >= 0 ? (2 * value + by) / (2 * by) : -((-2 * value + by) / (2 * by));
}

// The floor is 1 because MIDI reads a note-on of velocity 0 as a note-off.
uint8_t Velocity(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 1, 127)); }

int32_t Tick(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); }

// A small generator of our own, so a seed gives the same humanising on every machine.
class Random {
public:
  // Without the + 1, seed 0 would give state 0, which the shifts and xors below can never leave.
  explicit Random(uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in −range … range.
  int64_t Within(int64_t range) {
    if (range <= 0) return 0;
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const uint64_t draw = state_ * 0x2545F4914F6CDD1Dull;
    // A range of 10 takes the draw modulo 21, giving 0 to 20, and shifts it to -10 to 10.
    return static_cast<int64_t>((draw >> 11) % static_cast<uint64_t>(2 * range + 1)) - range;
  }

private:
  uint64_t state_;
};

// Sets the note's start and end, its length kept at one tick at least. 1 when it changed.
bool Place(CObjectEventNote* note, int64_t start, int64_t end) {
  const int32_t s = Tick(start);
  int32_t e = Tick(end);
  if (e <= s) e = s < INT32_MAX ? s + 1 : s;
  if (s == note->tick && e == note->endTick) return false;
  note->tick = s;
  note->endTick = e;
  return true;
}

bool SetVelocity(CObjectEventNote* note, int64_t value) {
  const uint8_t v = Velocity(value);
  if (v == note->velocity) return false;
  note->velocity = v;
  return true;
}

// Expects the notes in order of start: the first and last give the span for the ramp and the
// reversal, and legato searches forward only.
bool TransformGroup(NoteGroup& group, const TransformOptions& o, Random& random) {
  std::vector<CObjectEventNote*>& notes = group.notes;
  if (notes.empty()) return false;
  bool changed = false;
  const int64_t firstStart = notes.front()->tick;
  const int64_t lastStart = notes.back()->tick;
  switch (o.kind) {
    case TransformKind::kTranspose:
      for (CObjectEventNote* n : notes) {
        if (o.first == 0) break;
        // Transform has already checked every pitch against 0–127, so the cast cannot wrap.
        n->note = static_cast<uint8_t>(n->note + o.first);
        changed = true;
      }
      break;
    case TransformKind::kVelocitySet:
      for (CObjectEventNote* n : notes) changed |= SetVelocity(n, o.first);
      break;
    case TransformKind::kVelocityAdd:
      for (CObjectEventNote* n : notes) changed |= SetVelocity(n, int64_t{n->velocity} + o.first);
      break;
    case TransformKind::kVelocityScale:
      for (CObjectEventNote* n : notes) changed |= SetVelocity(n, RoundedDivide(int64_t{n->velocity} * o.first, 100));
      break;
    case TransformKind::kVelocityRamp:
      for (CObjectEventNote* n : notes) {
        const int64_t span = lastStart - firstStart;
        // From 40 to 100 over 960 ticks, a note 240 ticks in gets 40 + 60 * 240 / 960 = 55. When
        // all notes start together the span is 0, so they take `first` and the division is
        // skipped.
        const int64_t value =
            span == 0 ? o.first : o.first + RoundedDivide(int64_t{o.second - o.first} * (n->tick - firstStart), span);
        changed |= SetVelocity(n, value);
      }
      break;
    case TransformKind::kVelocityCompress:
      for (CObjectEventNote* n : notes) {
        const int64_t v = n->velocity;
        // Velocity 100 drawn 50 % toward 64 becomes 100 - 18 = 82.
        changed |= SetVelocity(n, v + RoundedDivide((o.first - v) * std::clamp(o.second, 0, 100), 100));
      }
      break;
    case TransformKind::kLengthSet:
      for (CObjectEventNote* n : notes) changed |= Place(n, n->tick, int64_t{n->tick} + o.first);
      break;
    case TransformKind::kLengthScale:
      for (CObjectEventNote* n : notes) {
        changed |= Place(n, n->tick, n->tick + RoundedDivide(int64_t{n->endTick - n->tick} * o.first, 100));
      }
      break;
    case TransformKind::kLegato: {
      // Notes struck together all reach the next later start.
      size_t next = 0;
      for (size_t i = 0; i < notes.size(); ++i) {
        // `next` does not move back, so the whole group takes one forward pass. For starts 0, 0,
        // 480 both first notes find index 2, and the last finds nothing and keeps its end.
        if (next <= i) next = i + 1;
        while (next < notes.size() && notes[next]->tick <= notes[i]->tick) ++next;
        if (next < notes.size()) changed |= Place(notes[i], notes[i]->tick, notes[next]->tick);
      }
      break;
    }
    case TransformKind::kHumanise:
      for (CObjectEventNote* n : notes) {
        const int64_t shift = random.Within(std::max(o.first, 0));
        // Measured before the move, so a note stopped at tick 0 keeps its length instead of losing
        // the part that would lie before it.
        const int64_t length = int64_t{n->endTick} - n->tick;
        const int64_t start = std::max<int64_t>(0, n->tick + shift);
        changed |= Place(n, start, start + length);
        // Draws come from one stream, start before velocity, note by note; changing that order
        // would change what a given seed produces. A range of 0 uses up no draw.
        changed |= SetVelocity(n, int64_t{n->velocity} + random.Within(std::max(o.second, 0)));
      }
      break;
    case TransformKind::kReverse: {
      int64_t spanEnd = 0;
      for (const CObjectEventNote* n : notes) spanEnd = std::max<int64_t>(spanEnd, n->endTick);
      for (CObjectEventNote* n : notes) {
        const int64_t length = int64_t{n->endTick} - n->tick;
        // The gap between a note's end and the end of the span becomes the gap before its new
        // start: in a span of 100 to 500, a note at 100–200 moves to 400–500. Both span ends were
        // taken before any note moved.
        const int64_t start = firstStart + spanEnd - n->endTick;
        changed |= Place(n, start, start + length);
      }
      break;
    }
  }
  return changed;
}

// Refusals come before the history step is opened, so an empty selection or an impossible
// transposition leaves song and history alone.
bool Transform(CSong& song, NoteSelection selection, const TransformOptions& options) {
  if (selection.Empty()) return false;
  if (options.kind == TransformKind::kTranspose) {
    // All or none: a transposition that would push one note off the keyboard moves none.
    for (const NoteGroup& g : selection.groups) {
      for (const CObjectEventNote* n : g.notes) {
        const int pitch = n->note + options.first;
        if (pitch < 0 || pitch > 127) return false;
      }
    }
  }
  EditStepScope step(song, "Transformer");
  selection.TouchAll(song);
  Random random(options.seed);
  bool changed = false;
  // One generator serves all groups, so sequences do not repeat each other's random shifts. The |=
  // still calls TransformGroup after an earlier group has changed, which || would not.
  for (NoteGroup& group : selection.groups) changed |= TransformGroup(group, options, random);
  if (changed) {
    // Has to follow the transform, since the notes' final ends are known only now.
    selection.CoverNotes(song);
    song.SetModified();
  }
  return changed;
}

}  // namespace

bool TransformSelectedNotes(CSong& song, CSequence* sequence, const TransformOptions& options) {
  return Transform(song, SelectedNotesOf(sequence), options);
}

bool TransformSelectedSequences(CSong& song, const TransformOptions& options) {
  return Transform(song, NotesOfSelectedSequences(song), options);
}
