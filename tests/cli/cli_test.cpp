// quorla-cli as a user runs it: exit codes, convert round trips, dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "files/qrl_file.h"
#include "files/recovery_file.h"
#include "files/smf_import.h"
#include "model/song.h"

namespace {

// An exit code of -1 means that the pipe could not be opened or that the command did not exit
// normally. It matches no code a test expects.
struct CliRun {
  int exitCode = -1;
  std::string out;
};

// With `errors`, what the tool writes to stderr is gathered into `out` too.
CliRun RunCli(const std::string& arguments, bool errors = false) {
  CliRun run;
  // The arguments are pasted into a shell command without quoting, so they must not contain spaces
  // within a path or characters special to the shell.
  const std::string command = std::string(QUORLA_CLI) + " " + arguments + (errors ? " 2>&1" : " 2>/dev/null");
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // The output is read to its end before pclose waits; waiting first could block forever on a tool
  // whose pipe is full. The result is a wait status, which has to be unpacked to get the exit
  // code.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Data(const std::string& name) { return std::string(QUORLA_FILES_TEST_DATA) + "/" + name; }

class CliTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quorla-cli-test.XXXXXX";
    folder_ = mkdtemp(pattern);
    // The engine helper's log goes to the test's folder, not to the home folder.
    setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    // Both variables are inherited by the commands the tests start. They stay set after a test,
    // and the next SetUp points them at its own folder.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);  // and no settings file of the user's is read
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

// The channel events of every sequence, per track, as "track tick kind data".
std::vector<std::string> ChannelEvents(const std::string& midiPath) {
  auto song = std::make_unique<CSong>();
  song->Reset();
  // An EXPECT is used because ASSERT macros need a function returning void. After a failed import
  // the walk goes on over whatever the song holds.
  EXPECT_EQ(1, ImportMidiFile(*song, midiPath.c_str())) << midiPath;
  std::vector<std::string> events;
  for (const CSequence* s = song->lists.sequenceHead; s; s = s->next) {
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) {
      std::ostringstream line;
      line << s->track << ' ' << e->tick << ' ';
      switch (e->GetStatus()) {
        case kStatusNote: {
          auto* n = static_cast<const CObjectEventNote*>(e);
          // The casts to int make byte-sized values print as numbers; a stream would write them as
          // characters.
          line << "note " << int{n->note} << ' ' << int{n->velocity} << " end " << n->endTick;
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
  // std::set_difference needs sorted input, and sorting also makes the order of events at the same
  // tick irrelevant. The order is that of text, so "0 192 ..." comes before "0 96 ...".
  std::sort(events.begin(), events.end());
  return events;
}

// Unlike the channel events, these lines keep the order of the song's lists, tempos first, so
// comparing two results also compares their order.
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
    // Only the first two of the four signature bytes are compared; a difference in the others
    // would go unnoticed.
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
  // At tick 0 a program change may have any number, but a controller must be 7 (volume) or 10
  // (pan). A line that breaks off early leaves `kind` empty and is refused.
  return tick == 0 && (kind == "program" || (kind == "control" && (number == 7 || number == 10)));
}

}  // namespace

TEST_F(CliTest, ExitCodes) {
  struct Case {
    std::string arguments;
    int exitCode;
  };
  // The code is 2 for a command line that makes no sense, including an unsupported extension or a
  // range that ends before it starts, and 1 when a well-formed command meets a file, folder or
  // output it cannot use. The rows run in order and some depend on earlier ones: ok.mid is written
  // first, then read to make ok.KAR, which in turn gives ok.midi.
  const Case cases[] = {
      {"", 2},
      {"--help", 0},
      {"help", 0},
      {"--version", 0},
      {"--frobnicate", 2},
      {"-x dump", 2},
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
      {"panic --output", 2},
      {"panic --output two", 2},
      {"panic --output 999", 1},
      {"convert " + Data("format1_tracks.mid") + " " + Path("ok.mid") + " --format 0", 0},
      // The other names of Standard MIDI Files are read and written; a RIFF one only read.
      {"convert " + Path("ok.mid") + " " + Path("ok.KAR"), 0},
      {"convert " + Path("ok.KAR") + " " + Path("ok.midi"), 0},
      {"dump " + Path("ok.midi"), 0},
      {"convert " + Path("ok.mid") + " " + Path("ok.rmi"), 2},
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
  // Under its own name this script was refused with 2 for its extension. Named .mid it passes that
  // check and fails when its content is read, hence 1.
  EXPECT_EQ(1, RunCli("dump " + Path("script.mid")).exitCode);
  EXPECT_EQ(1, RunCli("convert " + Path("script.mid") + " " + Path("y.qrl")).exitCode);
}

// Each refusal names the file and says why.
TEST_F(CliTest, FileErrorsSayWhy) {
  // The lambda returns nothing, which the ASSERT inside it requires. Binary mode and an explicit
  // length let the zero bytes through.
  auto write = [](const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  // The length 14 is given because a string built from the literal alone would end at its first
  // zero byte. The header declares format 2, one track and 0x60 = 96 ticks per quarter.
  const std::string header = std::string("MThd\0\0\0\6\0\2\0\1\0\x60", 14);
  write(Path("format2.mid"), header + std::string("MTrk\0\0\0\4\0\xFF\x2F\0", 12));
  // The track announces 0x40 = 64 bytes but only two follow, so the file ends inside it.
  write(Path("cut.mid"), std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + std::string("MTrk\0\0\0\x40\0\x90", 10));
  write(Path("text.mid"), "hello\n");
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"dump " + Path("missing.qrl"), "« " + Path("missing.qrl") + " » : fichier introuvable\n"},
      {"dump " + Path("format2.mid"), " : fichier MIDI de format 2, non pris en charge\n"},
      {"dump " + Path("cut.mid"), " : fichier tronqué\n"},
      {"dump " + Path("text.mid"), " : ce n'est pas un fichier MIDI\n"},
      {"play " + Path("text.mid"), "impossible de lire « " + Path("text.mid") + " » : ce n'est pas un fichier MIDI\n"},
      {"convert " + Data("format1_tracks.mid") + " " + Path("no/folder/x.mid"),
       "on ne peut pas écrire le fichier « " + Path("no/folder/x.mid") + " » : dossier introuvable\n"},
  };
  for (const Case& c : cases) {
    // The messages go to stderr, so it is gathered into the output here; with the default it would
    // be thrown away.
    const CliRun run = RunCli(c.arguments, true);
    EXPECT_EQ(1, run.exitCode) << c.arguments;
    EXPECT_NE(std::string::npos, run.out.find(c.message)) << c.arguments << "\n" << run.out;
  }
}

// Positions that are not in the song are refused at once, with a clear error, before any
// output is opened.
TEST_F(CliTest, PlayRefusesPositionsOutsideTheSong) {
  struct Case {
    const char* from;
    const char* message;
  };
  // A start is either a single number or bar.beat.tick with all three parts. 2147483647 is the
  // largest 32-bit signed value and still reads as a number, so it is refused for lying outside
  // the song, while 2147483648 is already unreadable. Bars and beats count from 1 and ticks from
  // 0, so in an eighth of 240 ticks the last valid one is 239.
  const Case cases[] = {
      {"2147483647.1.0", "est après la fin du morceau"},
      {"1.2147483647.0", "n'existe pas dans ce morceau"},
      {"1.1.2147483648", "position illisible"},
      {"1.7.0", "n'existe pas dans ce morceau"},  // 6/8: no seventh beat
      {"1.1.240", "n'existe pas dans ce morceau"},  // an eighth is 240 ticks
      {"0.1.0", "position illisible"},
      {"1.1", "position illisible"},
      {"1.1.0.0", "position illisible"},
      {"1.-1.0", "position illisible"},
      {"1.+1.0", "position illisible"},
      {"x", "position illisible"},
      {"-5", "position illisible"},
      {"99999999999", "position illisible"},
      {"2147483647", "est après la fin du morceau"},
  };
  for (const Case& c : cases) {
    // Output 999 does not exist and would end the command with 1, as it does for panic. The
    // expected 2 therefore shows that the position was judged before the output was opened.
    const CliRun run = RunCli("play " + Data("format1_tracks.mid") + " --output 999 --from " + c.from, true);
    EXPECT_EQ(2, run.exitCode) << c.from;
    EXPECT_NE(std::string::npos, run.out.find(c.message)) << c.from << "\n" << run.out;
  }
}

TEST_F(CliTest, MidiThroughSongFileAndBackKeepsTheMusic) {
  for (const char* fixture : {"format0_channels.mid", "format1_tracks.mid", "note_pairing.mid"}) {
    for (const char* format : {"0", "1"}) {
      SCOPED_TRACE(std::string(fixture) + " format " + format);
      const std::string in = Data(fixture);
      // Each pass writes song.qrl and back.mid again, so the checks rely on both conversions
      // succeeding; otherwise they could read the files of an earlier pass.
      ASSERT_EQ(0, RunCli("convert " + in + " " + Path("song.qrl")).exitCode);
      ASSERT_EQ(0, RunCli("convert " + Path("song.qrl") + " " + Path("back.mid") + " --format " + format).exitCode);
      const std::vector<std::string> before = ChannelEvents(in);
      const std::vector<std::string> after = ChannelEvents(Path("back.mid"));
      // Everything comes back; what is added is the tracks' starting volume, pan and program.
      std::vector<std::string> missing;
      // Repeated lines are counted: an event found twice before and once after is reported as
      // missing once.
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
  EXPECT_TRUE(has("info kind=1 tick=100 text=\"Bonjour \\xe9t\\xe9\""));  // at its own tick
  EXPECT_TRUE(has("sequence 1 track=0 start=0 end=96 selected=0 take=0 events=7 name=\"Demo\""));
  EXPECT_TRUE(has("  event tick=20 pitchbend lsb=52 msb=36 mark=0"));
  EXPECT_TRUE(has("trackevent track=1 tick=0 program program=5 mark=0"));
  // The one chunk of a format 0 file on several channels names none of its tracks.
  EXPECT_TRUE(has("track 0 channel=0 mute=0 volume=100 balance=63 balanceOn=0"));

  // Through a song file the dump is the same, texts included.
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
  EXPECT_EQ(midi.out, song.out);

  // The tracks a format 1 file's chunks named show their names, through the song file too.
  ASSERT_EQ(0, RunCli("convert " + Data("format1_tracks.mid") + " " + Path("named.qrl")).exitCode);
  for (const std::string& file : {Data("format1_tracks.mid"), Path("named.qrl")}) {
    const std::string out = RunCli("dump " + file).out;
    EXPECT_NE(out.find("track 0 channel=0 mute=0 volume=100 balance=63 balanceOn=0 name=\"Piano main droite\"\n"),
              std::string::npos) << file;
    EXPECT_NE(out.find("track 2 channel=2 mute=0 volume=100 balance=63 balanceOn=0 name=\"Basse\"\n"), std::string::npos)
        << file;
    EXPECT_NE(out.find("track 1 channel=1 mute=0 volume=100 balance=63 balanceOn=0\n"), std::string::npos) << file;
  }
}

namespace {

// Whether process `pid` has installed a handler for signal `number` (its caught mask in /proc).
bool CatchesSignal(pid_t pid, int number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    // The mask is hexadecimal after the 7 characters of "SigCgt:", and std::stoull skips the tab
    // between them. Signal n is bit n - 1: SIGINT is 2, so a mask of 2 or 3 contains it and a mask
    // of 1 does not.
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (number - 1) & 1) != 0;
  }
  return false;
}

}  // namespace

// Ctrl-C while playing stops the song and ends the command as the shell expects: 128 + SIGINT.
// The built-in synthesizer needs a sound server: the test PulseAudio server of scripts/test.sh.
TEST_F(CliTest, InterruptedPlayStopsAndExitsWith130) {
  const char* pulse = std::getenv("QUORLA_TEST_PULSE");
  if (!pulse || !*pulse) GTEST_SKIP() << "no PulseAudio test server (QUORLA_TEST_PULSE unset)";
  // One note held for 100 quarter notes: far longer than the test.
  const char song[] = "MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\x0E"
                      "\0\x90\x3C\x64\x82\xF7\0\x80\x3C\0\0\xFF\x2F\0";
  {
    std::ofstream out(Path("long.mid"), std::ios::binary);
    out.write(song, sizeof song - 1);
  }
  int output[2];
  ASSERT_EQ(0, pipe(output));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    execl(QUORLA_CLI, QUORLA_CLI, "play", Path("long.mid").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  // The handler goes in once the output is open and playing starts; on a loaded machine (a
  // sanitizer build beside other work) loading the soundfont alone can take many seconds.
  for (int i = 0; i < 1200 && !CatchesSignal(pid, SIGINT); ++i) usleep(50000);
  EXPECT_TRUE(CatchesSignal(pid, SIGINT));
  usleep(300000);
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<size_t>(n));
  close(output[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal, not by its own stop";
  EXPECT_EQ(130, WEXITSTATUS(status));
  EXPECT_EQ(0u, printed.rfind("interrompu à 0001.", 0)) << printed;
}

// ports and play run in the engine helper beside quorla-cli; conversion needs no helper at all,
// so a quorla-cli copied away from it still converts, and says what is missing for ports.
TEST_F(CliTest, EngineCommandsRunInTheHelperAndConversionsNeedNone) {
  const CliRun ports = RunCli("ports");
  EXPECT_EQ(0, ports.exitCode);
  // The tab after -1 keeps a longer number from matching.
  EXPECT_NE(ports.out.find("output -1\t"), std::string::npos) << ports.out;
  EXPECT_EQ(2, RunCli("play").exitCode);
  EXPECT_EQ(1, RunCli("play " + Path("missing.mid")).exitCode);

  // The copy stands alone in the test's folder, without the helper that normally lies beside the
  // tool.
  const std::string alone = Path("quorla-cli");
  std::filesystem::copy_file(QUORLA_CLI, alone);
  const std::string convert = alone + " convert " + Data("format1_tracks.mid") + " " + Path("alone.qrl") + " 2>/dev/null";
  EXPECT_EQ(0, WEXITSTATUS(std::system(convert.c_str())));
  EXPECT_TRUE(std::filesystem::exists(Path("alone.qrl")));
  // Here the same copy must fail with 1, because listing ports cannot be done without the helper.
  EXPECT_EQ(1, WEXITSTATUS(std::system((alone + " ports 2>/dev/null").c_str())));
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
  const double seconds =
      (song->TickToMs(TickPosition(song->NextBarTick(0))) - song->TickToMs(TickPosition(beat))).count() / 1000.0;
  EXPECT_NEAR(word(40) / 4.0, seconds * 22050, 25.0);
}

// The built-in synthesizer that cannot sound is refused instead of played silent: exit 1 with
// what is missing, on stderr and in the log.
TEST_F(CliTest, PlayRefusesABuiltinSynthesizerThatCannotSound) {
  // Names a JACK server that does not run, so the last case fails to connect even on a machine
  // where JACK is in use.
  setenv("JACK_DEFAULT_SERVER", "quorla-absent-cli-test", 1);
  std::filesystem::create_directories(Path("quorla"));
  // The temporary stream is destroyed at the end of this statement, so the settings are on disk
  // before the first command reads them.
  std::ofstream(Path("quorla/quorla.ini")) << "[Sound]\nSoundFont=/nonexistent/from-settings.sf2\n";
  struct Case {
    std::string arguments;
    const char* variable;  // QUORLA_SOUNDFONT, null: unset
    const char* why;
  } cases[] = {
      {"", "/nonexistent/none.sf2", "aucune banque de sons General MIDI trouvée"},
      {"", nullptr, "aucune banque de sons General MIDI trouvée"},  // the settings file's
      {"--soundfont /nonexistent/none.sf2", nullptr, "aucune banque de sons General MIDI trouvée"},
      {"--soundfont /usr/share/sounds/sf2/TimGM6mb.sf2 --audio-driver jack", "/nonexistent/none.sf2",
       "aucun serveur audio"},
  };
  for (const Case& c : cases) {
    // The variable is set or cleared anew for each case, since a value left by the previous one
    // would hide the settings file.
    if (c.variable) setenv("QUORLA_SOUNDFONT", c.variable, 1);
    else unsetenv("QUORLA_SOUNDFONT");
    const CliRun run = RunCli("play " + Data("format1_tracks.mid") + " " + c.arguments, true);
    EXPECT_EQ(1, run.exitCode) << c.arguments;
    EXPECT_NE(run.out.find(std::string("quorla-cli : le synthétiseur intégré ne peut pas jouer : ") + c.why),
              std::string::npos)
        << run.out;
  }
  // The environment belongs to the whole test process, so both variables are cleared before other
  // tests start commands.
  unsetenv("QUORLA_SOUNDFONT");
  unsetenv("JACK_DEFAULT_SERVER");
  std::ifstream log(Path("quorla/quorla.log"));
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("aucun serveur audio"), std::string::npos) << text;
  // The settings file's bank is named in no command line or variable, so finding it in the log
  // shows that the settings were read and the bank tried.
  EXPECT_NE(text.find("« /nonexistent/from-settings.sf2 » ne se charge pas"), std::string::npos) << text;
  // An unknown driver name is a mistake in the command line and gives 2, unlike a known driver
  // that finds no server.
  EXPECT_EQ(2, RunCli("play " + Data("format1_tracks.mid") + " --audio-driver oss").exitCode);
}

TEST_F(CliTest, RecoverListsTheRecoveryFilesAndWritesOneToASongFile) {
  // Under XDG_STATE_HOME, as the program writes them: one of an ended program, one damaged.
  const std::string recovery = Path("quorla/recovery");
  ASSERT_EQ(1, MakeRecoveryFolder(recovery));
  auto song = std::make_unique<CSong>();
  song->Reset();
  song->SetTempo(0, 88);
  SequenceHeader header{};
  header.endTick = 1536;
  song->AddSequence(header);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(1, SaveSongBytes(*song, bytes));
  RecoveryHeader origin;
  origin.owner = CurrentProcessIdentity();
  origin.owner.startTime += 1000;  // a program that has ended
  origin.filePath = "/home/a/chanson.qrl";
  origin.writtenAtMs = 1700000000000;
  const std::string name = RecoveryFileName(origin.owner, 1);
  ASSERT_EQ(1, WriteRecoveryFile(recovery, name, origin, bytes.data(), bytes.size()));
  std::ofstream(recovery + "/1-2-3.recovery") << "QRLRECOV";

  const CliRun list = RunCli("recover");
  EXPECT_EQ(0, list.exitCode);
  EXPECT_NE(std::string::npos, list.out.find(name + "  récupérable  « chanson.qrl »")) << list.out;
  EXPECT_NE(std::string::npos, list.out.find("1-2-3.recovery  inutilisable (tronqué)")) << list.out;

  // By its name in the folder: the song's bytes, as the program saves them.
  EXPECT_EQ(0, RunCli("recover " + name + " " + Path("back.qrl")).exitCode);
  std::ifstream in(Path("back.qrl"), std::ios::binary);
  EXPECT_EQ(bytes, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  // The listing changed nothing; a bad file or a wrong name is a file error, a bad call a usage error.
  EXPECT_TRUE(std::filesystem::exists(recovery + "/" + name));
  EXPECT_EQ(1, RunCli("recover 1-2-3.recovery " + Path("bad.qrl")).exitCode);
  EXPECT_FALSE(std::filesystem::exists(Path("bad.qrl")));
  EXPECT_EQ(1, RunCli("recover " + Path("missing.recovery") + " " + Path("x.qrl")).exitCode);
  EXPECT_EQ(2, RunCli("recover " + name).exitCode);
  EXPECT_EQ(2, RunCli("recover " + name + " " + Path("back.mid")).exitCode);
  EXPECT_EQ(0, RunCli("recover --folder " + Path("empty")).exitCode);
}

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Standard MIDI File of one track holding only its end: a song that plays nothing.
void WriteEmptyMidiFile(const std::string& path) {
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// What is in the folder but the inputs the test put there.
std::vector<std::string> Leftovers(const std::string& folder, const std::vector<std::string>& inputs) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (entry.is_regular_file() && std::find(inputs.begin(), inputs.end(), name) == inputs.end()) names.push_back(name);
  }
  return names;
}

}  // namespace

// Every refusal of render says what is wrong with what, on stderr and in the log file, as those of
// convert and dump do; none leaves a file or prints the synthesizer library's own warnings.
TEST_F(CliTest, RenderRefusalsSayWhyAndReachTheLog) {
  const std::string song = Data("format1_tracks.mid");
  std::ofstream(Path("text.sf2")) << "no soundfont";
  ASSERT_EQ(mkfifo(Path("pipe.sf2").c_str(), 0600), 0);
  WriteEmptyMidiFile(Path("empty.mid"));
  struct Case {
    std::string arguments;
    int exitCode;
    std::string says;
  } cases[] = {
      {song + " " + Path("a.wav") + " --soundfont " + Path("text.sf2"), 1,
       "la banque de sons « " + Path("text.sf2") + " » ne se charge pas : ce n'est pas une banque de sons"},
      {song + " " + Path("a.wav") + " --soundfont " + Path("pipe.sf2"), 1,
       "la banque de sons « " + Path("pipe.sf2") + " » ne se charge pas : ce n'est pas un fichier ordinaire"},
      {song + " " + Path("missing/a.wav"), 1, "impossible d'écrire « " + Path("missing/a.wav") + " » : dossier introuvable"},
      {Path("absent.mid") + " " + Path("a.wav"), 1, "impossible de lire « " + Path("absent.mid") + " » : fichier introuvable"},
      {Path("empty.mid") + " " + Path("a.wav"), 1, "le morceau « " + Path("empty.mid") + " » ne joue aucun événement"},
      {song + " " + Path("a.wav") + " --from 1.2147483647.0", 2, "position illisible « 1.2147483647.0 »"},
      {song + " " + Path("a.wav") + " --from 2147483647.1.0", 2, "position illisible « 2147483647.1.0 »"},
      {song + " " + Path("a.wav") + " --to 2000000000", 2, "le rendu durerait"},
  };
  for (const Case& c : cases) {
    const bool ownFont = c.arguments.find("--soundfont") != std::string::npos;
    const CliRun run = RunCli("render " + c.arguments + (ownFont ? "" : std::string(" --soundfont ") + kSoundFont), true);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.out;
    EXPECT_NE(run.out.find("quorla-cli : " + c.says), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("CRITICAL"), std::string::npos) << run.out;
    EXPECT_NE(Contents(Path("quorla/quorla.log")).find(c.says), std::string::npos) << c.says;
  }
  EXPECT_EQ(Leftovers(folder_, {"text.sf2", "empty.mid", "quorla.log"}), std::vector<std::string>{});

  // convert and dump refuse into the log too.
  EXPECT_EQ(RunCli("convert " + Path("absent.mid") + " " + Path("b.qrl")).exitCode, 1);
  EXPECT_EQ(RunCli("dump " + Path("absent.qrl")).exitCode, 1);
  const std::string log = Contents(Path("quorla/quorla.log"));
  EXPECT_NE(log.find("on ne peut pas ouvrir le fichier « " + Path("absent.mid") + " » : fichier introuvable"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("on ne peut pas ouvrir le fichier « " + Path("absent.qrl") + " »"), std::string::npos) << log;
}

// render chooses its soundfont as play does: --soundfont, else QUORLA_SOUNDFONT, else the settings
// file's [Sound] SoundFont.
TEST_F(CliTest, RenderTakesItsSoundFontAsPlayDoes) {
  std::filesystem::create_directories(Path("quorla"));
  std::ofstream(Path("quorla/quorla.ini")) << "[Sound]\nSoundFont=/nonexistent/from-settings.sf2\n";
  const std::string render = "render " + Data("format1_tracks.mid") + " " + Path("out.wav") + " --tail 0";
  unsetenv("QUORLA_SOUNDFONT");
  CliRun run = RunCli(render, true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("« /nonexistent/from-settings.sf2 »"), std::string::npos) << run.out;
  setenv("QUORLA_SOUNDFONT", "/nonexistent/from-variable.sf2", 1);
  run = RunCli(render, true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("« /nonexistent/from-variable.sf2 »"), std::string::npos) << run.out;
  setenv("QUORLA_SOUNDFONT", kSoundFont, 1);
  EXPECT_EQ(RunCli(render).exitCode, 0);
  unsetenv("QUORLA_SOUNDFONT");
  EXPECT_EQ(RunCli(render + " --soundfont " + kSoundFont).exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(Path("out.wav")));
}

// Stopped by a signal, or by a write that fails half-way (a file size limit stands for a full
// disk), the render leaves no file behind and exits as a killed command or with the reason.
TEST_F(CliTest, AnInterruptedOrFailedRenderLeavesNoFile) {
  const std::string song = Data("format1_tracks.mid");
  // Ten minutes of audio (a hundred megabytes: a disk with little room must not refuse it first).
  const std::string out = Path("long.wav");
  for (int signal : {SIGTERM, SIGINT}) {
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stderr);
      execl(QUORLA_CLI, QUORLA_CLI, "render", song.c_str(), out.c_str(), "--to", "300.1.0", "--soundfont", kSoundFont,
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(child, 0);
    // Until the temporary exists: the render has begun writing. Held there, the signal waits for
    // it however fast the machine renders.
    for (int i = 0; i < 1000 && Leftovers(folder_, {"quorla.log"}).empty(); ++i) usleep(2000);
    kill(child, SIGSTOP);
    ASSERT_FALSE(Leftovers(folder_, {"quorla.log"}).empty());
    kill(child, signal);
    kill(child, SIGCONT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(Leftovers(folder_, {"quorla.log"}), std::vector<std::string>{});
  }
  const std::string limited = "-c 'ulimit -f 64; exec " + std::string(QUORLA_CLI) + " render " + song + " " + out +
                              " --soundfont " + kSoundFont + " 2>&1'";
  std::FILE* pipe = popen(("sh " + limited).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_NE(said.find("impossible d'écrire « " + out + " » : fichier trop volumineux"), std::string::npos) << said;
  EXPECT_EQ(Leftovers(folder_, {"quorla.log"}), std::vector<std::string>{});
}
