/*
 * Divides the selected sequences around a tick by collecting them first, then giving each a right
 * part and relinking the later events into it. Each left part is reported to the history before it
 * changes.
 */
#include "model/sequence_split.h"

#include <vector>

#include "model/edit_history.h"
#include "model/intrusive_list.h"
#include "model/song.h"

bool SplitSelectedAtTick(CSong& song, int tick) {
  std::vector<CSequence*> cut;
  for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if ((s->selected != 0) && s->startTick < tick && tick < s->endTick) cut.push_back(s);
  }
  // Leaves before the edit step is opened when there is nothing to cut.
  if (cut.empty()) return false;
  EditStepScope step(song, "Diviser");
  bool done = false;
  for (CSequence* left : cut) {
    step.History().TouchSequence(left);
    SequenceHeader header = static_cast<const SequenceHeader&>(*left);
    header.startTick = tick;
    header.takeFlag = 0;
    CSequence* right = song.AddSequence(header);
    // Cuts finished before a failure stay, and done still marks the song modified for them.
    if (right == nullptr) break;
    for (CObjectEvent* e = left->firstEvent; e != nullptr;) {
      CObjectEvent* following = e->next;
      if (e->tick >= tick) {
        ListUnlink(left->firstEvent, left->lastEvent, e);
        ListAppend(right->firstEvent, right->lastEvent, e);
        // A controller is indexed anew for the part that holds it.
        song.IndexControllerEvent(e, right->track);
      }
      e = following;
    }
    left->endTick = tick;
    done = true;
  }
  if (done) song.SetModified();
  return done;
}
