// What the user interface costs on a large song, measured in the real program's windows (run it
// under Xvfb):  xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/gui_measure [NOTES] [--play N]
// It imports the benchmark file (NOTES notes over 16 sequences, 4,365 tempo changes), opens the
// arrangement and the mixer in the frame, and prints:
//   idle CPU with the transport stopped (process CPU time over wall time, 5 s),
//   horizontal scroll and zoom repaints (event handling, paint and flush of each step),
//   moving the first sequence one quarter and deleting a copy of it (bare, and as the Delete
//   key does it, a step of the history),
//   opening the event list of the first sequence (time, and resident memory it adds),
//   the matrix editor of the last sequence: a full repaint and a play-cursor strip's,
//   with --play: CPU while playing from the start.
// --quiet: what the program costs while stopped with the built-in synthesizer (run it with the
// PulseAudio test server of scripts/test-servers.sh): resident memory at start, then over 10 s
// with the song imported and the arrangement and mixer open, the whole process's CPU (from
// /proc/self/stat, every thread) and the interface thread's wake-ups (its context switches),
// and the delay from a preview note to its first sound on the null sink's monitor, while the
// stream runs and after idling.
// --export, --export-dialogs: the time of " Exporter en fichier MIDI " from the frame, with the
// file and format dialogs answered by a script, or the desktop's dialogs answered as they show.
// --output N opens output device N (-1 the built-in synthesizer, the default; a device that does
// not exist, e.g. 99, opens none, which leaves the views' own cost).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <pulse/simple.h>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_song_file.h"
#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "files/smf_import.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/main_frame.h"
#include "ui/mdi_client.h"
#include "ui/commands.h"
#include "ui/scripted_platform_services.h"
#include "shell/start_up.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/sequence_drag.h"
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


// Ticks of CPU time (user and system, every thread) the process used so far.
long ProcessTicks() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (f == nullptr) return 0;
  char text[1024] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return 0;
  long utime = 0, stime = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2) return 0;
  return utime + stime;
}

// Context switches of the calling thread so far (voluntary and not): its wake-ups.
long ThreadSwitches() {
  const std::string path = "/proc/self/task/" + std::to_string(gettid()) + "/status";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char line[256];
  long total = 0, value = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &value) == 1) total += value;
    if (std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &value) == 1) total += value;
  }
  std::fclose(f);
  return total;
}

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Records the default sink's monitor on a thread of its own, in 5 ms pieces, and finds when
// the sound first rises above a threshold after a given time (the clock of SteadyUs, each
// piece stamped when its read returned: the recording's own latency is the same for every
// note, so the figures compare).
class MonitorCapture {
public:
  bool Start() {
    pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.fragsize = kPiece * 4;
    int error = 0;
    capture = pa_simple_new(nullptr, "gui_measure", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor", &format,
                            nullptr, &buffer, &error);
    if (capture == nullptr) return false;
    reader = std::thread([this] { Run(); });
    return true;
  }
  ~MonitorCapture() {
    stop = true;
    if (reader.joinable()) reader.join();
    if (capture != nullptr) pa_simple_free(capture);
  }
  // Microseconds from fromUs to the first sample louder than the threshold, within waitMs;
  // -1 when none came.
  double OnsetAfter(int64_t fromUs, int waitMs) {
    const int64_t deadline = SteadyUs() + int64_t{waitMs} * 1000;
    while (SteadyUs() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard<std::mutex> lock(mutex);
      for (const Loud& loud : louds)
        if (loud.us >= fromUs) return static_cast<double>(loud.us - fromUs);
    }
    return -1;
  }

private:
  static constexpr int kPiece = 220;  // frames: 5 ms
  struct Loud {
    int64_t us;
  };
  void Run() {
    std::vector<int16_t> piece(2 * kPiece);
    int error = 0;
    while (!stop) {
      if (pa_simple_read(capture, piece.data(), piece.size() * sizeof(int16_t), &error) < 0) return;
      const int64_t readUs = SteadyUs();
      for (int f = 0; f < kPiece; ++f) {
        if (std::abs(static_cast<int>(piece[2 * f])) > 300 || std::abs(static_cast<int>(piece[2 * f + 1])) > 300) {
          const int64_t at = readUs - static_cast<int64_t>((kPiece - f) * 1e6 / 44100);
          std::lock_guard<std::mutex> lock(mutex);
          louds.push_back({at});
          break;
        }
      }
    }
  }
  pa_simple* capture = nullptr;
  std::thread reader;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<Loud> louds;
};

// Idle costs and the first note's delay with the built-in synthesizer; see the header.
int MeasureQuiet(MainFrame& frame, CSong& song, const std::string& path) {
  CMidiEngine& engine = TheEngine();
  if (engine.WaitForOutput() != 1) std::printf("the synthesizer cannot sound (no soundfont or audio server)\n");
  RunEventLoop(1000);
  std::printf("resident at start (synthesizer ready, frame shown): %.1f MB\n", ResidentMegabytes());
  if (!ImportMidiFile(song, path.c_str())) return 1;
  ArrangementWindow* arrangement = OpenArrangementWindow(frame.Client(), AppWindowContext());
  MixerWindow* mixer = OpenMixerWindow(frame.Client(), AppWindowContext());
  if (arrangement == nullptr || mixer == nullptr) return 1;
  arrangement->showMaximized();
  std::printf("resident with the song and its windows: %.1f MB\n", ResidentMegabytes());
  // A note, then its release and the synthesizer's silence (the stream may pause meanwhile).
  engine.PreviewNoteOn(0, 60);
  RunEventLoop(300);
  engine.PreviewNoteOff();
  RunEventLoop(5000);
  const long ticks = ProcessTicks();
  const long switches = ThreadSwitches();
  QElapsedTimer wall;
  wall.start();
  RunEventLoop(10000);
  const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  const double cpu = 100.0 * static_cast<double>(ProcessTicks() - ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  std::printf("idle, stopped, nothing sounding: %.2f %% of a core for the process, %.1f wake-ups a second of the "
              "interface thread (%.0f s)\n",
              cpu, static_cast<double>(ThreadSwitches() - switches) / seconds, seconds);

  MonitorCapture monitor;
  if (!monitor.Start()) {
    std::printf("no monitor to record: no note delays\n");
    return 0;
  }
  RunEventLoop(500);
  auto noteDelayMs = [&](int key) {
    const int64_t sent = SteadyUs();
    engine.PreviewNoteOn(0, key);
    const double onset = monitor.OnsetAfter(sent, 1000);
    RunEventLoop(200);
    engine.PreviewNoteOff();
    return onset < 0 ? -1.0 : onset / 1000.0;
  };
  std::vector<double> running, afterIdle;
  for (int i = 0; i < 5; ++i) {
    // A note while the stream runs (0.4 s after the last one), then one after 6 s of silence.
    RunEventLoop(400);
    running.push_back(noteDelayMs(64));
    RunEventLoop(6000);
    afterIdle.push_back(noteDelayMs(67));
  }
  const Summary r = Summarize(running), a = Summarize(afterIdle);
  std::printf("preview note to its sound on the monitor: while the stream runs median %.1f ms (worst %.1f), after "
              "idling median %.1f ms (worst %.1f), 5 notes each\n",
              r.median, r.worst, a.median, a.worst);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  long notes = 1000000;
  int outputDevice = -1;
  bool play = false;
  bool idleOnly = false;  // --idle-only: stop after the idle measurement (for a profiler)
  bool quiet = false;  // --quiet: idle costs and note delays with the built-in synthesizer
  bool exportOnly = false;  // --export: time " Exporter en fichier MIDI " after the idle measurement
  bool exportDialogs = false;  // --export-dialogs: the same through the desktop's dialogs
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--play") == 0) {
      play = true;
    } else if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else if (std::strcmp(argv[i], "--export") == 0) {
      exportOnly = true;
    } else if (std::strcmp(argv[i], "--export-dialogs") == 0) {
      exportDialogs = true;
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
  if (quiet) {
    MainFrame frame;
    frame.resize(1280, 1000);
    frame.show();
    const int code = MeasureQuiet(frame, song, path);
    ShutDownProgram();
    return code;
  }
  QElapsedTimer timer;
  timer.start();
  if (!ImportMidiFile(song, path.c_str())) return 1;
  std::printf("song: %ld notes, %ld events; import %.0f ms, resident %.0f MB\n", file.notes, file.events,
              static_cast<double>(timer.nsecsElapsed()) / 1e6, ResidentMegabytes());

  MainFrame frame;
  frame.resize(1280, 1000);
  frame.show();
  ArrangementWindow* arrangement = OpenArrangementWindow(frame.Client(), AppWindowContext());
  MixerWindow* mixer = OpenMixerWindow(frame.Client(), AppWindowContext());
  if (arrangement == nullptr || mixer == nullptr) return 1;
  arrangement->showMaximized();
  RunEventLoop(1000);

  std::printf("idle CPU, stopped, arrangement and mixer open: %.2f %% of a core (5 s)\n", LoopCpuPercent(5000));
  if (exportDialogs) {
    // The same with the desktop's dialogs, each answered as soon as it shows.
    QElapsedTimer since;
    since.start();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      std::printf("  %.1f ms: %s shown\n", static_cast<double>(since.nsecsElapsed()) / 1e6, modal->metaObject()->className());
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        files->selectFile(QStringLiteral("/tmp/quorla_gui_measure_export.mid"));
        QMetaObject::invokeMethod(files, "accept");
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->done(2);
      }
    });
    poll.start();
    frame.OnCommand(kCommandExportMidi);
    std::printf("export to MIDI from the frame with the desktop's dialogs: %.1f ms from the command\n",
                static_cast<double>(since.nsecsElapsed()) / 1e6);
  }
  if (exportOnly || exportDialogs) {
    // " Exporter en fichier MIDI " with the file and format dialogs answered at once.
    ScriptedPlatformServices scripted;
    const QString out = QStringLiteral("/tmp/quorla_gui_measure_export.mid");
    scripted.AnswerFile(out);
    scripted.AnswerModal([](QDialog&) { return 2; });
    timer.restart();
    frame.OnCommand(kCommandExportMidi);
    std::printf("export to MIDI from the frame: %.1f ms (%d beep)\n", static_cast<double>(timer.nsecsElapsed()) / 1e6,
                scripted.beeps);
    ShutDownProgram();
    return 0;
  }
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
  SequenceDrag drag;
  for (int i = 0; i < 20; ++i) {
    moves.push_back(StepMs([&] {
      drag.anchorX = 100;
      drag.MoveSelected(song, 100 + (i % 2 == 0 ? 1 : -1) * song.GetZoom(), first->track * song.GetTrackHeight() + 1 + song.GetScrollY());
      arrangement->EditorBox()->update();
    }));
  }
  const Summary move = Summarize(moves);
  std::printf("move a %ld-event sequence one quarter: median %.2f ms, worst %.2f ms (with its repaint)\n", events,
              move.median, move.worst);
  // Deleting a copy of it, bare and as the Delete key does it (one step of the history, which
  // keeps the events), 5 times each.
  std::vector<double> deletes, historyDeletes;
  for (int i = 0; i < 10; ++i) {
    CSequence* copy = song.DuplicateSequence(first);
    song.DeselectAll();
    copy->selected = 1;
    QApplication::processEvents();
    (i % 2 == 0 ? deletes : historyDeletes).push_back(StepMs([&] {
      if (i % 2 == 0) {
        song.DeleteSelected();
      } else {
        song.history.DeleteSelectedSequences(song);
      }
      arrangement->EditorBox()->update();
    }));
  }
  const Summary bare = Summarize(deletes), stepped = Summarize(historyDeletes);
  std::printf("delete a %ld-event sequence: median %.2f ms, worst %.2f ms (with its repaint)\n", events, bare.median,
              bare.worst);
  std::printf("delete a %ld-event sequence as the Delete key does (a step of the history): median %.2f ms, worst "
              "%.2f ms (with its repaint)\n",
              events, stepped.median, stepped.worst);

  song.DeselectAll();
  first->selected = 1;
  const double before = ResidentMegabytes();
  EventListWindow* list = nullptr;
  const double openMs = StepMs([&] { list = OpenEventList(frame.Client(), AppWindowContext()); });
  if (list == nullptr) return 1;
  std::printf("event list of %ld events: opens in %.1f ms, adds %.1f MB resident\n", events, openMs,
              ResidentMegabytes() - before);
  CloseMdiChild(list);
  QApplication::processEvents();

  // The matrix editor of the last sequence, maximized: what a full repaint and a play-cursor
  // step's strip cost with all its notes.
  song.DeselectAll();
  song.lists.sequenceTail->selected = 1;
  MatrixEditor* matrix = OpenMatrixEditor(frame.Client(), AppWindowContext());
  if (matrix == nullptr) return 1;
  matrix->showMaximized();
  RunEventLoop(300);
  MatrixBox* box = matrix->Box();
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
    if (engine.Play(RecordMode::kPlayOnly) != 1) return 1;
    std::printf("Play returned after %.0f ms\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
    RunEventLoop(1000);
    std::printf("CPU while playing to device %d: %.1f %% of a core (5 s)\n", outputDevice, LoopCpuPercent(5000));
    engine.Stop();
  }
  ShutDownProgram();
  return 0;
}
