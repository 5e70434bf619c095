// The whole program over a real JACK server under X: quorla opens a .mid from its command line
// with its output on a JACK port of this test and its input on another, the play button of the
// command block is pressed with xdotool after the tempo was typed into it, the song's notes
// arrive here in order and at that tempo, the stop button is pressed, and every note that
// sounded is ended. Then a note sent into the program while the record button is down comes
// back out (thru) and becomes a take; SIGTERM asks the save question, Oui and the Save As
// dialog keep the song, and the saved file holds the take. The frame's title names the song and
// a screenshot of its menu bar shows the six menu titles, all enabled; screenshots are kept.
//
// Arguments: the quorla executable, a folder for the screenshot.
// Exit code 77 (skipped) without DISPLAY, without QUORLA_TEST_JACK or without xdotool.
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/system_midi_ports.h"
#include "files/qrl_file.h"
#include "model/song.h"
#include "model/settings.h"

extern char** environ;

namespace {

constexpr int kSkipped = 77;
using Clock = std::chrono::steady_clock;

int failures = 0;

void Check(bool condition, const std::string& what) {
  if (!condition) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

struct Received {
  Clock::time_point at;
  std::vector<unsigned char> bytes;
};

struct Receiver {
  std::mutex mutex;
  std::vector<Received> messages;

  static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
    auto* receiver = static_cast<Receiver*>(self);
    std::lock_guard<std::mutex> lock(receiver->mutex);
    receiver->messages.push_back({Clock::now(), *message});
  }
  std::vector<Received> Snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }
};

bool IsNoteOn(const Received& m) { return m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0; }
bool IsNoteOff(const Received& m) {
  return m.bytes.size() == 3 && ((m.bytes[0] & 0xF0) == 0x80 || ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] == 0));
}

// The song: at 480 ticks per quarter, four short notes an eighth apart (250 ms at the file's
// 120 BPM, 333 ms once the tempo is typed as 90), then a note held long enough to be still
// sounding when stop is pressed.
struct SongNote {
  int key;
  int startTick;
  int endTick;
};
const SongNote kNotes[] = {{60, 0, 200}, {62, 240, 440}, {64, 480, 680}, {65, 720, 920}, {67, 960, 20160}};

void PutVariable(std::string& out, uint32_t value) {
  unsigned char bytes[5];
  int count = 0;
  bytes[count++] = value & 0x7F;
  while ((value >>= 7) != 0) bytes[count++] = 0x80 | (value & 0x7F);
  while (count > 0) out.push_back(static_cast<char>(bytes[--count]));
}

std::string SongFile() {
  struct Timed {
    int tick;
    unsigned char status, key, velocity;
  };
  std::vector<Timed> events;
  for (const SongNote& note : kNotes) {
    events.push_back({note.startTick, 0x90, static_cast<unsigned char>(note.key), 100});
    events.push_back({note.endTick, 0x80, static_cast<unsigned char>(note.key), 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
  std::string track;
  int last = 0;
  for (const Timed& event : events) {
    PutVariable(track, static_cast<uint32_t>(event.tick - last));
    last = event.tick;
    track.push_back(static_cast<char>(event.status));
    track.push_back(static_cast<char>(event.key));
    track.push_back(static_cast<char>(event.velocity));
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);  // format 0, 1 track, 480
  file += "MTrk";
  const uint32_t length = static_cast<uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<char>((length >> shift) & 0xFF));
  return file + track;
}

// The settings line: the 64 bytes and their sum, as upper-case hexadecimal digits.
std::string SettingsFile(const Settings& settings) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&settings);
  std::string line = "[Options]\nGeneral=";
  unsigned sum = 0;
  char digits[3];
  for (size_t i = 0; i < sizeof(Settings); ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    line += digits;
    sum += bytes[i];
  }
  std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  return line + digits + "\n";
}

// Runs a command through the shell and returns what it printed.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

bool HasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The X window of the first visible window whose name matches the regular expression, or an
// empty string.
std::string FindWindow(const std::string& namePattern) {
  std::string id = Output("xdotool search --onlyvisible --name '" + namePattern + "' 2>/dev/null | head -n 1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

void ClickIn(const std::string& window, int x, int y) {
  const std::string command = "xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                              std::to_string(y) + " sleep 0.1 click 1";
  Check(std::system(command.c_str()) == 0, "xdotool click at " + std::to_string(x) + "," + std::to_string(y));
}

bool ProcessAlive(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// Asks the program to end with SIGTERM and returns its exit code; -1 when it had to be killed
// or died of a signal.
int StopProcess(pid_t pid) {
  if (!ProcessAlive(pid)) return -1;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

template <class Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The horizontal extents of the dark (enabled) text in the top `rows` rows of a screenshot:
// columns holding a pixel darker than mid-grey, joined across gaps narrower than a blank.
// Disabled menu titles are drawn in a light grey and do not count.
std::vector<std::pair<int, int>> DarkTextRuns(const std::string& png, int width, int rows) {
  const std::string command = "convert '" + png + "' -crop " + std::to_string(width) + "x" + std::to_string(rows) +
                              "+0+0 +repage -colorspace gray -depth 8 gray:-";
  std::vector<unsigned char> pixels;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    unsigned char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) pixels.insert(pixels.end(), buffer, buffer + count);
    pclose(pipe);
  }
  std::vector<std::pair<int, int>> runs;
  if (pixels.size() != static_cast<size_t>(width) * rows) return runs;
  constexpr int kDark = 96;
  constexpr int kJoin = 6;  // narrower than the blanks around a menu title
  for (int x = 0; x < width; ++x) {
    bool dark = false;
    for (int y = 0; y < rows && !dark; ++y) dark = pixels[static_cast<size_t>(y) * width + x] < kDark;
    if (!dark) continue;
    if (!runs.empty() && x - runs.back().second < kJoin) {
      runs.back().second = x + 1;
    } else {
      runs.push_back({x, x + 1});
    }
  }
  return runs;
}

// Checks the frame: its title names the song, and its menu bar shows six enabled titles.
void CheckFrame(const std::filesystem::path& outputFolder) {
  const std::string frame = FindWindow("^Quorla 1\\.0");
  Check(!frame.empty(), "the frame window is visible");
  if (frame.empty()) return;
  // The title keeps its trailing blank, so it is compared from the raw output.
  std::string title = Output("xdotool getwindowname " + frame);
  if (!title.empty() && title.back() == '\n') title.pop_back();
  Check(title == "Quorla 1.0  :  scale.mid ", "the frame's title is \"" + title + "\"");
  if (!HasProgram("import") || !HasProgram("convert")) return;
  const std::string shot = (outputFolder / "quorla_e2e_frame.png").string();
  Check(std::system(("import -window " + frame + " '" + shot + "'").c_str()) == 0, "screenshot " + shot);
  const int width = std::atoi(Output("identify -format %w '" + shot + "'").c_str());
  Check(width >= 400, "the frame is " + std::to_string(width) + " pixels wide");
  // The menu bar's text lies within its first 16 rows; the windows below start lower.
  const std::vector<std::pair<int, int>> titles = DarkTextRuns(shot, width, 16);
  std::string seen;
  for (const auto& [from, to] : titles) seen += " " + std::to_string(from) + "-" + std::to_string(to);
  std::printf("frame \"%s\", menu text at%s\n", title.c_str(), seen.c_str());
  Check(titles.size() == 6, "six enabled menu titles in the menu bar, text found at" + seen);
  for (size_t i = 0; i < titles.size(); ++i) {
    Check(titles[i].second - titles[i].first >= 15, "menu title " + std::to_string(i) + " is a word wide");
    if (i > 0) Check(titles[i].first - titles[i - 1].second >= 12, "menu titles " + std::to_string(i) + " apart");
  }
  Check(titles.empty() || titles.back().second < width / 2, "the menu titles sit at the left of the bar");
}

std::vector<Received> NoteOns(const std::vector<Received>& messages) {
  std::vector<Received> notes;
  for (const Received& m : messages)
    if (IsNoteOn(m)) notes.push_back(m);
  return notes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s QUORLA OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (!std::getenv("DISPLAY") || !std::getenv("QUORLA_TEST_JACK")) {
    std::printf("skipped: needs DISPLAY and a test JACK server (QUORLA_TEST_JACK)\n");
    return kSkipped;
  }
  if (!HasProgram("xdotool")) {
    std::printf("skipped: xdotool is missing\n");
    return kSkipped;
  }
  const std::string quorla = argv[1];
  const std::filesystem::path outputFolder = argv[2];
  std::filesystem::create_directories(outputFolder);

  // This test's JACK client and its MIDI input, which quorla will send to.
  Receiver receiver;
  RtMidiIn input(RtMidi::UNIX_JACK, "e2e-receiver");
  input.ignoreTypes(true, true, true);
  input.setCallback(&Receiver::OnMessage, &receiver);
  input.openVirtualPort("in");

  // And its MIDI output, which quorla will record from.
  RtMidiOut sender(RtMidi::UNIX_JACK, "e2e-sender");
  sender.openVirtualPort("out");

  // The numbers quorla gives those ports: the same enumeration the program runs.
  int device = -2;
  int inputDevice = -2;
  SystemMidiPorts ports;
  const std::vector<MidiDeviceInfo> outputs = ports.ListOutputs(), inputs = ports.ListInputs();
  for (const MidiDeviceInfo& info : outputs) {
    if (info.name.find("e2e-receiver") != std::string::npos) device = info.index;
  }
  for (const MidiDeviceInfo& info : inputs) {
    if (info.name.find("e2e-sender") != std::string::npos) inputDevice = info.index;
  }
  if (device < 0 || inputDevice < 0) {
    std::fprintf(stderr, "FAILED: the test's JACK ports are not among the program's devices\n");
    for (const auto* list : {&outputs, &inputs}) {
      std::fprintf(stderr, list == &outputs ? "  outputs:" : "  inputs:");
      for (const MidiDeviceInfo& info : *list) std::fprintf(stderr, " [%d %s]", info.index, info.name.c_str());
      std::fprintf(stderr, "\n");
    }
    return 1;
  }

  char folderTemplate[] = "/tmp/quorla-e2e.XXXXXX";
  const char* madeFolder = mkdtemp(folderTemplate);
  if (madeFolder == nullptr) return 1;
  const std::filesystem::path folder = madeFolder;
  std::filesystem::create_directories(folder / "config" / "quorla");
  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = device;
  settings.inputDevice = inputDevice;
  std::ofstream(folder / "config" / "quorla" / "quorla.ini") << SettingsFile(settings);
  const std::filesystem::path song = folder / "scale.mid";
  std::ofstream(song, std::ios::binary) << SongFile();

  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Under AddressSanitizer the X keyboard library's strndup of a keymap name fails the strict
  // string checks as the program connects to X; everything else stays checked.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    setenv("ASAN_OPTIONS", (std::string(asan) + ":strict_string_checks=0").c_str(), 1);
  }
  pid_t pid = 0;
  const std::string songPath = song.string();
  char* programArguments[] = {const_cast<char*>(quorla.c_str()), const_cast<char*>(songPath.c_str()), nullptr};
  if (posix_spawn(&pid, quorla.c_str(), nullptr, nullptr, programArguments, environ) != 0) {
    std::fprintf(stderr, "FAILED: cannot start %s\n", quorla.c_str());
    return 1;
  }

  std::string window;
  WaitFor([&] { return !(window = FindWindow("^Bloc de Commande$")).empty() || !ProcessAlive(pid); }, std::chrono::seconds(40));
  Check(!window.empty(), "the command block appears");
  if (!window.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the window settle
    CheckFrame(outputFolder);
    const std::string geometry = Output("xdotool getwindowgeometry " + window);
    std::printf("command block %s: %s", window.c_str(), geometry.c_str());
    Check(geometry.find("255x96") != std::string::npos, "the command block's client is 255 x 96");

    // Double-click the tempo, type 90 and Enter: the song plays at 90 BPM from its start.
    const std::string typeTempo = "xdotool mousemove --window " + window +
                                  " 125 32 sleep 0.1 click --repeat 2 --delay 60 1 sleep 0.3 type --delay 50 90";
    Check(std::system(typeTempo.c_str()) == 0, "xdotool types the tempo");
    Check(std::system("xdotool sleep 0.1 key Return sleep 0.3") == 0, "xdotool presses Enter");

    const size_t before = NoteOns(receiver.Snapshot()).size();
    Check(before == 0, "no note before play");
    ClickIn(window, 150, 72);  // play
    const bool allArrived = WaitFor([&] { return NoteOns(receiver.Snapshot()).size() >= 5; }, std::chrono::seconds(10));
    Check(allArrived, "the five note-ons arrive after play");

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string shot = (outputFolder / "quorla_e2e.png").string();
    if (HasProgram("import")) {
      Check(std::system(("import -window root '" + shot + "'").c_str()) == 0, "screenshot " + shot);
      std::printf("screenshot: %s\n", shot.c_str());
    }

    ClickIn(window, 108, 72);  // stop
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }

  // What playback sent; the recording below adds its echo.
  const std::vector<Received> messages = receiver.Snapshot();
  const std::vector<Received> noteOns = NoteOns(messages);
  Check(noteOns.size() == 5, "five note-ons, got " + std::to_string(noteOns.size()));
  for (size_t i = 0; i < noteOns.size() && i < 5; ++i) {
    Check(noteOns[i].bytes[0] == 0x90 && noteOns[i].bytes[1] == kNotes[i].key && noteOns[i].bytes[2] == 100,
          "note-on " + std::to_string(i) + " is key " + std::to_string(kNotes[i].key) + " on channel 1");
    if (i == 0) continue;
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(noteOns[i].at - noteOns[i - 1].at).count();
    Check(gap >= 293 && gap <= 373, "note-on " + std::to_string(i) + " 333 ms after the previous, got " +
                                        std::to_string(gap) + " ms");
  }

  // Every note-on is followed by its own note-off; the held note ends when stop is pressed.
  std::map<int, int> sounding;  // (channel << 8 | key) -> notes on
  for (const Received& m : messages) {
    const int slot = (m.bytes.size() > 1) ? ((m.bytes[0] & 0x0F) << 8 | m.bytes[1]) : -1;
    if (IsNoteOn(m)) ++sounding[slot];
    if (IsNoteOff(m) && sounding[slot] > 0) --sounding[slot];
  }
  for (const auto& [slot, count] : sounding)
    Check(count == 0, "key " + std::to_string(slot & 0xFF) + " on channel " + std::to_string((slot >> 8) + 1) +
                          " ended, " + std::to_string(count) + " still sounding");
  bool allNotesOff = false;
  for (const Received& m : messages)
    if (m.bytes.size() == 3 && m.bytes[0] == 0xB0 && m.bytes[1] == 123) allNotesOff = true;
  Check(allNotesOff, "all notes off on channel 1 after stop");
  // The held note was ended by the stop, long before its own end 19 s later.
  if (noteOns.size() == 5) {
    bool heldEnded = false;
    for (const Received& m : messages)
      if (IsNoteOff(m) && m.bytes[1] == 67 && m.at > noteOns[4].at) heldEnded = true;
    Check(heldEnded, "the held note got its note-off at stop");
  }
  Check(ProcessAlive(pid), "quorla still runs after stop");

  // Record: a note on channel 3 played into the program while the record button is down.
  if (!window.empty() && ProcessAlive(pid)) {
    ClickIn(window, 231, 72);  // record
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::vector<unsigned char> on = {0x92, 72, 99};
    const std::vector<unsigned char> off = {0x82, 72, 0};
    sender.sendMessage(&on);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    sender.sendMessage(&off);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickIn(window, 108, 72);  // stop
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    bool echoed = false;
    for (const Received& m : receiver.Snapshot())
      if (m.bytes.size() == 3 && m.bytes[0] == 0x92 && m.bytes[1] == 72 && m.bytes[2] == 99) echoed = true;
    Check(echoed, "the played note comes back out of the program (thru)");
  }
  const std::filesystem::path saved = folder / "take.qrl";

  // SIGTERM asks the save question of the modified song, like Quit; "o" answers Oui, the Save
  // As dialog takes the file name, and the program ends normally.
  if (ProcessAlive(pid)) {
    kill(pid, SIGTERM);
    std::string question;
    WaitFor([&] {
      question = FindWindow("^Quorla 1\\.0$");
      return !question.empty() || !ProcessAlive(pid);
    }, std::chrono::seconds(10));
    Check(!question.empty(), "SIGTERM shows the save question");
    if (!question.empty()) {
      // The pointer rests over the box (away from its buttons) so the key goes there.
      const std::string answer = "xdotool mousemove --window " + question + " 10 10 sleep 0.2 key o";
      Check(std::system(answer.c_str()) == 0, "xdotool answers Oui");
      std::string dialog;
      WaitFor([&] {
        dialog = FindWindow("^Enregistrer sous");
        return !dialog.empty() || !ProcessAlive(pid);
      }, std::chrono::seconds(10));
      Check(!dialog.empty(), "Oui on an imported song opens the Save As dialog");
      if (!dialog.empty()) {
        // The name field has the focus; the pointer rests over the dialog so the keys go there.
        const std::string type = "xdotool mousemove --window " + dialog + " 20 20 sleep 0.3 type --delay 20 '" +
                                 saved.string() + "'";
        Check(std::system(type.c_str()) == 0, "xdotool types the file name");
        Check(std::system("xdotool sleep 0.2 key Return") == 0, "xdotool presses Enter");
      }
    }
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10));
    Check(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0, "quorla ends with exit code 0 after saving");
    if (!ended) StopProcess(pid);
  }

  // The saved song holds the take: a sequence on track 3 (demixed by channel) with the note.
  CSong savedSong;
  savedSong.Reset();
  Check(Load(savedSong, saved.c_str()) == 1, "the song was saved as " + saved.string());
  bool taken = false;
  for (const CSequence* s = savedSong.GetLists()->sequenceHead; s; s = s->next) {
    if (s->track != 2) continue;
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next)
      if (e->GetStatus() == kStatusNote && static_cast<const CObjectEventNote*>(e)->note == 72 &&
          static_cast<const CObjectEventNote*>(e)->velocity == 99)
        taken = true;
  }
  Check(taken, "the recorded note is in a sequence of track 3 of the saved song");
  input.closePort();
  sender.closePort();
  std::filesystem::remove_all(folder);
  std::printf("%zu messages received, %d failure(s)\n", messages.size(), failures);
  return failures == 0 ? 0 : 1;
}
