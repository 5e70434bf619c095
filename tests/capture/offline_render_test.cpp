// Renders of small songs with notes at known times, read back through libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "capture/offline_render.h"
#include "capture/song_snapshot.h"
#include "files/qrl_file.h"
#include "model/tempo_map.h"
#include "model/song.h"
#include "wave_file_reader.h"

namespace {

// A decoded file as 16-bit samples, whatever format it was stored in. One left at its defaults,
// with 0 frames, stands for a file that could not be opened.
struct Audio {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<short> samples;  // interleaved
  // The test on channels keeps a default Audio from dividing by zero.
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

Audio ReadAudio(const std::string& path) {
  Audio audio;
  // libsndfile wants format to be 0 before it opens a file for reading, hence the zeroed struct.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return audio;
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  audio.format = info.format;
  audio.samples.resize(static_cast<size_t>(info.frames * info.channels));
  // Counts in frames, not samples, and converts to short, so files of different formats can be
  // compared value by value.
  sf_readf_short(file, audio.samples.data(), info.frames);
  sf_close(file);
  return audio;
}

// The raw file, headers included; a file that cannot be opened gives an empty vector, so callers
// comparing two results must also check the size.
std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first frame of each sound that follows at least 100 ms below the threshold.
std::vector<int64_t> Onsets(const Audio& audio, int threshold) {
  std::vector<int64_t> onsets;
  // The frame after the last loud one. Starting at 0 means that a sound within the first 100 ms of
  // the file is not reported.
  int64_t quietSince = 0;
  // 4800 frames at 48000 Hz.
  const int64_t gap = audio.rate / 10;
  for (int64_t f = 0; f < audio.Frames(); ++f) {
    // Takes two samples per frame, so the audio must be stereo.
    const int level = std::max(std::abs(audio.samples[2 * f]), std::abs(audio.samples[2 * f + 1]));
    if (level <= threshold) continue;
    // With quietSince at 0, a first loud frame at 24000 is an onset. It moves quietSince to 24001,
    // so a loud frame 24001 has a gap of 0 and belongs to the same sound.
    if (f - quietSince >= gap) onsets.push_back(f);
    quietSince = f + 1;
  }
  return onsets;
}

// Ticks of the test song's notes: odd ticks on both sides of a tempo change.
constexpr int32_t kNoteTicks[] = {480, 1111, 1900, 3000, 3333, 4567};
constexpr int32_t kTempoChangeTick = 2400;
// The last note ends at tick 4627, which leaves 1133 ticks for it to die away before the end.
constexpr int32_t kSongEnd = 5760;

class OfflineRenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("quorla-render-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    song = std::make_unique<CSong>();
    song->Reset();
    ASSERT_EQ(song->SetTicksPerQuarter(480), 1);
    song->SetTempo(kTempoChangeTick, 97);
    // A wood block on channel 0, dry, so each note is a short burst after true silence.
    song->SetTrackProgram(0, 0, 115);
    song->SetTrackController(91, 0, 0, 0);
    song->SetTrackController(93, 0, 0, 0);
    SequenceHeader header;
    header.track = 0;
    header.endTick = kSongEnd;
    CSequence* sequence = song->AddSequence(header);
    for (int32_t tick : kNoteTicks) {
      CObjectEventNote* note = song->AddNote(sequence);
      note->tick = tick;
      note->endTick = tick + 60;
      note->note = 76;
      note->velocity = 120;
    }
    // A render ends with the last event played: an expression change marks the song end.
    CObjectEventControlChange* last = song->AddControlChange(sequence);
    last->tick = kSongEnd;
    last->controller = 11;
    last->value = 127;
    song->SetSongEnd(kSongEnd);
    options.soundFont = QUORLA_TEST_SOUNDFONT;
    options.sampleRate = 48000;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Path(const std::string& name) const { return (folder / name).string(); }
  double IdealMs(int32_t tick) const {
    const TempoMap map = song->BuildTempoMap();
    return map.TickToUs(TickPosition(tick)).count() / 1000.0;
  }

  std::filesystem::path folder;
  std::unique_ptr<CSong> song;
  OfflineRenderOptions options;
};

}  // namespace

TEST_F(OfflineRenderTest, WritesAStereoWaveWhoseNotesStartWithinAMillisecondOfTheirTicks) {
  const std::string path = Path("song.wav");
  ASSERT_EQ(RenderSongToFile(*song, path, options), RenderResult::kDone);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
      << "nothing but the file is left";

  const ReadWave header = ReadWaveFile(path);
  ASSERT_TRUE(header.ok);
  EXPECT_EQ(header.riff, "RIFF");
  EXPECT_EQ(header.wave, "WAVE");
  EXPECT_EQ(header.formatTag, 1);
  EXPECT_EQ(header.channels, 2);
  EXPECT_EQ(header.sampleRate, 48000u);
  EXPECT_EQ(header.bitsPerSample, 16);
  EXPECT_EQ(header.data, "data");
  EXPECT_EQ(header.riffSize, header.dataSize + 36);

  const Audio audio = ReadAudio(path);
  const auto onsets = Onsets(audio, 30);  // about -60 dBFS
  ASSERT_EQ(onsets.size(), std::size(kNoteTicks)) << "one sound per note, nothing else";
  for (size_t i = 0; i < onsets.size(); ++i) {
    const double ms = onsets[i] * 1000.0 / audio.rate;
    EXPECT_NEAR(ms, IdealMs(kNoteTicks[i]), 1.0) << "note " << i << " at tick " << kNoteTicks[i];
  }

  // The song's length and then the release: a wood block dies away long before the 5 s limit.
  const int64_t songFrames = std::llround(IdealMs(kSongEnd) * 48.0);
  EXPECT_GE(audio.Frames(), songFrames);
  EXPECT_LT(audio.Frames(), songFrames + 48000);
  int peak = 0;
  for (short s : audio.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 1000) << "the notes are heard";
}

TEST_F(OfflineRenderTest, TheTailRingsPastTheEndUntilSilentOrItsLimit) {
  // A held string note that the song end cuts: its release carries on after the end.
  song->SetTrackProgram(1, 0, 48);
  SequenceHeader header;
  header.track = 1;
  header.endTick = kSongEnd;
  CObjectEventNote* held = song->AddNote(song->AddSequence(header));
  // Runs from 4800 to 9600, so the song end at 5760 falls inside the note.
  held->tick = 4800;
  held->endTick = 9600;
  held->note = 60;
  held->velocity = 110;
  const int64_t songFrames = std::llround(IdealMs(kSongEnd) * 48.0);

  struct Case {
    double tail;
    // Bounds in frames. A tail of 0.25 s is 12000 frames and must be used in full. With 5 s
    // allowed, at least 12001 frames shows that the sound outlasts the shorter limit, and at most
    // one frame less than 240000 shows that silence ended the file, not the limit.
    int64_t minimum, maximum;
  } cases[] = {
      {0.0, songFrames, songFrames},
      {0.25, songFrames + 12000, songFrames + 12000},  // still sounding when the limit comes
      {5.0, songFrames + 12001, songFrames + 5 * 48000 - 1},
  };
  for (const Case& c : cases) {
    options.tailSeconds = c.tail;
    // Every case writes the same path, so a render must also replace an existing file.
    const std::string path = Path("tail.wav");
    ASSERT_EQ(RenderSongToFile(*song, path, options), RenderResult::kDone);
    const Audio audio = ReadAudio(path);
    EXPECT_GE(audio.Frames(), c.minimum) << "tail " << c.tail;
    EXPECT_LE(audio.Frames(), c.maximum) << "tail " << c.tail;
  }
}

// A lit " Boucle " would make the render loop for ever: it renders the song once, and the switch
// is as it was afterwards.
TEST_F(OfflineRenderTest, TheLoopSwitchDoesNotLoopARenderAndStaysAsItWas) {
  // Both calls take a distance, not a position: adding minus the current start gives 0, and 960
  // minus the current end gives 960. The loop then covers ticks 0 to 960 of a 5760-tick song.
  song->ChangeLocatorStart(-song->GetLocatorStart());
  song->ChangeLocatorEnd(960 - song->GetLocatorEnd());
  song->SetTransportOption(1);
  // Without a tail the length is exactly the song's, so a repeated loop would show in the frame
  // count.
  options.tailSeconds = 0.0;
  const std::string path = Path("loop.wav");
  ASSERT_EQ(RenderSongToFile(*song, path, options), RenderResult::kDone);
  EXPECT_EQ(ReadAudio(path).Frames(), std::llround(IdealMs(kSongEnd) * 48.0));
  EXPECT_EQ(song->GetTransportOption(), 1);
}

// Compares whole files, so headers count as well: for the Ogg case the stream's serial number has
// to repeat too.
TEST_F(OfflineRenderTest, TwoRendersOfOneSongAreByteIdentical) {
  struct Case {
    const char* name;
    AudioSampleFormat format;
  } cases[] = {{"a.wav", AudioSampleFormat::kPcm16}, {"b.wav", AudioSampleFormat::kFloat32}, {"c.ogg", AudioSampleFormat::kPcm16},
               {"d.flac", AudioSampleFormat::kPcm16}};
  for (const Case& c : cases) {
    options.sampleFormat = c.format;
    // The prefix goes in front because the extension picks the file type: "1c.ogg" and "2c.ogg".
    const std::string first = Path(std::string("1") + c.name), second = Path(std::string("2") + c.name);
    ASSERT_EQ(RenderSongToFile(*song, first, options), RenderResult::kDone) << c.name;
    ASSERT_EQ(RenderSongToFile(*song, second, options), RenderResult::kDone) << c.name;
    const auto bytes = Bytes(first);
    // Two empty results would also compare equal, so the size is checked first.
    EXPECT_GT(bytes.size(), 1000u) << c.name;
    // Compared inside EXPECT_TRUE so that a failure does not print the bytes of both files.
    EXPECT_TRUE(bytes == Bytes(second)) << c.name;
    EXPECT_GT(ReadAudio(first).Frames(), 0) << c.name << " reads back";
  }
}

// FLAC is lossless, so both files must decode to the same values, not merely to similar ones.
TEST_F(OfflineRenderTest, AFlacHoldsTheSamplesOfTheWave) {
  ASSERT_EQ(RenderSongToFile(*song, Path("song.wav"), options), RenderResult::kDone);
  ASSERT_EQ(RenderSongToFile(*song, Path("song.flac"), options), RenderResult::kDone);
  const Audio wave = ReadAudio(Path("song.wav"));
  const Audio flac = ReadAudio(Path("song.flac"));
  // The mask drops the sample encoding and leaves the container type.
  EXPECT_EQ(flac.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
  ASSERT_GT(wave.Frames(), 0);
  EXPECT_TRUE(wave.samples == flac.samples);
}

TEST_F(OfflineRenderTest, ARangeStartsAtItsFirstTickAndEndsAtItsLast) {
  // The range spans the tempo change at 2400, so its length has to come from the difference of two
  // IdealMs values and not from the tick count alone.
  options.fromTick = 1500;
  options.toTick = 3600;
  options.tailSeconds = 0;
  ASSERT_EQ(RenderSongToFile(*song, Path("range.wav"), options), RenderResult::kDone);
  const Audio audio = ReadAudio(Path("range.wav"));
  const double startMs = IdealMs(1500);
  EXPECT_EQ(audio.Frames(), std::llround((IdealMs(3600) - startMs) * 48.0));
  const auto onsets = Onsets(audio, 30);
  // Ticks 480 and 1111 lie before the range and 4567 after it.
  const int32_t inside[] = {1900, 3000, 3333};
  ASSERT_EQ(onsets.size(), std::size(inside));
  for (size_t i = 0; i < onsets.size(); ++i)
    EXPECT_NEAR(onsets[i] * 1000.0 / audio.rate, IdealMs(inside[i]) - startMs, 1.0) << "tick " << inside[i];
}

TEST_F(OfflineRenderTest, RefusesWhatItCannotRenderAndLeavesNoFile) {
  // Each row has one thing wrong: an unsupported extension, float samples in a FLAC, a range that
  // ends where it starts, a soundfont that does not exist, a folder that does not exist.
  struct Case {
    const char* name;
    AudioSampleFormat format;
    int32_t from, to;
    const char* soundFont;
    RenderResult expected;
  } cases[] = {
      {"song.mp3", AudioSampleFormat::kPcm16, 0, -1, QUORLA_TEST_SOUNDFONT, RenderResult::kBadFormat},
      {"song.flac", AudioSampleFormat::kFloat32, 0, -1, QUORLA_TEST_SOUNDFONT, RenderResult::kBadFormat},
      {"song.wav", AudioSampleFormat::kPcm16, 3000, 3000, QUORLA_TEST_SOUNDFONT, RenderResult::kBadRange},
      {"song.wav", AudioSampleFormat::kPcm16, 0, -1, "/nonexistent/none.sf2", RenderResult::kNoSoundFont},
      {"missing/song.wav", AudioSampleFormat::kPcm16, 0, -1, QUORLA_TEST_SOUNDFONT, RenderResult::kWriteFailed},
  };
  for (const Case& c : cases) {
    options.sampleFormat = c.format;
    options.fromTick = c.from;
    options.toTick = c.to;
    options.soundFont = c.soundFont;
    // EXPECT rather than ASSERT, so one wrong answer does not hide the rows after it.
    EXPECT_EQ(RenderSongToFile(*song, Path(c.name), options), c.expected) << c.name;
  }
  // Checked after all rows: no output, temporary file or "missing" folder may remain from any of
  // them.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(OfflineRenderTest, CancellingHalfWayLeavesNoFileAndTheSongAsItWas) {
  song->SetMetronomeOn(1);
  double reached = 0;
  const RenderResult result = RenderSongToFile(*song, Path("song.wav"), options, [&reached](double fraction) {
    reached = fraction;
    // 1 lets the render go on and 0 cancels it, here at the first report of 0.5 or more.
    return fraction < 0.5 ? 1 : 0;
  });
  EXPECT_EQ(result, RenderResult::kCancelled);
  EXPECT_GE(reached, 0.5);
  // reached keeps the last fraction reported; below 1.0 it shows that the render stopped part way.
  EXPECT_LT(reached, 1.0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(song->GetMetronomeOn(), 1) << "the metronome is silenced for the render only";
}

// The render lasts from the range's start to the last event played and its tail, whatever the
// rate and the format, even when the song's end lies far past its last event; what would last
// more than a day, or plays nothing, is refused before a file is made.
TEST_F(OfflineRenderTest, TheRenderEndsWithTheLastEventAndIsBounded) {
  song->SetSongEnd(2000000000);  // weeks away
  options.tailSeconds = 1.0;
  struct Case {
    const char* name;
    int rate;
    AudioSampleFormat format;
  } cases[] = {{"a.wav", 44100, AudioSampleFormat::kPcm16},
               {"b.wav", 48000, AudioSampleFormat::kPcm16},
               {"c.wav", 22050, AudioSampleFormat::kFloat32},
               {"d.ogg", 44100, AudioSampleFormat::kPcm16},
               {"e.flac", 96000, AudioSampleFormat::kPcm16}};
  for (const Case& c : cases) {
    options.sampleRate = c.rate;
    options.sampleFormat = c.format;
    RenderReport report;
    ASSERT_EQ(RenderSongToFile(*song, Path(c.name), options, {}, &report), RenderResult::kDone) << c.name;
    const int64_t endFrames = std::llround(IdealMs(kSongEnd) * c.rate / 1000.0);
    const int64_t frames = ReadAudio(Path(c.name)).Frames();
    EXPECT_GE(frames, endFrames) << c.name;
    EXPECT_LE(frames, endFrames + c.rate) << c.name;
    EXPECT_EQ(report.frames, frames) << c.name;
  }

  options.sampleRate = 48000;
  options.sampleFormat = AudioSampleFormat::kPcm16;
  // An event about 16 days away at 120 BPM, or a --to as far.
  CSequence* far = song->GetLists()->sequenceHead;
  CObjectEventControlChange* late = song->AddControlChange(far);
  late->tick = 1300000000;
  late->controller = 11;
  RenderReport report;
  EXPECT_EQ(RenderSongToFile(*song, Path("far.wav"), options, {}, &report), RenderResult::kTooLong);
  EXPECT_GT(report.seconds, kLongestRenderSeconds);
  song->DeleteEvent(late, far);
  options.toTick = 1300000000;
  EXPECT_EQ(RenderSongToFile(*song, Path("far.wav"), options), RenderResult::kTooLong);
  EXPECT_FALSE(std::filesystem::exists(Path("far.wav")));

  CSong empty;
  empty.Reset();
  options.toTick = -1;
  EXPECT_EQ(RenderSongToFile(empty, Path("empty.wav"), options), RenderResult::kEmptySong);
  EXPECT_FALSE(std::filesystem::exists(Path("empty.wav")));
}

// A pipe in the soundfont's place would block the loader for ever, and a file that is no
// soundfont makes the library print lines that name nothing: both are refused, named, with why.
TEST_F(OfflineRenderTest, ASoundFontThatIsNoRegularSoundFontFileIsRefusedByName) {
  ASSERT_EQ(mkfifo(Path("pipe.sf2").c_str(), 0600), 0);
  std::ofstream(Path("text.sf2")) << "not a soundfont at all";
  for (const char* name : {"pipe.sf2", "text.sf2", "missing.sf2"}) {
    options.soundFont = Path(name);
    RenderReport report;
    EXPECT_EQ(RenderSongToFile(*song, Path("song.wav"), options, {}, &report), RenderResult::kNoSoundFont) << name;
    EXPECT_EQ(report.soundFont, Path(name));
    ASSERT_NE(report.soundFontProblem, nullptr) << name;
    EXPECT_STRNE(report.soundFontProblem, "") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("song.wav")));
}

// The interface renders a snapshot of the song it holds; the command line renders the saved
// file. With the mixer moved and the song's own volume and pan at its first tick, both give the
// same bytes.
TEST_F(OfflineRenderTest, ASnapshotOfTheSongRendersAsItsSavedFile) {
  song->SetTrackController(7, 0, 0, 70);
  song->SetTrackController(10, 0, 0, 20);
  song->ChangeTrackVolume(0, 90 - song->GetTrackVolume(0));
  song->ChangeTrackBalance(1, 100 - song->GetTrackBalance(1));
  SongSnapshot snapshot;
  ASSERT_EQ(TakeSongSnapshot(*song, snapshot), 1);
  ASSERT_EQ(RenderSongSnapshotToFile(snapshot, Path("snapshot.wav"), options), RenderResult::kDone);

  ASSERT_EQ(Save(*song, Path("song.qrl").c_str()), 1);
  CSong saved;
  saved.Reset();
  ASSERT_EQ(Load(saved, Path("song.qrl").c_str()), 1);
  ASSERT_EQ(RenderSongToFile(saved, Path("saved.wav"), options), RenderResult::kDone);
  const auto bytes = Bytes(Path("snapshot.wav"));
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_TRUE(bytes == Bytes(Path("saved.wav")));
}
