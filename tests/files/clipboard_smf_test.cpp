#include "files/clipboard_smf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/clipboard_bytes.h"
#include "files_test_support.h"
#include "model/song.h"

namespace {

// Notes and controllers on two tracks, as a copy of two sequences would hold them.
ClipboardContent TwoSequences() {
  ClipboardContent clip;
  clip.kind = ClipKind::kSequences;
  clip.ticksPerQuarter = 480;
  clip.firstTrack = 3;
  ClipSequence a;
  a.start = 0;
  a.end = 960;
  a.name = "Basse";
  a.events = {ClipEvent{0, 480, 40, 100, 0, kStatusNote}, ClipEvent{240, 0, 7, 90, 0, kStatusControlChange},
              ClipEvent{480, 960, 43, 70, 64, kStatusNote}};  // a release velocity of 64
  ClipSequence b;
  b.trackOffset = 2;
  b.start = 480;
  b.end = 1920;
  b.name = "Cordes";
  b.events = {ClipEvent{480, 1920, 67, 55, 0, kStatusNote}, ClipEvent{600, 0, 0, 66, 0, kStatusPitchBend}};
  clip.sequences = {a, b};
  return clip;
}

std::vector<std::string> Text(const ClipboardContent& clip) {
  std::vector<std::string> lines;
  for (const ClipSequence& s : clip.sequences) {
    std::string line = "track+" + std::to_string(clip.firstTrack + s.trackOffset) + " " + s.name + ":";
    for (const ClipEvent& e : s.events) {
      line += " " + std::to_string(e.status) + "@" + std::to_string(e.tick) + "-" + std::to_string(e.endTick) + "/" +
              std::to_string(e.data1) + "/" + std::to_string(e.data2);
      if (e.status == kStatusNote) line += "/" + std::to_string(e.mark);
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(ClipboardSmf, RoundTripThroughTheImporterKeepsEventsChannelsAndNames) {
  const ClipboardContent clip = TwoSequences();
  std::vector<uint8_t> smf;
  ASSERT_EQ(EncodeClipboardSmf(clip, smf), 1);
  ASSERT_GT(smf.size(), 14u);
  EXPECT_EQ(std::string(smf.begin(), smf.begin() + 4), "MThd");
  ClipboardContent back;
  ASSERT_EQ(DecodeClipboardSmf(smf.data(), smf.size(), back), 1);
  EXPECT_EQ(back.ticksPerQuarter, 480);
  // What a file keeps: the events, their channels (tracks) and the track names. A sequence's
  // span becomes that of its events (the second starts with its first note, already at 480).
  EXPECT_EQ(Text(back), Text(clip));
  ASSERT_EQ(back.sequences.size(), 2u);
  EXPECT_EQ(back.sequences[1].start, 480);
}

TEST(ClipboardSmf, AnotherProgramReadsTheEventsOnTheirChannels) {
  if (!files_test::MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  std::vector<uint8_t> smf;
  ASSERT_EQ(EncodeClipboardSmf(TwoSequences(), smf), 1);
  files_test::ScratchFolder folder;
  const std::string path = folder / "clip.mid";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), static_cast<std::streamsize>(smf.size()));
  const files_test::ReadFile file = files_test::ReadWithMido(path);
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.division, 480);
  std::vector<std::string> channel;
  for (const files_test::ReadEvent& e : file.events) {
    if (e.kind != "channel") continue;
    channel.push_back(std::to_string(e.tick) + " " + std::to_string(e.status) + "/" + std::to_string(e.channel) + " " +
                      std::to_string(e.data1) + " " + std::to_string(e.data2));
  }
  // Notes on (0x90) and off (velocity 0, or a note-off with the release velocity) on channel 3
  // and 5, the volume as it was copied.
  EXPECT_EQ(channel, (std::vector<std::string>{"0 144/3 40 100", "240 176/3 7 90", "480 144/3 40 0", "480 144/3 43 70",
                                               "960 128/3 43 64", "480 144/5 67 55", "600 224/5 0 66", "1920 144/5 67 0"}));
}

TEST(ClipboardSmf, AClipOfNotesIsOneTrack) {
  ClipboardContent clip;
  clip.kind = ClipKind::kEvents;
  clip.ticksPerQuarter = 96;
  clip.firstTrack = 9;
  clip.events = {ClipEvent{0, 24, 36, 127, 0, kStatusNote}, ClipEvent{48, 72, 38, 64, 0, kStatusNote}};
  std::vector<uint8_t> smf;
  ASSERT_EQ(EncodeClipboardSmf(clip, smf), 1);
  ClipboardContent back;
  ASSERT_EQ(DecodeClipboardSmf(smf.data(), smf.size(), back), 1);
  ASSERT_EQ(back.sequences.size(), 1u);
  EXPECT_EQ(back.firstTrack, 9);
  EXPECT_EQ(back.ticksPerQuarter, 96);
  ASSERT_EQ(back.sequences[0].events.size(), 2u);
  EXPECT_EQ(back.sequences[0].events[1].tick, 48);
  EXPECT_EQ(back.sequences[0].events[1].endTick, 72);
  EXPECT_EQ(back.sequences[0].events[1].data2, 64);
}

TEST(ClipboardSmf, DamagedFilesAreRefusedWhole) {
  std::vector<uint8_t> smf;
  ASSERT_EQ(EncodeClipboardSmf(TwoSequences(), smf), 1);
  ClipboardContent out;
  FileFailure why = FileFailure::None;
  // Cut inside the last chunk: the importer stops there, and nothing of the file is taken.
  EXPECT_EQ(DecodeClipboardSmf(smf.data(), smf.size() - 3, out, &why), 0);
  EXPECT_EQ(why, FileFailure::TruncatedFile);
  EXPECT_EQ(out.Empty(), 1);
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(DecodeClipboardSmf(text.data(), text.size(), out, &why), 0);
  EXPECT_EQ(why, FileFailure::NotMidiFile);
  // A chunk announcing more bytes than there are.
  std::vector<uint8_t> forged(smf.begin(), smf.begin() + 14);
  const uint8_t chunk[] = {'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 100};
  forged.insert(forged.end(), chunk, chunk + sizeof chunk);
  EXPECT_EQ(DecodeClipboardSmf(forged.data(), forged.size(), out, &why), 0);
  EXPECT_EQ(out.Empty(), 1);
  // A well-formed file with no channel event at all holds nothing to paste.
  const uint8_t empty[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                           'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  EXPECT_EQ(DecodeClipboardSmf(empty, sizeof empty, out, &why), 0);
  EXPECT_EQ(out.Empty(), 1);
}

TEST(ClipboardBytes, KeepExactlyWhatWasCopied) {
  ClipboardContent clip = TwoSequences();
  clip.sequences[0].events[1].mark = 77;  // the stored word a file cannot carry
  std::vector<uint8_t> bytes;
  EncodeClipboard(clip, bytes);
  ClipboardContent back;
  ASSERT_EQ(DecodeClipboard(bytes.data(), bytes.size(), back), 1);
  EXPECT_EQ(Text(back), Text(clip));
  EXPECT_EQ(back.firstTrack, 3);
  EXPECT_EQ(back.sequences[0].start, 0);
  EXPECT_EQ(back.sequences[0].end, 960);
  EXPECT_EQ(back.sequences[0].events[1].mark, 77);
  std::vector<uint8_t> again;
  EncodeClipboard(back, again);
  EXPECT_EQ(again, bytes);
}

TEST(ClipboardBytes, RefuseEveryDamagedForm) {
  std::vector<uint8_t> good;
  EncodeClipboard(TwoSequences(), good);
  ClipboardContent out;
  // Every cut short form is refused, never read past its end.
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_EQ(DecodeClipboard(good.data(), length, out), 0) << length;
    EXPECT_EQ(out.Empty(), 1);
  }
  std::vector<uint8_t> extra = good;
  extra.push_back(0);
  EXPECT_EQ(DecodeClipboard(extra.data(), extra.size(), out), 0);
  // A forged count (the sequences' at byte 20) allocates nothing and is refused.
  std::vector<uint8_t> forged = good;
  forged[20] = 0xFF;
  forged[21] = 0xFF;
  forged[22] = 0xFF;
  forged[23] = 0x7F;
  EXPECT_EQ(DecodeClipboard(forged.data(), forged.size(), out), 0);
  // A track beyond the sixteen.
  std::vector<uint8_t> track = good;
  track[16] = 16;
  EXPECT_EQ(DecodeClipboard(track.data(), track.size(), out), 0);
}

// What a paste does with what it read, as the fuzz target does it: into the arrangement and the
// matrix editor of a song with a sequence, then every step undone. 1 when either form was read.
int ReadAndPaste(const std::vector<uint8_t>& bytes) {
  int read = 0;
  for (int form = 0; form < 2; ++form) {
    ClipboardContent clip;
    if (!(form == 0 ? DecodeClipboard(bytes.data(), bytes.size(), clip)
                    : DecodeClipboardSmf(bytes.data(), bytes.size(), clip))) {
      continue;
    }
    read = 1;
    CSong song;
    song.Reset();
    SequenceHeader header;
    header.track = 1;
    header.endTick = 1920;
    CSequence* target = song.AddSequence(header);
    clip.Rescale(song.GetTicksPerQuarter());
    PasteSequences(song, clip, 480, 3);
    PasteEvents(song, target, clip, 960);
    while (song.history.Undo(song)) {
    }
    EXPECT_EQ(song.lists.sequenceHead, target);
    EXPECT_EQ(target->next, nullptr);
    EXPECT_EQ(target->firstEvent, nullptr);
  }
  return read;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ClipboardFuzzInputs, SeedsPasteAndCrashInputsStayHarmless) {
  const std::string fuzz = std::string(QUORLA_SOURCE_TREE) + "/tests/fuzz";
  const auto seeds = FilesIn(fuzz + "/seeds/fuzz_clipboard");
  ASSERT_FALSE(seeds.empty());
  for (const std::string& path : seeds) EXPECT_EQ(ReadAndPaste(FileBytes(path)), 1) << path;
  const auto crashes = FilesIn(fuzz + "/regressions/fuzz_clipboard");
  ASSERT_FALSE(crashes.empty());
  for (const std::string& path : crashes) ReadAndPaste(FileBytes(path));
}
