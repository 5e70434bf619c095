#include "files/song_list_appender.h"

#include <gtest/gtest.h>

#include <random>

#include "files/smf_import.h"
#include "files_test_support.h"

using namespace files_test;

namespace {

std::vector<std::string> WithSelection(const CSong& song) {
  std::vector<std::string> lines = DescribeStoredContent(song);
  for (const CObjectMetaEventTempo* e = song.lists.tempoHead; e; e = static_cast<const CObjectMetaEventTempo*>(e->next)) {
    lines.push_back("tempo selected " + std::to_string(e->tick) + " " + std::to_string(e->selected));
  }
  for (const ControllerIndexEntry* e = song.lists.indexHead; e; e = e->next) {
    lines.push_back("index " + std::to_string(e->tick) + " " + std::to_string(e->track) + " " +
                    std::to_string(e->status) + " " + std::to_string(e->data1));
  }
  lines.push_back("modified " + std::to_string(song.GetModified()));
  return lines;
}

}  // namespace

// Mostly ascending ticks with jumps back, repeats and refused values, the way files come:
// the appender must leave the song exactly as the song's own setters do.
TEST(SongListAppender, HasTheSettersEffectOnAnyOrder) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    auto appended = NewSong();
    auto direct = NewSong();
    if (seed % 2) {
      appended->SetTicksPerQuarter(96);
      direct->SetTicksPerQuarter(96);
    }
    {
      SongListAppender lists(*appended);
      int tick = 0;
      for (int i = 0; i < 300; ++i) {
        const int r = pick(100);
        if (r < 10) {
          tick = pick(tick + 1);  // back
        } else if (r < 70) {
          tick += pick(3) * 480 + pick(2) * pick(500);
        }
        const int t = pick(17) == 16 ? 16 : pick(4);
        const int useTick = pick(50) == 0 ? -1 : tick;
        int a = 0;
        int b = 0;
        switch (pick(4)) {
          case 0: {
            const int bpm = 10 + pick(300);
            a = lists.SetTempo(useTick, bpm);
            b = direct->SetTempo(useTick, bpm);
            break;
          }
          case 1: {
            const uint8_t bytes[4] = {uint8_t(pick(8)), uint8_t(pick(9)), uint8_t(pick(48)), 8};
            a = lists.SetTimeSignature(useTick, bytes);
            b = direct->SetTimeSignature(useTick, bytes);
            break;
          }
          case 2: {
            const int controller = pick(20) == 0 ? 200 : pick(3) * 3 + 7;
            const int value = pick(140) - 5;
            a = lists.SetTrackController(controller, t, useTick, value);
            b = direct->SetTrackController(controller, t, useTick, value);
            break;
          }
          default: {
            const int program = pick(140) - 5;
            a = lists.SetTrackProgram(t, useTick, program);
            b = direct->SetTrackProgram(t, useTick, program);
            break;
          }
        }
        ASSERT_EQ(b, a) << "operation " << i;
      }
      EXPECT_EQ(0, lists.Exhausted());
    }
    ASSERT_EQ(WithSelection(*direct), WithSelection(*appended));
  }
}

TEST(SongListAppender, OutOfOrderItemsStopAtTheBudgetButInOrderOnesGoOn) {
  auto song = NewSong();
  SongListAppender lists(*song, 500);
  // Tempo points take no list walk in any order.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(1, lists.SetTempo(100000 - 10 * i, 100)) << i;
  int refusedAt = -1;
  for (int i = 0; i < 200 && refusedAt < 0; ++i) {
    if (!lists.SetTrackController(1, 0, 100000 - 10 * i, 64)) refusedAt = i;
  }
  EXPECT_GT(refusedAt, 5);
  EXPECT_EQ(1, lists.Exhausted());
  EXPECT_EQ(1, lists.SetTrackController(1, 0, 200000, 90));  // after the last event: no walk
  EXPECT_EQ(90, static_cast<CObjectEventControlChange*>(song->lists.trackEventTail[0])->value);
}

TEST(SmfImport, TensOfThousandsOfTempoChangesImportQuickly) {
  std::vector<uint8_t> body;
  constexpr int kChanges = 100000;
  for (int i = 0; i < kChanges; ++i) body.insert(body.end(), {0x01, 0xFF, 0x51, 0x03, 0x07, 0xA1, uint8_t(i % 2 ? 0x20 : 0x21)});
  // One-quarter bars, a new signature on each.
  for (int i = 0; i < kChanges / 10; ++i) body.insert(body.end(), {0x60, 0xFF, 0x58, 0x04, 1, 2, uint8_t(24 + i % 2), 8});
  // Format 1, the second chunk repeating the tempo map at the same ticks, as some writers do
  // in every track: each of its points is found, none walks the list.
  std::vector<uint8_t> repeated(body.begin(), body.begin() + 7 * kChanges);
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
  for (const auto* chunk : {&body, &repeated}) {
    const uint32_t n = static_cast<uint32_t>(chunk->size());
    file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    file.insert(file.end(), chunk->begin(), chunk->end());
  }
  auto song = NewSong();
  ASSERT_EQ(1, ImportMidiBytes(*song, file.data(), file.size(), "/x/tempi.mid"));
  // And the new song's own points at tick 0.
  EXPECT_EQ(kChanges + 1, CountEvents(song->lists.tempoHead));
  EXPECT_EQ(kChanges / 10 + 1, CountEvents(song->lists.signatureHead));
  // Signature ticks follow their bars: bar k + 1 starts one bar of signature k after bar k.
  const auto* last = static_cast<const CObjectMetaEventTimeSignature*>(song->lists.signatureTail);
  const auto* before = static_cast<const CObjectMetaEventTimeSignature*>(last->prev);
  uint8_t shape[4] = {};
  before->GetSignature(shape);
  EXPECT_EQ(before->tick + (last->bar - before->bar) * shape[0] * 96, last->tick);
  EXPECT_EQ(last->bar, song->TickToBar(last->tick));
}
