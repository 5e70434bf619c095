// quorla-cli as a user runs it: exit codes, convert round trips, dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "files/smf_import.h"
#include "model/song.h"

namespace {

struct CliRun {
  int exitCode = -1;
  std::string out;
};

CliRun RunCli(const std::string& arguments) {
  CliRun run;
  const std::string command = std::string(QUORLA_CLI) + " " + arguments + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Data(const std::string& name) { return std::string(QUORLA_FILES_TEST_DATA) + "/" + name; }

class CliTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorla-cli-test.XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

// The channel events of every sequence, per track, as "track tick kind data".
std::vector<std::string> ChannelEvents(const std::string& midiPath) {
  auto song = std::make_unique<CSong>();
  song->Reset();
  EXPECT_EQ(1, ImportMidiFile(*song, midiPath.c_str())) << midiPath;
  std::vector<std::string> events;
  for (const CSequence* s = song->lists.sequenceHead; s; s = s->next) {
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) {
      std::ostringstream line;
      line << s->track << ' ' << e->tick << ' ';
      switch (e->GetStatus()) {
        case kStatusNote: {
          auto* n = static_cast<const CObjectEventNote*>(e);
          line << "note " << n->note << ' ' << n->velocity << " end " << n->endTick;
          break;
        }
        case kStatusKeyPressure: {
          auto* k = static_cast<const CObjectEventKeyAfterTouch*>(e);
          line << "keypressure " << k->note << ' ' << k->pressure;
          break;
        }
        case kStatusControlChange: {
          auto* c = static_cast<const CObjectEventControlChange*>(e);
          line << "control " << c->controller << ' ' << c->value;
          break;
        }
        case kStatusProgramChange:
          line << "program " << static_cast<const CObjectEventProgramChange*>(e)->program;
          break;
        case kStatusChannelPressure:
          line << "pressure " << static_cast<const CObjectEventChannelPressure*>(e)->pressure;
          break;
        case kStatusPitchBend: {
          auto* p = static_cast<const CObjectEventPitchBend*>(e);
          line << "bend " << p->lsb << ' ' << p->msb;
          break;
        }
      }
      events.push_back(line.str());
    }
  }
  std::sort(events.begin(), events.end());
  return events;
}

std::vector<std::string> TempoAndSignatures(const std::string& midiPath) {
  auto song = std::make_unique<CSong>();
  song->Reset();
  EXPECT_EQ(1, ImportMidiFile(*song, midiPath.c_str()));
  std::vector<std::string> lines;
  for (const CObjectEvent* e = song->lists.tempoHead; e; e = e->next) {
    lines.push_back("tempo " + std::to_string(e->tick) + " " +
                    std::to_string(static_cast<const CObjectMetaEventTempo*>(e)->bpm));
  }
  for (const CObjectEvent* e = song->lists.signatureHead; e; e = e->next) {
    uint8_t b[4] = {};
    static_cast<const CObjectMetaEventTimeSignature*>(e)->GetSignature(b);
    lines.push_back("signature " + std::to_string(e->tick) + " " + std::to_string(b[0]) + "/" + std::to_string(b[1]));
  }
  return lines;
}

bool IsTrackStartEvent(const std::string& line) {
  // "<track> 0 control 7 <v>", "<track> 0 control 10 <v>", "<track> 0 program <p>"
  std::istringstream words(line);
  int track = 0;
  long tick = -1;
  std::string kind;
  int number = -1;
  words >> track >> tick >> kind >> number;
  return tick == 0 && (kind == "program" || (kind == "control" && (number == 7 || number == 10)));
}

}  // namespace

TEST_F(CliTest, ExitCodes) {
  struct Case {
    std::string arguments;
    int exitCode;
  };
  const Case cases[] = {
      {"", 2},
      {"--help", 0},
      {"frobnicate", 2},
      {"convert", 2},
      {"convert " + Data("format1_tracks.mid"), 2},
      {"convert " + Data("format1_tracks.mid") + " " + Path("x.mid") + " --format 2", 2},
      {"convert " + Data("format1_tracks.mid") + " " + Path("x.mid") + " --format", 2},
      {"convert " + Data("format1_tracks.mid") + " " + Path("x.txt"), 2},
      {"convert " + Data("format1_tracks.mid") + " " + Path("a.qrl") + " " + Path("b.qrl"), 2},
      {"convert " + Path("missing.mid") + " " + Path("x.mid"), 1},
      {"convert " + Data("format1_tracks.mid") + " " + Path("no/folder/x.mid"), 1},
      {"convert " + Data("make_fixtures.py") + " " + Path("x.mid"), 2},
      {"dump", 2},
      {"dump " + Path("missing.qrl"), 1},
      {"convert " + Data("format1_tracks.mid") + " " + Path("ok.mid") + " --format 0", 0},
      {"render " + Data("format1_tracks.mid"), 2},
      {"render " + Data("format1_tracks.mid") + " " + Path("x.mp3"), 2},
      {"render " + Data("format1_tracks.mid") + " " + Path("x.ogg") + " --float", 2},
      {"render " + Data("format1_tracks.mid") + " " + Path("x.wav") + " --rate 44.1", 2},
      {"render " + Data("format1_tracks.mid") + " " + Path("x.wav") + " --tail -1", 2},
      {"render " + Data("format1_tracks.mid") + " " + Path("x.wav") + " --from 0001.x", 2},
      {"render " + Data("format1_tracks.mid") + " " + Path("x.wav") + " --from 0003.01.000 --to 0002.01.000", 2},
      {"render " + Path("missing.mid") + " " + Path("x.wav"), 1},
      {"render " + Data("format1_tracks.mid") + " " + Path("no/folder/x.wav"), 1},
      {"render " + Data("format1_tracks.mid") + " " + Path("x.wav") + " --soundfont " + Path("none.sf2"), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.exitCode, RunCli(c.arguments).exitCode) << c.arguments;
  // A file that is not what its extension says cannot be read.
  std::filesystem::copy_file(Data("make_fixtures.py"), Path("script.mid"));
  EXPECT_EQ(1, RunCli("dump " + Path("script.mid")).exitCode);
  EXPECT_EQ(1, RunCli("convert " + Path("script.mid") + " " + Path("y.qrl")).exitCode);
}

TEST_F(CliTest, MidiThroughSongFileAndBackKeepsTheMusic) {
  for (const char* fixture : {"format0_channels.mid", "format1_tracks.mid", "note_pairing.mid"}) {
    for (const char* format : {"0", "1"}) {
      SCOPED_TRACE(std::string(fixture) + " format " + format);
      const std::string in = Data(fixture);
      ASSERT_EQ(0, RunCli("convert " + in + " " + Path("song.qrl")).exitCode);
      ASSERT_EQ(0, RunCli("convert " + Path("song.qrl") + " " + Path("back.mid") + " --format " + format).exitCode);
      const std::vector<std::string> before = ChannelEvents(in);
      const std::vector<std::string> after = ChannelEvents(Path("back.mid"));
      // Everything comes back; what is added is the tracks' starting volume, pan and program.
      std::vector<std::string> missing;
      std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(missing));
      EXPECT_EQ(std::vector<std::string>{}, missing);
      std::vector<std::string> added;
      std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
      for (const std::string& line : added) EXPECT_TRUE(IsTrackStartEvent(line)) << line;
      EXPECT_EQ(TempoAndSignatures(in), TempoAndSignatures(Path("back.mid")));
    }
  }
}

TEST_F(CliTest, DumpIsStableAndTheSameAfterConversion) {
  const CliRun midi = RunCli("dump " + Data("format0_channels.mid"));
  ASSERT_EQ(0, midi.exitCode);
  EXPECT_EQ(midi.out, RunCli("dump " + Data("format0_channels.mid")).out);
  std::istringstream lines(midi.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  const auto has = [&](const std::string& line) { return std::find(all.begin(), all.end(), line) != all.end(); };
  EXPECT_TRUE(has("tempo tick=192 bpm=180"));
  EXPECT_TRUE(has("info kind=1 tick=0 text=\"Bonjour \\xe9t\\xe9\""));
  EXPECT_TRUE(has("sequence 1 track=0 start=0 end=96 selected=0 take=0 events=7 name=\"Demo\""));
  EXPECT_TRUE(has("  event tick=20 pitchbend lsb=52 msb=36 mark=0"));
  EXPECT_TRUE(has("trackevent track=1 tick=0 program program=5 mark=0"));

  // Through a song file the dump is the same but for the texts, which song files do not keep.
  ASSERT_EQ(0, RunCli("convert " + Data("format0_channels.mid") + " " + Path("s.qrl")).exitCode);
  const CliRun song = RunCli("dump " + Path("s.qrl"));
  ASSERT_EQ(0, song.exitCode);
  const auto withoutTexts = [](const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("info ", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  EXPECT_EQ(withoutTexts(midi.out), withoutTexts(song.out));
}

TEST_F(CliTest, RenderTakesItsRateAndRangeFromTheCommandLine) {
  const std::string out = Path("range.wav");
  ASSERT_EQ(0, RunCli("render " + Data("format1_tracks.mid") + " " + out +
                      " --rate 22050 --from 0001.02.000 --to 0002.01.000 --tail 0 --soundfont "
                      "/usr/share/sounds/sf2/TimGM6mb.sf2")
                   .exitCode);
  EXPECT_FALSE(std::filesystem::exists(out + ".part"));
  std::ifstream in(out, std::ios::binary);
  std::vector<unsigned char> header(44);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(header.data()), 44));
  auto word = [&](size_t at) { return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24; };
  EXPECT_EQ(22050, word(24));
  EXPECT_EQ(4, header[32]) << "16-bit stereo frames";

  auto song = std::make_unique<CSong>();
  song->Reset();
  ASSERT_EQ(1, ImportMidiFile(*song, Data("format1_tracks.mid").c_str()));
  const int beat = song->GetTicksPerQuarter() / 2;  // the fixture's first bars are in 6/8
  const double seconds = (song->TickToMs(song->NextBarTick(0)) - song->TickToMs(beat)) / 1000.0;
  EXPECT_NEAR(word(40) / 4.0, seconds * 22050, 25.0);
}
