// The whole program under X: a song with one selected sequence opens from the command line;
// Ctrl+C copies it, Ctrl+Right moves the position pointer a bar on, Ctrl+V pastes the copy there
// on the selected track, Ctrl+S saves; Ctrl+Z takes the paste back and Ctrl+S saves again. The
// saved files are read back and show the copy on the other track, then the song as it was.
// The output is the built-in synthesizer on the test PulseAudio server, as in the Space test.
//
// Arguments: the quorla executable, a folder for the screenshots.
// Exit code 77 (skipped) without DISPLAY, xdotool, ImageMagick or the PulseAudio test server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/qrl_file.h"
#include "model/song.h"
#include "tests/e2e/desktop_session.h"


namespace {


// The program's own window of that name: another program of the test run may show one too.
std::string FindWindow(const std::string& namePattern, pid_t pid) {
  const std::string ids = Output("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '" + namePattern +
                                 "' 2>/dev/null");
  return ids.substr(0, ids.find('\n'));
}

// The sequences of a saved song as "track start-end notes" lines.
std::vector<std::string> SavedSequences(const std::filesystem::path& path) {
  CSong song;
  std::vector<std::string> lines;
  if (!Load(song, path.c_str())) return {"(cannot load)"};
  for (const CSequence* s = song.lists.sequenceHead; s != nullptr; s = s->next) {
    int notes = 0;
    for (const CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) notes += e->GetStatus() == kStatusNote;
    lines.push_back(std::to_string(s->track) + " " + std::to_string(s->startTick) + "-" + std::to_string(s->endTick) +
                    " " + std::to_string(notes));
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]";
  return text;
}

// One selected sequence of four quarter notes on track 0, track 5 chosen in the track column.
bool WriteSong(const std::filesystem::path& path) {
  CSong song;
  song.Reset();
  SequenceHeader header;
  header.track = 0;
  header.endTick = 4 * song.GetTicksPerQuarter();
  header.selected = 1;
  std::strcpy(header.name, "Motif");
  CSequence* sequence = song.AddSequence(header);
  for (int i = 0; i < 4; ++i) {
    CObjectEventNote* note = song.AddNote(sequence);
    note->tick = i * song.GetTicksPerQuarter();
    note->endTick = note->tick + song.GetTicksPerQuarter();
    note->note = 60 + i;
  }
  song.SetSelectedTrack(5);
  return Save(song, path.c_str()) == 1;
}

bool Keys(const std::string& frame, const std::string& keys) {
  return std::system(("xdotool windowfocus --sync " + frame + " key " + keys).c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s QUORLA OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (!std::getenv("DISPLAY") || !HasProgram("xdotool") || !HasProgram("import") || !PulseTestServerUp()) {
    std::printf("skipped: needs DISPLAY, xdotool, ImageMagick and the PulseAudio test server\n");
    return kSkipped;
  }
  const std::string quorla = argv[1];
  const std::filesystem::path outputFolder = argv[2];
  std::filesystem::create_directories(outputFolder);

  const std::filesystem::path folder = MakeTestFolder("paste");
  if (folder.empty()) return 1;
  const std::filesystem::path song = folder / "motif.qrl";
  if (!WriteSong(song)) return 1;

  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", "quorla-paste-test-none", 1);

  const pid_t pid = StartProgram(quorla, {song.string()});
  if (pid == 0) {
    std::fprintf(stderr, "FAILED: cannot start %s\n", quorla.c_str());
    return 1;
  }
  std::string frame;
  WaitFor([&] { return !(frame = FindWindow("^Quorla 1\\.0", pid)).empty() || !ProcessAlive(pid); }, std::chrono::seconds(40));
  Check(!frame.empty(), "the frame appears");
  if (!frame.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto modifiedTime = [&song] { return std::filesystem::last_write_time(song); };
    const auto saved = modifiedTime();
    Check(Keys(frame, "ctrl+c ctrl+Right ctrl+v"), "xdotool types Ctrl+C, Ctrl+Right, Ctrl+V");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::system(("import -window " + frame + " '" + (outputFolder / "paste_pasted.png").string() + "'").c_str());
    Check(Keys(frame, "ctrl+s"), "xdotool types Ctrl+S");
    WaitFor([&] { return modifiedTime() != saved && SavedSequences(song).size() == 2; }, std::chrono::seconds(10));
    Check(Joined(SavedSequences(song)) == "[0 0-1920 4][5 1920-3840 4]",
          "the copy is on track 5 a bar on: " + Joined(SavedSequences(song)));

    Check(Keys(frame, "ctrl+z"), "xdotool types Ctrl+Z");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Check(Keys(frame, "ctrl+s"), "xdotool types Ctrl+S again");
    WaitFor([&] { return SavedSequences(song).size() == 1; }, std::chrono::seconds(10));
    Check(Joined(SavedSequences(song)) == "[0 0-1920 4]", "undone, the song is as it was: " + Joined(SavedSequences(song)));
    std::system(("import -window " + frame + " '" + (outputFolder / "paste_undone.png").string() + "'").c_str());
    Check(ProcessAlive(pid), "the program is still running");
  }
  StopProcess(pid);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
