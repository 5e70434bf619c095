#pragma once
// A small song for the editing operations' tests, the text of what its sequences hold, and the
// check that one undo gives back the saved bytes of before and one redo those of after.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "files/qrl_file.h"
#include "model/song.h"
#include "tests/model/song_test_support.h"

namespace operation_test {

inline std::vector<uint8_t> SongBytes(const CSong& song) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(SaveSongBytes(song, bytes), 1);
  return bytes;
}

// "t0 0-240 p60 v100" per note, "t0 cc7=90 @0" per controller… one sequence per line, headed
// by its track, span and name.
inline std::string EventText(const CObjectEvent* e) {
  std::ostringstream out;
  switch (e->GetStatus()) {
    case kStatusNote: {
      const auto* n = static_cast<const CObjectEventNote*>(e);
      out << n->tick << "-" << n->endTick << " p" << int(n->note) << " v" << int(n->velocity);
      break;
    }
    case kStatusControlChange: {
      const auto* c = static_cast<const CObjectEventControlChange*>(e);
      out << c->tick << " cc" << c->controller << "=" << c->value;
      break;
    }
    case kStatusPitchBend: {
      const auto* b = static_cast<const CObjectEventPitchBend*>(e);
      out << b->tick << " bend" << b->lsb << "/" << b->msb;
      break;
    }
    case kStatusProgramChange:
      out << e->tick << " prog" << static_cast<const CObjectEventProgramChange*>(e)->program;
      break;
    case kStatusKeyPressure: {
      const auto* k = static_cast<const CObjectEventKeyAfterTouch*>(e);
      out << k->tick << " kp" << k->note << "=" << k->pressure;
      break;
    }
    case kStatusChannelPressure:
      out << e->tick << " cp=" << static_cast<const CObjectEventChannelPressure*>(e)->pressure;
      break;
    default: out << e->tick << " status" << e->GetStatus(); break;
  }
  return out.str();
}

inline std::string SequenceText(const CSequence* s) {
  std::ostringstream out;
  out << "t" << s->track << " " << s->startTick << "-" << s->endTick << " " << s->name << ":";
  for (const CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) out << " " << EventText(e);
  return out.str();
}

inline std::vector<std::string> SongText(const CSong& song) {
  std::vector<std::string> lines;
  for (const CSequence* s = song.lists.sequenceHead; s != nullptr; s = s->next) lines.push_back(SequenceText(s));
  return lines;
}

// Two sequences at 480 ticks a quarter: "A" on track 0 (0–1920) holds four quarter notes, a
// controller and a bend; "B" on track 2 (1920–3840) two eighths. Nothing is selected.
struct SmallSong {
  CSong song;
  CSequence* a = nullptr;
  CSequence* b = nullptr;
  SmallSong() {
    song.Reset();
    a = MakeSequence(song, 0, 0, 1920, "A");
    for (int i = 0; i < 4; ++i) {
      CObjectEventNote* n = AddNoteAt(song, a, i * 480, i * 480 + 480, 60 + i);
      n->velocity = static_cast<uint8_t>(80 + 10 * i);
    }
    CObjectEventControlChange* cc = song.AddControlChange(a);
    cc->tick = 960;
    cc->controller = 7;
    cc->value = 90;
    song.IndexControllerEvent(cc, 0);
    CObjectEventPitchBend* bend = song.AddPitchBend(a);
    bend->tick = 1000;
    bend->lsb = 1;
    bend->msb = 70;
    b = MakeSequence(song, 2, 1920, 3840, "B");
    AddNoteAt(song, b, 1920, 2160, 72)->velocity = 64;
    AddNoteAt(song, b, 2160, 2400, 74)->velocity = 65;
    song.SetSongEnd(3840);
    song.history.Clear();
    song.SetModified(0);
  }
  // Every note of `s` is selected.
  static void SelectNotes(CSequence* s) {
    for (CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) {
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 1;
    }
  }
};

// After an edit that made one step: undo gives `before` back byte for byte, redo `after`.
inline void ExpectOneUndoableStep(CSong& song, const std::vector<uint8_t>& before) {
  const std::vector<uint8_t> after = SongBytes(song);
  ASSERT_EQ(song.history.StepCount(), 1u);
  ASSERT_EQ(song.history.Undo(song), 1);
  EXPECT_EQ(SongBytes(song), before);
  ASSERT_EQ(song.history.Redo(song), 1);
  EXPECT_EQ(SongBytes(song), after);
}

}  // namespace operation_test
