/*
 * Presents the key column and the velocity lane as lists of parts, each found by a key that the
 * text, rectangle and value questions turn back into a pitch or a note. Both classes read the view
 * through the MatrixEditor that is the widget's parent, and without such a parent the makers
 * return null. Lists of what is in view are kept between questions and refilled when GatherAgain
 * asks for it. Setting a velocity goes through the song within an edit step, then repaints both
 * widgets and announces the value.
 */
#include "views/accessibility/keyboard_velocity_accessible.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/edit_history.h"
#include "model/events.h"
#include "views/editors/matrix_view.h"
#include "model/sequence.h"
#include "model/song.h"
#include "views/accessibility/accessible_parts.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/velocity_lane.h"

namespace {

constexpr int kBlackKeyZoneX = 2;  // a press this far left takes the key of its row exactly

const CSequence* SequenceOf(const MatrixView& view) { return view.sequence; }

// The key column. Keys are pitch + 1, so that no key is 0.
class KeyboardAccessible final : public PartsAccessible {
public:
  KeyboardAccessible(PianoKeyboard* keyboard, MatrixEditor* owner)
      : PartsAccessible(keyboard, QAccessible::List, QStringLiteral("Clavier")), editor(owner) {
    listsChildWidgets = false;
  }

  const MatrixView& View() const { return editor->View(); }
  // Rows go down as the pitch falls: kTopPitch starts at offsetY and the pitch two below it starts
  // two row heights lower.
  int RowTop(int pitch) const { return View().offsetY + (MatrixBox::kTopPitch - pitch) * MatrixBox::kRowHeight; }

  // The keys in view, top down, and the notes on each; gathered once per turn or input.
  void Gather() const {
    // The lists are mutable so that const questions can refill them; Gathered is called only once
    // both are complete.
    if (!GatherAgain()) return;
    shown.clear();
    // Going down from 127 makes index 0 the topmost row in view.
    for (int pitch = 127; pitch >= 0; --pitch) {
      const int top = RowTop(pitch);
      // One visible pixel line is enough: a row starting at 1 - kRowHeight is listed, one starting
      // at -kRowHeight is not.
      if (top + MatrixBox::kRowHeight > 0 && top < widget()->height()) shown.push_back(pitch);
    }
    counts.fill(0);
    if (const CSequence* sequence = SequenceOf(View())) {
      for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
        // Notes of the whole sequence count, also those scrolled out of view. The mask keeps the
        // index within the 128 counts.
        if (e->GetStatus() == kStatusNote) ++counts[static_cast<const CObjectEventNote*>(e)->note & 0x7f];
      }
    }
    Gathered();
  }

  int PartCount() const override {
    Gather();
    return static_cast<int>(shown.size());
  }
  quintptr PartKey(int index) const override {
    Gather();
    // A negative index is refused before the cast, which would turn it into a huge size. Pitch 60
    // gets key 61, and an index outside the list gets 0.
    return index >= 0 && static_cast<size_t>(index) < shown.size() ? static_cast<quintptr>(shown[index] + 1) : 0;
  }
  QAccessible::Role PartRole(quintptr) const override { return QAccessible::ListItem; }
  QString PartText(quintptr key, QAccessible::Text kind) const override {
    const int pitch = static_cast<int>(key) - 1;
    if (kind == QAccessible::Name) return FrenchNoteName(pitch);
    if (kind == QAccessible::Description) {
      Gather();
      // The key must be 1 to 128, as PartKey gives it, since the pitch indexes counts directly.
      const int n = counts[pitch];
      return n == 0 ? QStringLiteral("aucune note") : n == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(n);
    }
    return QString();
  }
  QRect PartRect(quintptr key) const override {
    return QRect(0, RowTop(static_cast<int>(key) - 1), widget()->width(), MatrixBox::kRowHeight);
  }
  QStringList PartActions(quintptr) const override { return {QAccessibleActionInterface::pressAction()}; }
  void DoPartAction(quintptr key, const QString&) override {
    ClickWidgetAt(widget(), QPoint(kBlackKeyZoneX, PartRect(key).center().y()));
  }

private:
  MatrixEditor* editor;
  mutable std::vector<int> shown;
  mutable std::array<int, 128> counts{};
};

// The velocity lane: one slider per stalk in view, keyed by its note.
class VelocityLaneAccessible final : public PartsAccessible {
public:
  VelocityLaneAccessible(VelocityLane* lane, MatrixEditor* owner)
      : PartsAccessible(lane, QAccessible::List, QStringLiteral("Vélocités")), editor(owner) {
    listsChildWidgets = false;
  }

  MatrixBox* Grid() const { return editor->Box(); }
  const std::vector<CObjectEventNote*>& Shown() const {
    if (GatherAgain()) {
      shown.clear();
      if (CSequence* sequence = editor->View().sequence) {
        for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
          if (e->GetStatus() != kStatusNote) continue;
          // Only the start of a note decides: one that began left of the lane has no stalk in
          // view, even if it lasts into it.
          const int x = Grid()->TickToX(e->tick);
          if (x >= 0 && x < widget()->width()) shown.push_back(static_cast<CObjectEventNote*>(e));
        }
      }
      Gathered();
    }
    return shown;
  }
  // The key is the address of the note, so it may be used only while that note exists.
  static CObjectEventNote& NoteOf(quintptr key) { return *reinterpret_cast<CObjectEventNote*>(key); }

  int PartCount() const override { return static_cast<int>(Shown().size()); }
  quintptr PartKey(int index) const override { return KeyOfShown(Shown(), index); }
  int PartIndex(quintptr key) const override { return IndexOfShown(Shown(), key); }
  QAccessible::Role PartRole(quintptr) const override { return QAccessible::Slider; }
  QString PartText(quintptr key, QAccessible::Text kind) const override {
    const CObjectEventNote& note = NoteOf(key);
    if (kind == QAccessible::Name) {
      char start[32] = {};
      Grid()->Song().FormatPosition(note.tick, start);
      return QStringLiteral("Vélocité %1, %2").arg(FrenchNoteName(note.note), QString::fromLatin1(start));
    }
    if (kind == QAccessible::Value) return QString::number(note.velocity);
    return QString();
  }
  QRect PartRect(quintptr key) const override {
    const auto* lane = static_cast<VelocityLane*>(widget());
    const CObjectEventNote& note = NoteOf(key);
    // The stalk runs from the height of its velocity to the bottom of the lane, with kReach pixels
    // on each side of the start. The height is at least 1, so a stalk at the very bottom still has
    // a rectangle.
    const int top = lane->VelocityToY(note.velocity);
    return QRect(Grid()->TickToX(note.tick) - VelocityLane::kReach, top, 2 * VelocityLane::kReach + 1,
                 std::max(1, lane->height() - top));
  }
  bool PartHasValue(quintptr) const override { return true; }
  int PartValue(quintptr key) const override { return NoteOf(key).velocity; }
  // In MIDI a note-on with velocity 0 is a release, so the range starts at 1; SetPartValue clamps
  // to the same bounds.
  int PartMinimum(quintptr) const override { return 1; }
  int PartMaximum(quintptr) const override { return 127; }
  void SetPartValue(quintptr key, int value) override {
    // The list is asked before NoteOf reads the address, so a key that is not among the notes in
    // view changes nothing.
    if (PartIndex(key) < 0) return;
    CSong& song = Grid()->Song();
    {
      // The braces end the step before the repaint and the announcement. TouchSequence is called
      // while the note still has its old velocity, and when the song reports no change the return
      // skips both repaint and announcement.
      EditStepScope step(song, "Vélocité");
      step.History().TouchSequence(editor->View().sequence);
      if (!song.SetNoteVelocity(&NoteOf(key), std::clamp(value, 1, 127), editor->View().sequence)) return;
    }
    widget()->update();
    Grid()->update();
    AnnounceValue(key);
  }

private:
  MatrixEditor* editor;
  mutable std::vector<CObjectEventNote*> shown;
};

}  // namespace

QString FrenchNoteName(int pitch) {
  static const char* const kNames[12] = {"Do", "Do dièse", "Ré", "Ré dièse", "Mi", "Fa",
                                         "Fa dièse", "Sol", "Sol dièse", "La", "La dièse", "Si"};
  // Pitch 66 gives 66 % 12 = 6, "Fa dièse", and 66 / 12 - 2 = 3, so "Fa dièse 3". The ends are "Do
  // -2" for 0 and "Sol 8" for 127; a pitch outside them is read as the nearest end.
  const int p = std::clamp(pitch, 0, 127);
  return QStringLiteral("%1 %2").arg(QString::fromUtf8(kNames[p % 12])).arg(p / 12 - 2);
}

QAccessibleInterface* MakeKeyboardAccessible(PianoKeyboard* keyboard) {
  auto* editor = qobject_cast<MatrixEditor*>(keyboard->parentWidget());
  return editor == nullptr ? nullptr : new KeyboardAccessible(keyboard, editor);
}

QAccessibleInterface* MakeVelocityLaneAccessible(VelocityLane* lane) {
  auto* editor = qobject_cast<MatrixEditor*>(lane->parentWidget());
  return editor == nullptr ? nullptr : new VelocityLaneAccessible(lane, editor);
}
