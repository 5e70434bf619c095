/*
 * Lists the notes whose rectangles meet the grid and answers questions about each from the note
 * itself. VisibleNotes makes the list, MatrixAccessible keeps it until GatherAgain asks for a new
 * one, and a part's key is the address of its note. NoteRect serves both the choice of notes and
 * the rectangle given to the reader, so the two agree. Pressing a note writes the selection flags
 * straight into the sequence, then repaints and announces.
 */
#include "views/accessibility/matrix_accessible.h"

#include <algorithm>
#include <cstdint>

#include "dialogs/metronome_dialog.h"
#include "model/events.h"
#include "model/sequence.h"
#include "model/song.h"
#include "views/accessibility/accessible_parts.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_view.h"

namespace {

// The rectangle leaves out the first pixel line of the row and stops short of the end tick. A note
// from x 100 to x 124 gets right = 123 and width 23, so its last column is 122; one whose start
// and end share an x would get -1, which becomes 0.
QRect NoteRect(const MatrixBox* box, const CObjectEventNote& note) {
  const int top = box->View().offsetY + (MatrixBox::kTopPitch - note.note) * MatrixBox::kRowHeight + 1;
  const int left = box->TickToX(note.tick);
  const int right = box->TickToX(note.endTick) - 1;
  return QRect(left, top, std::max(0, right - left), MatrixBox::kRowHeight - 1);
}

class MatrixAccessible final : public PartsAccessible {
public:
  explicit MatrixAccessible(MatrixBox* box) : PartsAccessible(box, QAccessible::List, QStringLiteral("Notes")) {
    listsChildWidgets = false;  // the only child is the cursor's mark
  }

  MatrixBox* Box() const { return static_cast<MatrixBox*>(widget()); }

  // The notes shown, gathered again after each turn of the event loop or input.
  const std::vector<const CObjectEventNote*>& Shown() const {
    if (GatherAgain()) {
      shown = VisibleNotes(Box());
      Gathered();
    }
    return shown;
  }

  int PartCount() const override { return static_cast<int>(Shown().size()); }
  quintptr PartKey(int index) const override { return KeyOfShown(Shown(), index); }
  int PartIndex(quintptr key) const override { return IndexOfShown(Shown(), key); }
  // Nothing here checks the key: it must be the address of a note that still exists.
  static const CObjectEventNote& NoteOf(quintptr key) { return *reinterpret_cast<const CObjectEventNote*>(key); }

  QAccessible::Role PartRole(quintptr) const override { return QAccessible::ListItem; }
  QString PartText(quintptr key, QAccessible::Text kind) const override {
    const CObjectEventNote& note = NoteOf(key);
    if (kind == QAccessible::Name) {
      char start[32] = {};
      Box()->Song().FormatPosition(note.tick, start);
      // The length is in ticks: a note from 480 to 720 reads "longueur 240".
      return QStringLiteral("%1, %2, longueur %3, vélocité %4")
          .arg(MetronomeNoteText(note.note).trimmed(), QString::fromLatin1(start), QString::number(note.endTick - note.tick),
               QString::number(note.velocity));
    }
    if (kind == QAccessible::Description) return note.selected ? QStringLiteral("sélectionnée") : QString();
    return QString();
  }
  QAccessible::State PartState(quintptr key) const override {
    QAccessible::State state;
    state.selectable = true;
    state.multiSelectable = true;
    state.selected = NoteOf(key).selected != 0;
    return state;
  }
  QRect PartRect(quintptr key) const override { return NoteRect(Box(), NoteOf(key)); }
  QStringList PartActions(quintptr) const override { return {QAccessibleActionInterface::pressAction()}; }
  // Pressing a note selects it alone.
  void DoPartAction(quintptr key, const QString&) override {
    CSequence* sequence = Box()->View().sequence;
    if (sequence == nullptr) return;
    // The whole sequence is walked, not just the notes shown, so that a selected note out of view
    // is cleared as well. The key is only compared, so one that matches no note leaves nothing
    // selected.
    for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = reinterpret_cast<quintptr>(e) == key ? 1 : 0;
    }
    Box()->update();
    AnnounceSelection(key);
  }
  bool PartHasValue(quintptr) const override { return true; }
  int PartValue(quintptr key) const override { return NoteOf(key).velocity; }
  int PartMaximum(quintptr) const override { return 127; }

private:
  mutable std::vector<const CObjectEventNote*> shown;
};

}  // namespace

std::vector<const CObjectEventNote*> VisibleNotes(const MatrixBox* box) {
  std::vector<const CObjectEventNote*> notes;
  // The result is empty without a sequence. The pointers belong to the sequence, so the list must
  // not be kept across the removal of a note.
  const CSequence* sequence = box->View().sequence;
  if (sequence == nullptr) return notes;
  const QRect area = box->rect();
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    const auto* note = static_cast<const CObjectEventNote*>(e);
    // A note cut by an edge counts, as does one that began left of the grid and lasts into it.
    if (NoteRect(box, *note).intersects(area)) notes.push_back(note);
  }
  return notes;
}

QAccessibleInterface* MakeMatrixAccessible(MatrixBox* box) { return new MatrixAccessible(box); }
