/*
 * Watches the tempo box's key presses and turns them into selection steps or value changes on the
 * song's tempo list. The filter sees a key before the box does: a handled key stops here, the
 * others, Delete among them, go on to the box's own keyPressEvent. The selected flags in the list
 * are the same ones the mouse sets.
 */
#include "views/editors/tempo_keys.h"

#include <QKeyEvent>

#include "engine/midi_engine.h"
#include "model/edit_history.h"
#include "model/events.h"
#include "model/song.h"
#include "views/editors/tempo_editor_box.h"

namespace {

CObjectMetaEventTempo* NextTempo(const CObjectMetaEventTempo* tempo) {
  return static_cast<CObjectMetaEventTempo*>(tempo->next);
}

// Selects the tempo before (after) the first selected one alone; with none selected, the first.
void StepSelection(CSong& song, bool forward) {
  CObjectMetaEventTempo* head = song.GetLists()->tempoHead;
  CObjectMetaEventTempo* previous = nullptr;
  CObjectMetaEventTempo* chosen = nullptr;
  for (CObjectMetaEventTempo* t = head; t != nullptr; t = NextTempo(t)) {
    if (t->selected) {
      // At either end of the list the selection stays where it is instead of wrapping round.
      chosen = forward ? (NextTempo(t) != nullptr ? NextTempo(t) : t) : (previous != nullptr ? previous : t);
      break;
    }
    previous = t;
  }
  // With an empty list chosen stays null, and the loop below has nothing to visit.
  if (chosen == nullptr) chosen = head;
  for (CObjectMetaEventTempo* t = head; t != nullptr; t = NextTempo(t)) t->selected = t == chosen ? 1 : 0;
}

// Changes the first selected tempo alone, even when several are selected. The value is compared
// after SetBpm, so a key press that leaves it as it was does not mark the song modified.
void ChangeSelected(CSong& song, CMidiEngine& engine, int delta) {
  CObjectMetaEventTempo* tempo = nullptr;
  for (CObjectMetaEventTempo* t = song.GetLists()->tempoHead; t != nullptr && tempo == nullptr; t = NextTempo(t)) {
    if (t->selected) tempo = t;
  }
  if (tempo == nullptr) return;
  const int before = tempo->bpm;
  EditStepScope step(song, "Tempo");
  tempo->SetBpm(before + delta);
  if (tempo->bpm == before) return;
  song.SetModified();
  engine.FollowTempoChange();
}

}  // namespace

TempoKeys::TempoKeys(TempoEditorBox* tempoBox) : QObject(tempoBox), box(tempoBox) { box->installEventFilter(this); }

bool TempoKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Arrow keys on the numeric keypad carry KeypadModifier, so it is ignored; with Shift, Ctrl or
  // Alt the key is left to the box.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  CSong& song = box->Context().song;
  CMidiEngine& engine = box->Context().engine;
  switch (key->key()) {
    case Qt::Key_Left: StepSelection(song, false); break;
    case Qt::Key_Right: StepSelection(song, true); break;
    case Qt::Key_Up: ChangeSelected(song, engine, 1); break;
    case Qt::Key_Down: ChangeSelected(song, engine, -1); break;
    case Qt::Key_PageUp: ChangeSelected(song, engine, 10); break;
    case Qt::Key_PageDown: ChangeSelected(song, engine, -10); break;
    default: return false;
  }
  box->update();
  return true;
}
