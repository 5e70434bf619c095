// What the user interface costs on a large song, measured in the real program's windows (run it
// under Xvfb):  xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/gui_measure [NOTES] [--play N]
// It imports the benchmark file (NOTES notes over 16 sequences, 4,365 tempo changes), opens the
// arrangement and the mixer in the frame, and prints:
//   idle CPU with the transport stopped (process CPU time over wall time, 5 s),
//   horizontal scroll and zoom repaints (event handling, paint and flush of each step),
//   moving the first sequence one quarter and deleting a copy of it,
//   opening the event list of the first sequence (time, and resident memory it adds),
//   the matrix editor of the last sequence: a full repaint and a play-cursor strip's,
//   with --play: CPU while playing from the start.
// --output N opens output device N (-1 the built-in synthesizer, the default; a device that does
// not exist, e.g. 99, opens none, which leaves the views' own cost).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_song_file.h"
#include "engine/midi_engine.h"
#include "files/smf_import.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/main_frame.h"
#include "shell/mdi_client.h"
#include "shell/start_up.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/editors/event_list.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/mixer/mixer_window.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Percent of one core the process used over `ms` of running its event loop.
double LoopCpuPercent(int ms) {
  const double cpu = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  RunEventLoop(ms);
  return 100.0 * (CpuSeconds() - cpu) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

// One step's cost: the step, then handling every event it posted (paints and flushes included).
template <class Step>
double StepMs(Step step) {
  QElapsedTimer timer;
  timer.start();
  step();
  QApplication::processEvents();
  QApplication::processEvents();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct Summary {
  double median = 0, worst = 0;
};
Summary Summarize(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  long notes = 1000000;
  int outputDevice = -1;
  bool play = false;
  bool idleOnly = false;  // --idle-only: stop after the idle measurement (for a profiler)
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--play") == 0) {
      play = true;
    } else if (std::strcmp(argv[i], "--idle-only") == 0) {
      idleOnly = true;
    } else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      outputDevice = std::atoi(argv[++i]);
    } else {
      notes = std::atol(argv[i]);
    }
  }
  // The settings file read at start and written at the end is the measurement's own.
  setenv("XDG_CONFIG_HOME", "/tmp/quorla_gui_measure_config", 0);
  QApplication app(argc, argv);
  const std::string path = "/tmp/quorla_gui_measure_" + std::to_string(notes) + ".mid";
  const BenchSongFile file = WriteBenchSongFile(path, notes, 4365);
  if (file.bytes == 0) return 1;

  SetDefaultSettings(TheSettings());
  TheSettings().outputDevice = outputDevice;
  TheSong().Reset();
  TheEngine().Init(&TheSong());
  std::printf("output device %d: %s\n", outputDevice, TheEngine().HasOutput() ? "open" : "none");
  CSong& song = TheSong();
  QElapsedTimer timer;
  timer.start();
  if (!ImportMidiFile(song, path.c_str())) return 1;
  std::printf("song: %ld notes, %ld events; import %.0f ms, resident %.0f MB\n", file.notes, file.events,
              static_cast<double>(timer.nsecsElapsed()) / 1e6, ResidentMegabytes());

  MainFrame frame;
  frame.resize(1280, 1000);
  frame.show();
  ArrangementWindow* arrangement = OpenArrangementWindow(frame.Client());
  MixerWindow* mixer = OpenMixerWindow(frame.Client());
  if (arrangement == nullptr || mixer == nullptr) return 1;
  arrangement->showMaximized();
  RunEventLoop(1000);

  std::printf("idle CPU, stopped, arrangement and mixer open: %.2f %% of a core (5 s)\n", LoopCpuPercent(5000));
  if (idleOnly) {
    ShutDownProgram();
    return 0;
  }

  std::vector<double> scrolls, zooms;
  for (int i = 0; i < 30; ++i) {
    scrolls.push_back(StepMs([&] { arrangement->Scroll(Qt::Horizontal, ScrollCode::PageForward); }));
  }
  for (int i = 0; i < 12; ++i) zooms.push_back(StepMs([&] { arrangement->ChangeZoom(i < 6 ? 1 : -1); }));
  const Summary scroll = Summarize(scrolls), zoom = Summarize(zooms);
  std::printf("scroll one page: median %.2f ms, worst %.2f ms (30 steps); position %d\n", scroll.median,
              scroll.worst, song.GetScrollX());
  std::printf("zoom one step: median %.2f ms, worst %.2f ms (12 steps)\n", zoom.median, zoom.worst);
  // The same far into the song, where the bar lines' walk from the start is longest.
  const int64_t endPixels = int64_t{song.GetZoom()} * song.GetSongEnd() / song.GetTicksPerQuarter();
  song.SetScrollX(-static_cast<int>(endPixels - 2000));
  arrangement->Refresh();
  QApplication::processEvents();
  std::vector<double> farScrolls;
  for (int i = 0; i < 10; ++i) {
    farScrolls.push_back(StepMs([&] { arrangement->Scroll(Qt::Horizontal, i % 2 ? ScrollCode::PageForward : ScrollCode::PageBack); }));
  }
  const Summary far = Summarize(farScrolls);
  std::printf("scroll one page at the song's end (x %d): median %.2f ms, worst %.2f ms (10 steps)\n",
              song.GetScrollX(), far.median, far.worst);

  CSequence* first = song.lists.sequenceHead;
  long events = 0;
  for (const CObjectEvent* e = first->firstEvent; e; e = e->next) ++events;
  song.DeselectAll();
  first->selected = 1;
  song.SetCurrentSequence(first);
  std::vector<double> moves;
  for (int i = 0; i < 20; ++i) {
    moves.push_back(StepMs([&] {
      song.anchorX = 100;
      song.MoveSelected(100 + (i % 2 == 0 ? 1 : -1) * song.GetZoom(), first->track * song.GetTrackHeight() + 1 + song.GetScrollY());
      arrangement->EditorBox()->update();
    }));
  }
  const Summary move = Summarize(moves);
  std::printf("move a %ld-event sequence one quarter: median %.2f ms, worst %.2f ms (with its repaint)\n", events,
              move.median, move.worst);
  CSequence* copy = song.DuplicateSequence(first);
  song.DeselectAll();
  copy->selected = 1;
  const double deleteMs = StepMs([&] {
    song.DeleteSelected();
    arrangement->EditorBox()->update();
  });
  std::printf("delete a %ld-event sequence: %.2f ms (with its repaint)\n", events, deleteMs);

  song.DeselectAll();
  first->selected = 1;
  const double before = ResidentMegabytes();
  MdiListClass* list = nullptr;
  const double openMs = StepMs([&] { list = OpenEventList(frame.Client()); });
  if (list == nullptr) return 1;
  std::printf("event list of %ld events: opens in %.1f ms, adds %.1f MB resident\n", events, openMs,
              ResidentMegabytes() - before);
  CloseMdiChild(list);
  QApplication::processEvents();

  // The matrix editor of the last sequence, maximized: what a full repaint and a play-cursor
  // step's strip cost with all its notes.
  song.DeselectAll();
  song.lists.sequenceTail->selected = 1;
  MatrixEditor* matrix = OpenMatrixEditor(frame.Client());
  if (matrix == nullptr) return 1;
  matrix->showMaximized();
  RunEventLoop(300);
  MatrixBoxClass32* box = matrix->Box();
  std::vector<double> fulls, strips;
  for (int i = 0; i < 10; ++i) {
    fulls.push_back(StepMs([&] { box->repaint(); }));
    strips.push_back(StepMs([&] { box->repaint(QRect(200 + i, 0, 4, box->height())); }));
  }
  const Summary full = Summarize(fulls), strip = Summarize(strips);
  std::printf("matrix editor of a %ld-event sequence: full repaint median %.2f ms, cursor strip %.2f ms\n", events,
              full.median, strip.median);
  CloseMdiChild(matrix);
  QApplication::processEvents();

  if (play) {
    CMidiEngine& engine = TheEngine();
    engine.SetPosition(0);
    timer.restart();
    if (engine.Play(0) != 1) return 1;
    std::printf("Play returned after %.0f ms\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
    RunEventLoop(1000);
    std::printf("CPU while playing to device %d: %.1f %% of a core (5 s)\n", outputDevice, LoopCpuPercent(5000));
    engine.Stop();
  }
  ShutDownProgram();
  return 0;
}
