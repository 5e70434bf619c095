// The whole program under X without any MIDI server: quorla imports a .mid from its command
// line, Space typed with xdotool into the frame starts playback (the command block's Play lamp
// lights and the play position moves) and Space again stops it (the lamp goes dark), each held
// long enough to repeat. The output is the built-in synthesizer on the test PulseAudio server
// (without one the program would rightly open with a box saying nothing can sound); only the
// transport is watched.
// Screenshots of the command block are kept.
//
// Arguments: the quorla executable, a folder for the screenshots.
// Exit code 77 (skipped) without DISPLAY, xdotool, ImageMagick or the PulseAudio test server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/desktop_session.h"


namespace {


std::string FindWindow(const std::string& namePattern) {
  const std::string ids = Output("xdotool search --onlyvisible --name '" + namePattern + "' 2>/dev/null");
  return ids.substr(0, ids.find('\n'));
}

// A format 0 file at 96 ticks per quarter: sixteen quarter notes (eight seconds at 120 BPM).
std::string SongFile() {
  std::string track;
  for (int i = 0; i < 16; ++i) {
    track += std::string("\x00\x90\x3C\x64", 4);
    track += std::string("\x60\x80\x3C\x00", 4);
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  const uint32_t length = static_cast<uint32_t>(track.size());
  std::string file("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
  file += "MTrk";
  for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((length >> shift) & 0xFF);
  return file + track;
}

// Green pixels of the Play lamp (the command block's client 130,56 39x32) in a screenshot of the
// command block; the unlit picture has none.
int LitPlayPixels(const std::string& window, const std::string& shot) {
  if (std::system(("import -window " + window + " '" + shot + "'").c_str()) != 0) return -1;
  const std::string command = "convert '" + shot + "' -crop 39x32+130+56 +repage -depth 8 rgb:-";
  std::vector<unsigned char> pixels;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    unsigned char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) pixels.insert(pixels.end(), buffer, buffer + count);
    pclose(pipe);
  }
  int green = 0;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    if (pixels[i + 1] > 120 && pixels[i] < 100 && pixels[i + 2] < 100) ++green;
  }
  return green;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s QUORLA OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (!std::getenv("DISPLAY") || !HasProgram("xdotool") || !HasProgram("import") || !HasProgram("convert") ||
      !PulseTestServerUp()) {
    std::printf("skipped: needs DISPLAY, xdotool, ImageMagick and the PulseAudio test server\n");
    return kSkipped;
  }
  const std::string quorla = argv[1];
  const std::filesystem::path outputFolder = argv[2];
  std::filesystem::create_directories(outputFolder);

  const std::filesystem::path folder = MakeTestFolder("space");
  if (folder.empty()) return 1;
  const std::filesystem::path song = folder / "scale.mid";
  std::ofstream(song, std::ios::binary) << SongFile();

  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // No MIDI server is wanted and none may be started on the program's behalf; the synthesizer
  // sounds on the test PulseAudio server (PULSE_SERVER as the test run set it).
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", "quorla-space-key-test-none", 1);

  const pid_t pid = StartProgram(quorla, {song.string()});
  if (pid == 0) {
    std::fprintf(stderr, "FAILED: cannot start %s\n", quorla.c_str());
    return 1;
  }

  std::string block;
  WaitFor([&] { return !(block = FindWindow("^Bloc de Commande$")).empty() || !ProcessAlive(pid); },
          std::chrono::seconds(40));
  Check(!block.empty(), "the command block appears");
  const std::string frame = FindWindow("^Quorla 1\\.0");
  Check(!frame.empty(), "the frame appears");
  if (!block.empty() && !frame.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string before = (outputFolder / "space_before.png").string();
    const std::string playing = (outputFolder / "space_playing.png").string();
    const std::string stopped = (outputFolder / "space_stopped.png").string();
    Check(LitPlayPixels(block, before) == 0, "the Play lamp is dark before Space");

    // Space into the frame, which has the keyboard focus (there is no window manager). Each
    // Space is held past the X server's repeat delay, as a slow hand or a loaded machine holds
    // it: its repeats must not stop or start playback again.
    const std::string holdSpace = " keydown space sleep 1.2 keyup space";
    Check(std::system(("xdotool windowfocus --sync " + frame + holdSpace).c_str()) == 0, "xdotool types Space");
    int lit = 0;
    WaitFor([&] { return (lit = LitPlayPixels(block, playing)) > 20; }, std::chrono::seconds(5));
    Check(lit > 20, "the Play lamp lights after Space (" + std::to_string(lit) + " green pixels)");
    // The play position display moves on: two shots of it a second apart differ.
    const std::string position = "convert '" + playing + "' -crop 100x20+100+4 +repage -depth 8 rgb:- | md5sum";
    const std::string first = Output(position);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    LitPlayPixels(block, playing);
    Check(Output(position) != first, "the play position moves while playing");

    Check(std::system(("xdotool windowfocus --sync " + frame + holdSpace).c_str()) == 0, "xdotool types Space again");
    WaitFor([&] { return (lit = LitPlayPixels(block, stopped)) == 0; }, std::chrono::seconds(5));
    Check(lit == 0, "the Play lamp goes dark after the second Space (" + std::to_string(lit) + " green pixels)");
    Check(ProcessAlive(pid), "the program is still running");
  }
  StopProcess(pid);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
