// The mixer's reverb and chorus sends through the song file and the export: they are the
// track's controller events at tick 0, so both carry them in the layouts of today.
#include <gtest/gtest.h>

#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files_test_support.h"
#include "model/track_sends.h"

using namespace files_test;

namespace {

std::vector<uint8_t> Bytes(const CSong& song) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(1, SaveSongBytes(song, bytes));
  return bytes;
}

TEST(TrackSendsFile, SaveLoadKeepsTheSendsAndAnUntouchedSongSavesAsBefore) {
  auto song = NewSong();
  const std::vector<uint8_t> untouched = Bytes(*song);
  ASSERT_EQ(1, ChangeTrackSend(*song, 3, kReverbSendController, 45));
  ASSERT_EQ(1, ChangeTrackSend(*song, 3, kChorusSendController, 20));
  ASSERT_EQ(1, ChangeTrackSend(*song, 11, kReverbSendController, 127));
  const std::vector<uint8_t> withSends = Bytes(*song);
  // Three controller records of the track lists, nothing else.
  EXPECT_GT(withSends.size(), untouched.size());

  auto loaded = NewSong();
  ASSERT_EQ(1, LoadSongBytes(*loaded, withSends.data(), withSends.size(), "/x/sends.qrl"));
  EXPECT_EQ(GetTrackSend(*loaded, 3, kReverbSendController), 45);
  EXPECT_EQ(GetTrackSend(*loaded, 3, kChorusSendController), 20);
  EXPECT_EQ(GetTrackSend(*loaded, 11, kReverbSendController), 127);
  EXPECT_EQ(GetTrackSend(*loaded, 11, kChorusSendController), -1);
  EXPECT_EQ(GetTrackSend(*loaded, 0, kReverbSendController), -1);
  EXPECT_EQ(Bytes(*loaded), withSends);

  // Undoing the turns gives the untouched bytes back.
  auto turned = NewSong();
  turned->history.BeginStep(*turned, "R\xE9verb\xE9ration");
  ChangeTrackSend(*turned, 5, kReverbSendController, 30);
  turned->history.EndOpenSteps(*turned);
  ASSERT_EQ(1, turned->history.Undo(*turned));
  EXPECT_EQ(Bytes(*turned), untouched);
}

TEST(TrackSendsFile, ExportWritesTheSendsAsControllersAtTheTracksStart) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  auto song = NewSong();
  // A note so the track has a chunk of its own beside its controllers.
  SequenceHeader header;
  header.track = 2;
  header.endTick = 1920;
  CObjectEventNote* note = song->AddNote(song->AddSequence(header));
  note->tick = 0;
  note->endTick = 480;
  note->note = 60;
  note->velocity = 100;
  ChangeTrackSend(*song, 2, kReverbSendController, 64);
  ChangeTrackSend(*song, 2, kChorusSendController, 9);
  const std::string path = folder / "sends.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));
  const ReadFile file = ReadWithMido(path);
  ASSERT_EQ(1, file.format);
  int reverb = -1, chorus = -1, others = 0;
  for (const ReadEvent& e : file.events) {
    if (e.kind != "channel" || e.status != 0xB0 || (e.data1 != 91 && e.data1 != 93)) continue;
    if (e.channel != 2 || e.tick != 0) {
      ++others;
      continue;
    }
    (e.data1 == 91 ? reverb : chorus) = e.data2;
  }
  EXPECT_EQ(reverb, 64);
  EXPECT_EQ(chorus, 9);
  EXPECT_EQ(others, 0) << "no other track sends anything new";
}

}  // namespace
