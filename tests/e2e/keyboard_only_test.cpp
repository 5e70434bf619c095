// The whole program from the keyboard alone (xdotool key and type, no pointer event): a new
// song (Ctrl+N), a sequence made on the arrangement's cursor track (Insert), opened in the
// matrix editor (Return), four notes added there (Insert), their velocity raised by three
// (Ctrl+A, +++), the first taken by the note cursor and lengthened (Alt+Left, Shift+Right),
// played and stopped (Space), and saved under a name typed into the save dialog (Ctrl+S). The
// saved file is read back; the command block's play position is watched on screen to see that
// playback ran.
//
// Arguments: the quorla executable, a folder for the screenshots.
// Exit code 77 (skipped) without DISPLAY, xdotool or ImageMagick.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/qrl_file.h"
#include "model/events.h"
#include "model/song.h"
#include "tests/e2e/desktop_session.h"


namespace {


// The program's own window of that title (another test's program may share the display).
std::string FindWindow(pid_t pid, const std::string& namePattern) {
  const std::string ids =
      Output("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '" + namePattern + "' 2>/dev/null");
  return ids.substr(0, ids.find('\n'));
}

// Keys typed into the frame, then a pause for the program to act on them.
bool Keys(const std::string& frame, const std::string& keys) {
  const bool typed = std::system(("xdotool windowfocus --sync " + frame + " key --delay 60 " + keys).c_str()) == 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  return typed;
}

// A fingerprint of the command block's play position display.
std::string PositionShot(const std::string& block, const std::string& shot) {
  if (std::system(("import -window " + block + " '" + shot + "'").c_str()) != 0) return "(no shot)";
  return Output("convert '" + shot + "' -crop 80x20+100+4 +repage -depth 8 rgb:- | md5sum");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s QUORLA OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (!std::getenv("DISPLAY") || !HasProgram("xdotool") || !HasProgram("import") || !HasProgram("convert")) {
    std::printf("skipped: needs DISPLAY, xdotool and ImageMagick\n");
    return kSkipped;
  }
  const std::string quorla = argv[1];
  const std::filesystem::path outputFolder = argv[2];
  std::filesystem::create_directories(outputFolder);
  const std::filesystem::path folder = MakeTestFolder("keyboard");
  if (folder.empty()) return 1;
  const std::filesystem::path saved = folder / "clavier.qrl";

  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // No MIDI server is wanted: the built-in synthesizer, silent or not, is enough to play.
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", "quorla-keyboard-test-none", 1);

  const pid_t pid = StartProgram(quorla, {});
  if (pid == 0) {
    std::fprintf(stderr, "FAILED: cannot start %s\n", quorla.c_str());
    return 1;
  }
  std::string frame;
  WaitFor([&] { return !(frame = FindWindow(pid, "^Quorla 1\\.0")).empty() || !ProcessAlive(pid); }, std::chrono::seconds(40));
  Check(!frame.empty(), "the frame appears");
  if (!frame.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Check(Keys(frame, "ctrl+n"), "xdotool types Ctrl+N");
    std::string block;
    WaitFor([&] { return !(block = FindWindow(pid, "^Bloc de Commande$")).empty(); }, std::chrono::seconds(10));
    Check(!block.empty(), "a new song opens with its command block");
    Check(Keys(frame, "Insert"), "xdotool types Insert in the arrangement");
    Check(Keys(frame, "Return"), "xdotool types Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the matrix editor opens inside the frame
    Check(Keys(frame, "Insert Insert Insert Insert"), "xdotool types Insert four times in the matrix editor");
    Check(Keys(frame, "ctrl+a plus plus plus"), "xdotool selects the notes and raises their velocity");
    Check(Keys(frame, "alt+Left shift+Right"), "xdotool takes the first note with the note cursor and lengthens it");
    const std::string before = PositionShot(block, (outputFolder / "keyboard_before_play.png").string());
    Check(Keys(frame, "space"), "xdotool types Space");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Check(Keys(frame, "space"), "xdotool types Space again");
    const std::string after = PositionShot(block, (outputFolder / "keyboard_after_stop.png").string());
    Check(before != after, "the play position moved while playing");
    Check(Keys(frame, "ctrl+s"), "xdotool types Ctrl+S");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // The save dialog opens with its file name field in focus.
    Check(std::system(("xdotool type --delay 20 '" + saved.string() + "' && xdotool key Return").c_str()) == 0,
          "xdotool types the file name");
    WaitFor([&] { return std::filesystem::exists(saved); }, std::chrono::seconds(10));
    Check(std::filesystem::exists(saved), "the song is saved under the typed name");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CSong song;
    if (std::filesystem::exists(saved) && Load(song, saved.c_str())) {
      int sequences = 0, notes = 0, raised = 0, lengthened = 0;
      for (const CSequence* s = song.lists.sequenceHead; s != nullptr; s = s->next) {
        ++sequences;
        Check(s->track == 0 && s->startTick == 0, "the sequence lies on track 1 at the start");
        for (const CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) {
          if (e->GetStatus() != kStatusNote) continue;
          ++notes;
          const auto* note = static_cast<const CObjectEventNote*>(e);
          raised += note->velocity == CSong().newNoteVelocity + 3;
          // Inserted a sixteenth long; the first one a sixteenth longer.
          const int sixteenth = song.GetTicksPerQuarter() / 4;
          lengthened += note->endTick - note->tick == (note->tick == 0 ? 2 : 1) * sixteenth;
        }
      }
      Check(sequences == 1, "one sequence was made (" + std::to_string(sequences) + ")");
      Check(notes == 4, "it holds four notes (" + std::to_string(notes) + ")");
      Check(raised == 4, "each note's velocity was raised by three (" + std::to_string(raised) + " of them)");
      Check(lengthened == 4, "only the first note was lengthened, by a sixteenth (" + std::to_string(lengthened) + " right)");
    } else {
      Check(false, "the saved song loads");
    }
    Check(ProcessAlive(pid), "the program is still running");
  }
  StopProcess(pid);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
