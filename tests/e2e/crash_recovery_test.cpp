// The whole program under X, killed in the middle of its work: quorla opens a song, its
// sequences are deleted (Ctrl+A, Delete), and once the recovery file holds that change the
// program is killed with SIGKILL. Started again, it asks whether to recover the song; Return
// answers Oui (the default button); Ctrl+S then writes the recovered song to its own file, which
// must hold what the song was before the kill. Ctrl+Q ends the program cleanly, which leaves no
// recovery file behind.
//
// Arguments: the quorla executable, a folder for the screenshots.
// Exit code 77 (skipped) without DISPLAY, xdotool or the PulseAudio test server.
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
#include "files/recovery_file.h"
#include "model/song.h"
#include "tests/e2e/desktop_session.h"


namespace {


std::vector<std::string> FindWindows(const std::string& namePattern) {
  const std::string ids = Output("xdotool search --onlyvisible --name '" + namePattern + "' 2>/dev/null");
  std::vector<std::string> found;
  size_t at = 0;
  while (at < ids.size()) {
    const size_t end = ids.find('\n', at);
    found.push_back(ids.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return found;
}

// Width of a window, from xdotool's geometry.
int WindowWidth(const std::string& id) {
  const std::string shell = Output("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
  const size_t at = shell.find("WIDTH=");
  return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + 6);
}

// The song bytes of the one usable recovery file in the folder, empty when there is none.
std::vector<uint8_t> RecoveredBytes(const std::string& folder, bool* several = nullptr) {
  std::vector<uint8_t> bytes;
  int usable = 0;
  for (const RecoveryEntry& entry : ScanRecoveryFolder(folder)) {
    if (entry.state == RecoveryState::Bad) continue;
    RecoveryHeader header;
    std::vector<uint8_t> read;
    if (ReadRecoveryFile(entry.path, header, read) && ++usable == 1) bytes = read;
  }
  if (several) *several = usable > 1;
  return bytes;
}

int SequenceCount(const CSong& song) {
  int n = 0;
  for (const CSequence* s = song.GetLists()->sequenceHead; s; s = s->next) ++n;
  return n;
}

void Key(const std::string& window, const std::string& keys) {
  Check(std::system(("xdotool windowfocus --sync " + window + " key --delay 80 " + keys).c_str()) == 0,
        "xdotool types " + keys);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s QUORLA OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (!std::getenv("DISPLAY") || !HasProgram("xdotool") || !PulseTestServerUp()) {
    std::printf("skipped: needs DISPLAY, xdotool and the PulseAudio test server\n");
    return kSkipped;
  }
  const std::string quorla = argv[1];
  const std::filesystem::path outputFolder = argv[2];
  std::filesystem::create_directories(outputFolder);

  const std::filesystem::path folder = MakeTestFolder("recovery");
  if (folder.empty()) return 1;
  const std::string songPath = (folder / "chanson.qrl").string();
  const std::string recoveryFolder = (folder / "state/quorla/recovery").string();

  // A song of three sequences with notes, saved by the file code itself.
  {
    CSong song;
    song.Reset();
    song.SetTempo(0, 96);
    for (int track = 0; track < 3; ++track) {
      SequenceHeader header{};
      header.track = track;
      header.startTick = 0;
      header.endTick = 1536;
      CSequence* sequence = song.AddSequence(header);
      for (int i = 0; i < 8; ++i) {
        CObjectEventNote* note = song.AddNote(sequence);
        note->tick = i * 192;
        note->endTick = i * 192 + 180;
        note->note = static_cast<uint8_t>(60 + track * 4 + i % 3);
        note->velocity = 100;
      }
    }
    if (!Save(song, songPath.c_str())) {
      std::fprintf(stderr, "FAILED: cannot write %s\n", songPath.c_str());
      return 1;
    }
  }

  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", "quorla-crash-recovery-test-none", 1);

  // ---- First run: edit, wait for the recovery file, kill.
  pid_t pid = StartProgram(quorla, {songPath});
  Check(pid != 0, "quorla starts");
  std::string frame;
  WaitFor([&] {
    const auto found = FindWindows("^Quorla 1\\.0  :  chanson\\.qrl");
    if (!found.empty()) frame = found.front();
    return !frame.empty() || !ProcessAlive(pid);
  }, std::chrono::seconds(40));
  Check(!frame.empty(), "the frame shows the song");
  std::vector<uint8_t> beforeKill;
  if (!frame.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Check(RecoveredBytes(recoveryFolder).empty(), "an unmodified song has no recovery file");
    Key(frame, "ctrl+a Delete");
    WaitFor([&] { return !(beforeKill = RecoveredBytes(recoveryFolder)).empty(); }, std::chrono::seconds(5));
    Check(!beforeKill.empty(), "the recovery file appears within seconds of the edit");
    CSong edited;
    edited.Reset();
    Check(!beforeKill.empty() && LoadSongBytes(edited, beforeKill.data(), beforeKill.size(), nullptr) &&
              SequenceCount(edited) == 0,
          "the recovery file holds the song without its sequences");
    // Nothing more changes; the file is what the song is.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Check(RecoveredBytes(recoveryFolder) == beforeKill, "the recovery file stays as it is without edits");
  }
  if (pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  // ---- Second run: the question, Oui, Enregistrer.
  pid = StartProgram(quorla, {});
  Check(pid != 0, "quorla starts again");
  std::string question;
  WaitFor([&] {
    for (const std::string& id : FindWindows("^Quorla 1\\.0$")) {
      const int width = WindowWidth(id);
      if (width > 0 && width < 1000) question = id;
    }
    return !question.empty() || !ProcessAlive(pid);
  }, std::chrono::seconds(40));
  Check(!question.empty(), "the recovery question is shown");
  std::system(("import -window root '" + (outputFolder / "recovery_question.png").string() + "' 2>/dev/null").c_str());
  // Return as the user types it, without choosing a window: the question has the keyboard.
  if (!question.empty())
    Check(std::system("xdotool key Return") == 0, "xdotool types Return");
  frame.clear();
  WaitFor([&] {
    const auto found = FindWindows("^Quorla 1\\.0  :  chanson\\.qrl");
    if (!found.empty()) frame = found.front();
    return !frame.empty() || !ProcessAlive(pid);
  }, std::chrono::seconds(20));
  Check(!frame.empty(), "Oui opens the recovered song under its own name");
  if (!frame.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto written = std::filesystem::last_write_time(songPath);
    Key(frame, "ctrl+s");
    WaitFor([&] { return std::filesystem::last_write_time(songPath) != written; }, std::chrono::seconds(5));
    std::vector<uint8_t> saved;
    {
      CSong song;
      song.Reset();
      Check(Load(song, songPath.c_str()) == 1 && SequenceCount(song) == 0 && song.GetTempoAt(0) == 96,
            "Enregistrer writes the recovered song to its file");
      SaveSongBytes(song, saved);
    }
    Check(!beforeKill.empty() && saved == beforeKill, "the saved song is the song as it was before the kill");
    // A saved song keeps no recovery file, and neither the old program's nor this one's is left.
    WaitFor([&] { return RecoveredBytes(recoveryFolder).empty(); }, std::chrono::seconds(3));
    Check(RecoveredBytes(recoveryFolder).empty(), "no recovery file is left once the song is saved");
    Key(frame, "ctrl+q");
    WaitFor([&] { return !ProcessAlive(pid); }, std::chrono::seconds(10));
    Check(!ProcessAlive(pid), "Quitter ends the program");
  }
  StopProcess(pid);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
