// The matrix editor's velocity lane and note shades: a drag on a stalk sets one note's
// velocity or the selection's, what is set is drawn, kept for new notes, saved and exported;
// the arrow keys nudge the selection.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "model/events.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/note_drag.h"
#include "views/editors/note_shade.h"
#include "views/editors/value_tip.h"
#include "views/editors/velocity_lane.h"

namespace {
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}
void Drag(QWidget* target, QPoint from, QPoint to) {
  SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
  SendMouse(target, QEvent::MouseMove, to, Qt::LeftButton);
  SendMouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The velocities of the notes of a song's first sequence, in list order.
QList<int> Velocities(const CSong& song) {
  QList<int> velocities;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) {
      if (e->GetStatus() == kStatusNote) velocities << static_cast<const CObjectEventNote*>(e)->velocity;
    }
  }
  return velocities;
}
}  // namespace

class VelocityLaneTest : public QObject {
  Q_OBJECT
  std::unique_ptr<CMidiEngine> engine;
  std::unique_ptr<MatrixEditor> editor;
  CSequence* sequence = nullptr;
  CObjectEventNote* notes[3] = {};
  QTemporaryDir dir;

  VelocityLane* Lane() { return editor->Velocities(); }
  int X(const CObjectEventNote* note) { return editor->Box()->TickToX(note->tick); }

private slots:
  void initTestCase() {
    LoadShellResources(TheShellHandles());
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::make_unique<RecordingMidiPorts>(),
                                           std::make_unique<ManualTimerService>());
    engine->Init(&TheSong());
  }
  void cleanupTestCase() {
    TheSong().Clear();
    engine->Shutdown();
  }

  // Three quarter notes at C4, D4, E4; the last two selected.
  void init() {
    CSong& song = TheSong();
    song.Reset();
    song.SetNoteGrid(4);
    SequenceHeader header;
    header.track = 0;
    header.startTick = 0;
    header.endTick = 1920;
    header.selected = 1;
    sequence = song.AddSequence(header);
    for (int i = 0; i < 3; ++i) {
      notes[i] = song.AddNote(sequence);
      notes[i]->tick = i * 480;
      notes[i]->endTick = i * 480 + 480;
      notes[i]->note = 60 + 2 * i;
      notes[i]->velocity = 100;
      notes[i]->selected = i > 0;
    }
    auto view = std::make_unique<MatrixView>();
    view->sequence = sequence;
    view->offsetY = -(119 - 72) * 10;  // C4..E4 in sight
    editor = std::make_unique<MatrixEditor>(std::move(view), WindowContext{song, *engine, TheSettings(), TheShellHandles()});
    editor->resize(800, 500);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
  }
  void cleanup() {
    editor.reset();
    TheSong().Clear();
  }

  void velocityAndHeightConvertBothWays() {
    // A pixel holds about two velocities: a stalk's height reads back within one pixel's worth,
    // the ends exactly.
    const int perPixel = 127 / (Lane()->height() - 3) + 1;
    for (int velocity : {2, 63, 64, 100, 126}) {
      QVERIFY2(std::abs(Lane()->YToVelocity(Lane()->VelocityToY(velocity)) - velocity) <= perPixel,
               qPrintable(QString::number(velocity)));
    }
    QCOMPARE(Lane()->YToVelocity(Lane()->VelocityToY(1)), 1);
    QCOMPARE(Lane()->YToVelocity(Lane()->VelocityToY(127)), 127);
    QCOMPARE(Lane()->YToVelocity(Lane()->height() - 1), 1);
    QCOMPARE(Lane()->YToVelocity(-50), 127);
    QCOMPARE(Lane()->YToVelocity(Lane()->height() + 50), 1);
    QVERIFY(Lane()->VelocityToY(127) < Lane()->VelocityToY(1));
  }

  void dragSetsOneNoteOrTheSelection() {
    // An unselected note: only it; to the top and then to the bottom of the lane.
    Drag(Lane(), {X(notes[0]) + 2, Lane()->height() / 2}, {X(notes[0]) + 40, -30});
    QCOMPARE(Velocities(TheSong()), (QList<int>{127, 100, 100}));
    Drag(Lane(), {X(notes[0]) - 2, 0}, {X(notes[0]), Lane()->height() + 30});
    QCOMPARE(Velocities(TheSong()), (QList<int>{1, 100, 100}));
    QCOMPARE(TheSong().GetModified(), 1);
    // A selected note: every selected one.
    const int v = Lane()->YToVelocity(Lane()->VelocityToY(64));
    Drag(Lane(), {X(notes[2]), 0}, {X(notes[2]), Lane()->VelocityToY(64)});
    QCOMPARE(Velocities(TheSong()), (QList<int>{1, v, v}));
    QCOMPARE(TheValueTip().Text(), QString::number(v));  // the value beside the pointer
    // Away from every stalk: nothing.
    Drag(Lane(), {(X(notes[0]) + X(notes[1])) / 2, 0}, {(X(notes[0]) + X(notes[1])) / 2, 0});
    QCOMPARE(Velocities(TheSong()), (QList<int>{1, v, v}));

    // The lane draws each stalk to its height, the grid each note in its shade.
    const QImage lane = Lane()->grab().toImage();
    const int bottom = Lane()->height() - 1;
    QCOMPARE(lane.pixelColor(X(notes[0]), bottom), NoteShade(1, false));
    QCOMPARE(lane.pixelColor(X(notes[0]), bottom - 8), QColor(Qt::white));
    QCOMPARE(lane.pixelColor(X(notes[1]), Lane()->VelocityToY(v) + 3), QColor(Qt::black));
    QCOMPARE(lane.pixelColor(X(notes[1]), Lane()->VelocityToY(v) - 4), QColor(Qt::white));
    const QImage grid = editor->Box()->grab().toImage();
    const int y = editor->View().offsetY + (119 - 60) * 10 + 5;
    QCOMPARE(grid.pixelColor(X(notes[0]) + 20, y), NoteShade(1, false));
    QCOMPARE(grid.pixelColor(X(notes[1]) + 20, y - 20), QColor(Qt::black));
    QCOMPARE(NoteShade(100, false), QColor(128, 128, 128));  // a new note's grey is the plain one
    QVERIFY(NoteShade(127, false).red() < NoteShade(1, false).red());
    QVERIFY(NoteShade(127, false) != QColor(Qt::black));

    // A note drawn now takes the last velocity set.
    QCOMPARE(NoteDrag::CreateNoteAt(TheSong(), &editor->View(), X(notes[0]) + 10, y - 60), 1);
    QCOMPARE(Velocities(TheSong()), (QList<int>{1, v, v, v}));

    // Saved and read back; exported and imported.
    const QByteArray song = QFile::encodeName(dir.filePath(QStringLiteral("v.qrl")));
    const QByteArray midi = QFile::encodeName(dir.filePath(QStringLiteral("v.mid")));
    QVERIFY(Save(TheSong(), song.constData()));
    QVERIFY(ExportMidiFile(TheSong(), midi.constData(), kExportFormat1));
    auto loaded = std::make_unique<CSong>();
    QVERIFY(Load(*loaded, song.constData()));
    QCOMPARE(Velocities(*loaded), (QList<int>{1, v, v, v}));
    auto imported = std::make_unique<CSong>();
    QVERIFY(ImportMidiFile(*imported, midi.constData()));
    QList<int> sorted = Velocities(*imported);
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, (QList<int>{1, v, v, v}));
  }

  void arrowKeysNudgeTheSelection() {
    QWidget* box = editor->Box();
    box->setFocus();
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int tick, pitch;  // of notes[1] after the key
    } keys[] = {
        {Qt::Key_Right, Qt::NoModifier, 600, 62}, {Qt::Key_Left, Qt::NoModifier, 480, 62},
        {Qt::Key_Up, Qt::NoModifier, 480, 63},    {Qt::Key_Up, Qt::ShiftModifier, 480, 75},
        {Qt::Key_Down, Qt::ShiftModifier, 480, 63}, {Qt::Key_Down, Qt::NoModifier, 480, 62},
    };
    for (const auto& k : keys) {
      QTest::keyClick(box, k.key, k.modifiers);
      QCOMPARE(notes[1]->tick, k.tick);
      QCOMPARE(notes[1]->note, k.pitch);
      QCOMPARE(notes[2]->tick - notes[1]->tick, 480);  // the selection moves as one
      QCOMPARE(notes[2]->note - notes[1]->note, 2);
    }
    QCOMPARE(notes[0]->tick, 0);
    QCOMPARE(notes[0]->note, 60);
  }

  // A whole lane drag is one step, and so is one arrow key; undo brings back what was there.
  void velocityDragsAndNudgesAreOneUndoStepEach() {
    CSong& song = TheSong();
    auto starts = [&] {
      QList<int> ticks;
      for (const CObjectEvent* e = sequence->firstEvent; e; e = e->next)
        if (e->GetStatus() == kStatusNote) ticks << e->tick;
      return ticks;
    };
    const QList<int> velocities = Velocities(song);
    const QList<int> ticks = starts();
    const int x = X(notes[0]);
    SendMouse(Lane(), QEvent::MouseButtonPress, {x, Lane()->height() / 2}, Qt::LeftButton);
    for (int y = Lane()->height() / 2; y >= 0; y -= 5) SendMouse(Lane(), QEvent::MouseMove, {x, y}, Qt::LeftButton);
    SendMouse(Lane(), QEvent::MouseButtonRelease, {x, 0}, Qt::NoButton);
    QVERIFY(Velocities(song) != velocities);
    editor->Box()->setFocus();
    QTest::keyClick(editor->Box(), Qt::Key_Right);
    QVERIFY(starts() != ticks);
    QCOMPARE(song.history.Undo(song), 1);
    QCOMPARE(starts(), ticks);
    QVERIFY(Velocities(song) != velocities);
    QCOMPARE(song.history.Undo(song), 1);
    QCOMPARE(Velocities(song), velocities);
    QCOMPARE(song.history.CanUndo(), 0);
  }
};

QTEST_MAIN(VelocityLaneTest)
#include "velocity_lane_test.moc"
