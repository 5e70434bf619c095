/*
 * Builds small songs for the model tests and reads their lists back. MakeSequence and AddNoteAt
 * hand out pointers to objects obtained from the song, so a test can go on changing them. The
 * counting helpers walk the `next` links from the head and give 0 for an empty list.
 * RecordingObserver keeps what it is told, for a test to inspect afterwards.
 */
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "model/song.h"
#include "model/song_observer.h"

// Records what the song tells the shell.
class RecordingObserver : public SongObserver {
public:
  void UpdateMenuState() override { ++menuUpdates; }
  void CloseEditorWindow(int windowId) override { closedWindows.push_back(windowId); }
  int menuUpdates = 0;
  std::vector<int> closedWindows;
};

inline CSequence* MakeSequence(CSong& song, int track, int start, int end, const char* name = "Seq",
                               int selected = 0) {
  SequenceHeader h;
  h.track = track;
  h.startTick = start;
  h.endTick = end;
  h.selected = selected;
  // A shorter name is padded with zeros up to 255 bytes, so the header's name field must hold at
  // least that many.
  std::strncpy(h.name, name, 255);
  return song.AddSequence(h);
}

inline CObjectEventNote* AddNoteAt(CSong& song, CSequence* s, int tick, int endTick, int pitch = 60) {
  CObjectEventNote* n = song.AddNote(s);
  n->tick = tick;
  n->endTick = endTick;
  n->note = pitch;
  return n;
}

inline int CountSequences(const CSong& song) {
  int n = 0;
  for (const CSequence* s = song.lists.sequenceHead; s != nullptr; s = s->next) ++n;
  return n;
}

inline std::vector<int> EventTicks(const CSequence* s) {
  std::vector<int> out;
  for (const CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) out.push_back(e->tick);
  return out;
}

inline int CountIndexEntries(const CSong& song) {
  int n = 0;
  for (const ControllerIndexEntry* e = song.lists.indexHead; e != nullptr; e = e->next) ++n;
  return n;
}
