// What the accessible tree costs on a large song, in the real program's windows (run it under
// Xvfb or offscreen):  QT_QPA_PLATFORM=offscreen build/bench/accessibility_measure [NOTES]
// It imports the benchmark file (NOTES notes over 16 sequences), opens the arrangement maximized
// and the matrix editor of the last sequence, and walks each view's tree as a screen reader does
// (every object's role, name, state and place, children by index), printing:
//   the arrangement window's walk: objects, the first walk and the median and worst of 20,
//     each in one turn of the event loop, and one with a turn between every two questions
//     (each question its own turn, as over the accessibility bus);
//   the same for the matrix editor's grid, with how many of the sequence's notes got an object.
// The limit the views keep: walking the arrangement's visible items takes at most 50 ms.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_song_file.h"
#include "engine/midi_engine.h"
#include "files/smf_import.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/main_frame.h"
#include "ui/mdi_client.h"
#include "views/accessibility/accessibility_factory.h"
#include "views/accessibility/arrangement_accessible.h"
#include "views/accessibility/matrix_accessible.h"
#include "views/arrangement/arrangement_window.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"

namespace {

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Reads what a reader reads of every object under node; turns the event loop between objects
// when asked. Answers the number of objects.
long Walk(QAccessibleInterface* node, bool turnBetween, long& checksum) {
  if (node == nullptr) return 0;
  if (turnBetween) QApplication::processEvents();
  checksum += node->text(QAccessible::Name).size() + int(node->role()) + node->rect().x() +
              static_cast<long>(node->state().selected);
  long objects = 1;
  const int count = node->childCount();
  for (int i = 0; i < count; ++i) objects += Walk(node->child(i), turnBetween, checksum);
  return objects;
}

struct Figures {
  long objects = 0;
  double first = 0, median = 0, worst = 0, turned = 0;
};

Figures Measure(QWidget* widget) {
  Figures figures;
  long checksum = 0;
  QElapsedTimer timer;
  QApplication::processEvents();
  timer.start();
  figures.objects = Walk(QAccessible::queryAccessibleInterface(widget), false, checksum);
  figures.first = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::vector<double> walks;
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();  // a new turn: the lists are gathered again
    timer.restart();
    Walk(QAccessible::queryAccessibleInterface(widget), false, checksum);
    walks.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(walks.begin(), walks.end());
  figures.median = walks[walks.size() / 2];
  figures.worst = walks.back();
  timer.restart();
  Walk(QAccessible::queryAccessibleInterface(widget), true, checksum);
  figures.turned = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  if (checksum == 42) std::printf(" ");  // keeps the reads
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const long notes = argc > 1 ? std::atol(argv[1]) : 1000000;
  setenv("XDG_CONFIG_HOME", "/tmp/quorla_accessibility_measure_config", 0);
  QApplication app(argc, argv);
  InstallAccessibleViews();
  const std::string path = "/tmp/quorla_accessibility_measure_" + std::to_string(notes) + ".mid";
  const BenchSongFile file = WriteBenchSongFile(path, notes, 4365);
  if (file.bytes == 0) return 1;

  SetDefaultSettings(TheSettings());
  TheSettings().outputDevice = 99;  // no output: only the views' cost
  TheSong().Reset();
  TheEngine().Init(&TheSong());
  CSong& song = TheSong();
  if (!ImportMidiFile(song, path.c_str())) return 1;
  long sequences = 0;
  for (const CSequence* s = song.lists.sequenceHead; s != nullptr; s = s->next) ++sequences;
  std::printf("song: %ld notes in %ld sequences\n", file.notes, sequences);

  MainFrame frame;
  frame.resize(1280, 1000);
  frame.show();
  ArrangementWindow* arrangement = OpenArrangementWindow(frame.Client(), AppWindowContext());
  if (arrangement == nullptr) return 1;
  arrangement->showMaximized();
  RunEventLoop(500);
  const Figures a = Measure(arrangement);
  std::printf("arrangement window: %ld objects, %zu sequences listed; first walk %.2f ms, then median %.2f ms, "
              "worst %.2f ms (20 walks); a turn between questions %.2f ms\n",
              a.objects, VisibleSequences(arrangement->EditorBox()).size(), a.first, a.median, a.worst, a.turned);

  song.DeselectAll();
  song.lists.sequenceTail->selected = 1;
  MatrixEditor* matrix = OpenMatrixEditor(frame.Client(), AppWindowContext());
  if (matrix == nullptr) return 1;
  matrix->showMaximized();
  RunEventLoop(300);
  long sequenceNotes = 0;
  for (const CObjectEvent* e = song.lists.sequenceTail->firstEvent; e != nullptr; e = e->next) sequenceNotes += e->GetStatus() == 0x90;
  const Figures m = Measure(matrix->Box());
  std::printf("matrix grid of a %ld-note sequence: %ld objects, %zu notes listed; first walk %.2f ms, then median "
              "%.2f ms, worst %.2f ms (20 walks); a turn between questions %.2f ms\n",
              sequenceNotes, m.objects, VisibleNotes(matrix->Box()).size(), m.first, m.median, m.worst, m.turned);
  const bool within = a.worst <= 50.0;
  std::printf("arrangement walk within 50 ms: %s\n", within ? "yes" : "NO");
  CloseMdiChild(matrix);
  QApplication::processEvents();
  return within ? 0 : 1;
}
