// The matrix editor window: opening one editor per sequence in a multiple-document client, the
// numbers stored in the sequences while editors open and close, closing on sequence deletion,
// where the children lie, scrolling and zoom, the grid-division list, the refresh request, and
// the keyboard column sounding keys on the sequence's channel.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <cstring>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/events.h"
#include "model/settings.h"
#include "model/song.h"
#include "model/song_observer.h"
#include "resources/piano_keyboard_picture.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/main_frame.h"
#include "ui/mdi_client.h"
#include "ui/scripted_platform_services.h"
#include "ui/shell_handles.h"
#include "views/arrangement/position_bar_ex.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/matrix_geometry.h"
#include "views/editors/note_drag.h"

namespace {

// Closes a deleted sequence's editor the way the frame does.
class ClosingObserver final : public SongObserver {
public:
  // Must be set before the observer is given to the song, since each editor lookup goes through
  // it.
  QMdiArea* client = nullptr;
  void UpdateMenuState() override {}
  // Window ids change as other editors close, so the id is looked up at the moment of the call. An
  // id with no matching child is ignored.
  void CloseEditorWindow(int windowId) override {
    if (QMdiSubWindow* child = FindMdiChild(client, windowId)) CloseMdiChild(child);
  }
};

// Selected by default, because Open() takes its sequence from the selection. The name is copied as
// raw bytes, at most one fewer than the array holds.
CSequence* AddSequence(int track, int start, int end, const char* name, int selected = 1) {
  SequenceHeader header;
  header.track = track;
  header.startTick = start;
  header.endTick = end;
  header.selected = selected;
  std::strncpy(header.name, name, sizeof header.name - 1);
  return TheSong().AddSequence(header);
}

// Finds the button by its child id and clicks it through Qt's event path, so the editor's own
// connections run. A failed QVERIFY leaves this helper but not the test that called it.
void ClickButton(MatrixEditor* editor, int id) {
  auto* button = qobject_cast<QPushButton*>(editor->Child(id));
  QVERIFY(button != nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// One frame, client, engine and observer serve every test here, while init() and cleanup() give
// each test an empty song and no open editors. Tests of window ids and closing go through Open(),
// and tests of layout, scrolling and painting mostly use a free-standing editor from MakeEditor().
class MatrixEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QMainWindow> frame;
  // Owned by the frame through Qt's parent link, so it is gone after frame.reset().
  MdiClient* client = nullptr;
  ClosingObserver observer;
  // A borrowed pointer: the engine owns the ports, so this one may be used only while the engine
  // lives. It is kept to read back the MIDI messages sent.
  RecordingMidiPorts* ports = nullptr;
  std::unique_ptr<CMidiEngine> engine;

  // Uses this class's engine and not TheEngine(), so that the play position the tests store and
  // the messages they read belong to the editor under test.
  MatrixEditor* Open() { return OpenMatrixEditor(client, WindowContext{TheSong(), *engine, TheSettings(), TheShellHandles()}); }
  // Opens the editor of one sequence: it alone is selected.
  MatrixEditor* OpenFor(CSequence* sequence) {
    // Opening picks the first selected sequence, so one left selected earlier in the song would
    // win over the wanted one.
    TheSong().DeselectAll();
    sequence->selected = 1;
    return Open();
  }
  // A free-standing editor of a given client size.
  std::unique_ptr<MatrixEditor> MakeEditor(CSequence* sequence, QSize size) {
    // The editor takes over the record, and tests reach it afterwards through View(). The origin
    // puts the sequence's start at the left edge at 100 pixels per quarter: a start at tick 1920
    // with 480 ticks per quarter gives -400. This editor is in no MDI client and so gets no child
    // id.
    auto record = std::make_unique<MatrixView>();
    record->sequence = sequence;
    record->offsetX = -(sequence->startTick * 100 / TheSong().GetTicksPerQuarter());
    auto editor = std::make_unique<MatrixEditor>(std::move(record), WindowContext{TheSong(), *engine, TheSettings(), TheShellHandles()});
    editor->resize(size);
    editor->show();
    return editor;
  }

private slots:
  void initTestCase() {
    LoadShellResources(TheShellHandles());
    ports = new RecordingMidiPorts();
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::unique_ptr<MidiPortFactory>(ports),
                                           std::make_unique<ManualTimerService>());
    TheSong().Reset();
    engine->Init(&TheSong());
    frame = std::make_unique<QMainWindow>();
    client = new MdiClient(frame.get());
    frame->setCentralWidget(client);
    frame->resize(1000, 700);
    // The order matters: the observer needs its client before the song can call it.
    observer.client = client;
    TheSong().SetObserver(&observer);
    frame->show();
    // The tests of the active window and of keyboard focus need a frame that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  }

  // Editors close first, while the song and engine they refer to still exist. The observer is
  // detached before the song is cleared and the frame deleted, because it holds a pointer to the
  // frame's client.
  void cleanupTestCase() {
    client->closeAllSubWindows();
    TheSong().SetObserver(nullptr);
    TheSong().Clear();
    engine->Shutdown();
    frame.reset();
  }

  void init() {
    TheSong().Reset();
    // Both values outlive a test: one test turns maximising on, and another moves the play
    // position to tick 3840.
    TheSong().SetChildrenMaximized(0);
    engine->positionTick.store(0);
  }

  void cleanup() {
    // Editors go before the song is cleared, because their views hold pointers to its sequences.
    for (QMdiSubWindow* child : MdiChildren(client)) CloseMdiChild(child);
    TheSong().Clear();
  }

  void withoutASelectedSequenceNothingOpens() {
    AddSequence(0, 0, 1920, "Seule", 0);
    // Must exist before Open(), so that the message box is recorded here.
    ScriptedPlatformServices platform;
    QCOMPARE(Open(), nullptr);
    QCOMPARE(MdiChildren(client).size(), 0);
    QCOMPARE(platform.messages.size(), size_t{1});
    QCOMPARE(platform.messages[0].text, QString::fromUtf8(" Séléctionner une séquence avant d'ouvrir la   \n fenêtre éditeur . "));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Quorla 1.0"));
    QCOMPARE(platform.messages[0].icon, MessageIcon::Information);
  }

  void opensOnceForTheFirstSelectedSequence() {
    AddSequence(0, 0, 1920, "Pas choisie", 0);
    // The name is stored in a single-byte encoding, where 0xE9 is é. The title check below shows
    // that it is converted for display and not read as UTF-8.
    CSequence* chosen = AddSequence(3, 1920, 7680, "M\xe9lodie");
    AddSequence(4, 0, 1920, "Aussi choisie");
    MatrixEditor* editor = Open();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->windowTitle(), QString::fromUtf8("Editeur: Mélodie"));
    QCOMPARE(editor->View().sequence, chosen);
    QCOMPARE(editor->View().pixelsPerQuarter, 100);
    // The first visible row is 40 rows of 10 pixels below pitch 119, which is pitch 79.
    QCOMPARE(editor->View().offsetY, -400);
    QCOMPARE(editor->View().offsetX, -400);  // the sequence's start at the left edge
    QCOMPARE(chosen->matrixWindowId, MdiChildId(editor));
    QCOMPARE(chosen->matrixWindowId, kFirstMdiChildId);
    // A second time: the same window, made active.
    auto* other = new QWidget;
    // Adding another window takes the activation away from the editor, so the second Open() has to
    // give it back. The count of two then proves that no second editor was made.
    AddMdiChild(client, other);
    QVERIFY(client->activeSubWindow()->widget() == other);
    QCOMPARE(Open(), editor);
    QCOMPARE(MdiChildren(client).size(), 2);
    QVERIFY(client->activeSubWindow()->widget() == editor);
    QVERIFY(editor->Box()->hasFocus());
  }

  // Child ids run without gaps from 10000, so closing one window shifts the later ones down. The
  // ids stored in the sequences must shift with them, or a sequence would point at another one's
  // window.
  void closingRenumbersTheOtherEditors() {
    CSequence* first = AddSequence(0, 0, 1920, "Un", 0);
    CSequence* second = AddSequence(1, 0, 1920, "Deux", 0);
    CSequence* third = AddSequence(2, 0, 1920, "Trois", 0);
    MatrixEditor* editorOne = OpenFor(first);
    MatrixEditor* editorTwo = OpenFor(second);
    MatrixEditor* editorThree = OpenFor(third);
    QCOMPARE(first->matrixWindowId, 10000);
    QCOMPARE(second->matrixWindowId, 10001);
    QCOMPARE(third->matrixWindowId, 10002);
    // A QPointer turns null when its object is destroyed, so the check after closing proves that
    // the editor is deleted at once and not at a later turn of the event loop.
    QPointer<MatrixEditor> closed = editorOne;
    QCOMPARE(CloseMdiChild(editorOne), 1);
    QVERIFY(closed.isNull());
    QCOMPARE(first->matrixWindowId, 0);
    QCOMPARE(second->matrixWindowId, 10000);
    QCOMPARE(third->matrixWindowId, 10001);
    QCOMPARE(MdiChildId(editorTwo), 10000);
    // Finding the same editor again depends on the renumbered id: third was opened as 10002, but
    // its window now answers to 10001.
    QCOMPARE(OpenFor(third), editorThree);
    QVERIFY(client->activeSubWindow()->widget() == editorThree);
    QCOMPARE(OpenFor(second), editorTwo);
    QVERIFY(client->activeSubWindow()->widget() == editorTwo);
    // Opened again, the first one comes after them.
    MatrixEditor* reopened = OpenFor(first);
    QVERIFY(reopened != editorTwo && reopened != editorThree);
    // Two windows remain, 10000 and 10001, so the new one takes the next number and not the closed
    // window's old one.
    QCOMPARE(first->matrixWindowId, 10002);
  }

  void deletingASequenceClosesItsEditor() {
    CSequence* first = AddSequence(0, 0, 1920, "Un", 0);
    CSequence* second = AddSequence(1, 0, 1920, "Deux", 0);
    QPointer<MatrixEditor> doomed = OpenFor(first);
    MatrixEditor* kept = OpenFor(second);
    // The test never closes the window itself: the song reports the deletion to the observer,
    // which closes the editor by its id.
    TheSong().DeleteSequence(first, 1);
    QVERIFY(doomed.isNull());
    QCOMPARE(MdiChildren(client).size(), 1);
    QCOMPARE(second->matrixWindowId, 10000);
    QCOMPARE(OpenFor(second), kept);
  }

  void theFrameCommandOpensAndTheFrameClosesTheEditor() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    {
      ScriptedPlatformServices platform;
      // The inner block destroys this frame before the shared observer is put back.
      MainFrame mainFrame;  // installs itself as the song's observer
      mainFrame.OnCommand(kCommandOpenMatrix);
      QPointer<MatrixEditor> editor = mainFrame.findChild<MatrixEditor*>();
      QVERIFY(!editor.isNull());
      QCOMPARE(editor->View().sequence, sequence);
      QCOMPARE(sequence->matrixWindowId, kFirstMdiChildId);
      QCOMPARE(MdiChildId(editor), kFirstMdiChildId);
      TheSong().DeleteSequence(sequence, 1);
      QVERIFY(editor.isNull());
      QCOMPARE(platform.messages.size(), size_t{0});
    }
    // MainFrame replaced the observer, and later tests rely on this one to close the editors of
    // deleted sequences.
    TheSong().SetObserver(&observer);
  }

  void closingDuringADragForgetsTheDraggedNote() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    CObjectEventNote* note = TheSong().AddNote(sequence);
    note->note = 119;
    note->endTick = 480;
    MatrixEditor* editor = Open();
    // With both origins at 0, the point (30, 5) is tick (30 - 10) * 480 / 100 = 96 in the row of
    // pitch 119. That is the body of the note, well before its tail, so the press starts a move
    // and not a resize.
    editor->View().offsetX = 0;
    editor->View().offsetY = 0;
    QTest::mousePress(editor->Box(), Qt::LeftButton, {}, QPoint(30, 5));
    QCOMPARE(TheMatrixDragState().note, note);
    QCOMPARE(TheMatrixDragState().moving, 1);
    // The drag state is shared and outlives the editor. If it kept its pointer, it would refer to
    // a note deleted along with the sequence.
    TheSong().DeleteSequence(sequence, 1);
    QCOMPARE(MdiChildren(client).size(), 0);
    QCOMPARE(TheMatrixDragState().note, nullptr);
    QCOMPARE(TheMatrixDragState().moving, 0);
  }

  void closingAMaximisedEditorKeepsChildrenMaximized() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    TheSong().SetChildrenMaximized(1);
    MatrixEditor* editor = Open();
    QVERIFY(editor != nullptr);
    QVERIFY(qobject_cast<QMdiSubWindow*>(editor->parentWidget())->isMaximized());
    CloseMdiChild(editor);
    // Closing the window must not be taken for the user restoring it, or the next editor would
    // open at normal size.
    QCOMPARE(TheSong().GetChildrenMaximized(), 1);
    QCOMPARE(sequence->matrixWindowId, 0);
  }

  void childrenLieAtTheirRectangles_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("expected");
    // Client area 800 x 500; the keyboard, the grid and the velocity lane are the client areas
    // inside their borders; the lane's 60 pixels come from the bottom of the grid's height.
    QTest::newRow("keyboard 150") << int(kMatrixChildKeyboard) << QRect(51, 36, 63, 387);
    // The outer frame runs from x 115 to the vertical bar at 784, which is 669 pixels, and loses
    // one pixel of border on each side. In height it runs from 35 to 424, so 389 less 2 is 387.
    QTest::newRow("matrix box 151") << int(kMatrixChildBox) << QRect(116, 36, 667, 387);
    // With its border the lane is 60 pixels high, from y 424 to the horizontal bar at 484.
    QTest::newRow("velocity lane 154") << int(kMatrixChildVelocityLane) << QRect(116, 425, 667, 58);
    QTest::newRow("position bar 152") << int(kMatrixChildPositionBar) << QRect(115, 0, 669, 35);
    // The two zoom buttons and the corner under the vertical bar take 16 pixels each: 800 - 48 =
    // 752.
    QTest::newRow("horizontal bar 200") << int(kMatrixChildHorizontalBar) << QRect(0, 484, 752, 16);
    QTest::newRow("zoom - 202") << int(kMatrixChildZoomOut) << QRect(752, 484, 16, 16);
    QTest::newRow("zoom + 201") << int(kMatrixChildZoomIn) << QRect(768, 484, 16, 16);
    QTest::newRow("vertical bar 210") << int(kMatrixChildVerticalBar) << QRect(784, 0, 16, 484);
  }

  void childrenLieAtTheirRectangles() {
    QFETCH(int, id);
    QFETCH(QRect, expected);
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    auto editor = MakeEditor(sequence, QSize(800, 500));
    QWidget* child = editor->Child(id);
    QVERIFY(child != nullptr);
    QCOMPARE(child->geometry(), expected);
    QCOMPARE(editor->GridList()->geometry().topLeft(), QPoint(60, 5));
    QCOMPARE(editor->GridList()->width(), 50);
  }

  void zoomStaysBetweenTenAndTwoHundred_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("zooms");
    // The second click tries to pass the limit and must change neither the zoom nor the origin.
    QTest::newRow("+ from 190") << 190 << int(kMatrixChildZoomIn) << QList<int>{200, 200};
    QTest::newRow("- from 20") << 20 << int(kMatrixChildZoomOut) << QList<int>{10, 10};
    QTest::newRow("- from 100") << 100 << int(kMatrixChildZoomOut) << QList<int>{90, 80};
  }

  void zoomStaysBetweenTenAndTwoHundred() {
    QFETCH(int, start);
    QFETCH(int, button);
    QFETCH(QList<int>, zooms);
    // Long enough to overflow the grid even at zoom 10, where 400 quarters still take 4000 pixels.
    // A sequence that fitted would have its origin reset to its start, hiding the scaling under
    // test.
    CSequence* sequence = AddSequence(0, 0, 480 * 400, "Longue");
    auto editor = MakeEditor(sequence, QSize(800, 500));
    editor->View().pixelsPerQuarter = start;
    editor->View().offsetX = -1000;
    int offset = -1000;
    int zoom = start;
    for (const int expected : zooms) {
      ClickButton(editor.get(), button);
      QCOMPARE(editor->View().pixelsPerQuarter, expected);
      // The origin scales with the zoom so that the tick at the left edge stays there. Multiplying
      // comes first and the division drops the fraction: from 190 to 200, 200 * -1000 / 190 gives
      // -1052. Each step starts from the already rounded value, as the editor does.
      offset = expected * offset / zoom;
      zoom = expected;
      QCOMPARE(editor->View().offsetX, offset);
      // The bar counts from the sequence's start. Here that is tick 0, so its value is simply the
      // negated origin.
      QCOMPARE(editor->HorizontalBar()->value(), -offset);
    }
  }

  void aShortSequenceStartsAtTheLeftEdge() {
    // A quarter note at zoom 100: 100 + 400 + 10 pixels of content in an 867-pixel grid.
    CSequence* sequence = AddSequence(0, 1920, 2400, "Courte");
    auto editor = MakeEditor(sequence, QSize(1000, 500));
    // An arbitrary wrong origin, which Refresh() must replace because the content fits and there
    // is nothing to scroll.
    editor->View().offsetX = -123;
    editor->Refresh();
    QVERIFY(!editor->HorizontalBar()->isEnabled());
    QCOMPARE(editor->View().offsetX, -400);
    ClickButton(editor.get(), kMatrixChildZoomOut);
    // The start is four quarters in, so the origin is -4 times the zoom: -360 at 90 and -440 at
    // 110.
    QCOMPARE(editor->View().offsetX, -360);
    QVERIFY(!editor->HorizontalBar()->isEnabled());
    ClickButton(editor.get(), kMatrixChildZoomIn);
    ClickButton(editor.get(), kMatrixChildZoomIn);
    QCOMPARE(editor->View().pixelsPerQuarter, 110);
    QCOMPARE(editor->View().offsetX, -440);
    // The grid paints tick 1920 (the sequence's start, a bar line) at x 10.
    const QImage grid = editor->Box()->grab().toImage();
    QCOMPARE(QColor(grid.pixel(10, 3)), QColor(Qt::black));
  }

  void scrollingMovesTheOrigins() {
    CSequence* sequence = AddSequence(0, 1920, 1920 * 20, "Longue");
    auto editor = MakeEditor(sequence, QSize(800, 500));
    QScrollBar* horizontal = editor->HorizontalBar();
    QScrollBar* vertical = editor->VerticalBar();
    QVERIFY(horizontal->isEnabled());
    // 19 bars at 100: 7600 + 400 + 10 pixels; the grid is 667 wide.
    QCOMPARE(horizontal->maximum() + horizontal->pageStep(), 8010);
    QCOMPARE(horizontal->pageStep(), 667);
    // All 128 rows: 80 pixels of pitches 127..120 above the top band at offsetY.
    QCOMPARE(vertical->value(), 480);
    QCOMPARE(vertical->maximum() + vertical->pageStep(), 1280);
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(editor->View().offsetX, -400 - 40);
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(editor->View().offsetX, -400 - 40 - 667);
    // From -1107 one page back gives -440. The second would pass the sequence's start and stops at
    // -400.
    editor->Scroll(Qt::Horizontal, MatrixEditor::ScrollCode::PageBack);
    editor->Scroll(Qt::Horizontal, MatrixEditor::ScrollCode::PageBack);
    QCOMPARE(editor->View().offsetX, -400);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One vertical step is two rows, 20 pixels, so a step down and two back end at -380.
    QCOMPARE(editor->View().offsetY, -420);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(editor->View().offsetY, -380);
    // A grid taller than the content shows all of it from the top, pitch 127.
    editor->resize(800, 1400);
    // The grid is now 1287 pixels high (1400 less 16, 35, 60 and 2 of border), more than the 1280
    // of all the rows.
    QCOMPARE(editor->View().offsetY, 80);
    QVERIFY(!vertical->isEnabled());
    QCOMPARE(editor->Keyboard()->KeyAt(QPoint(20, 0)), 127);
  }

  // Scrolled to either end of the bar, the top row is pitch 127 and the bottom row pitch 0;
  // the keyboard, the grid and the notes drawn there agree on the row.
  void everyPitchScrollsIntoView() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    CObjectEventNote* high = TheSong().AddNote(sequence);
    high->note = 127;
    high->endTick = 480;
    auto editor = MakeEditor(sequence, QSize(800, 500));
    QScrollBar* vertical = editor->VerticalBar();
    PianoKeyboard* keyboard = editor->Keyboard();
    const int bottom = editor->Box()->height() - 1;
    // Setting the position and then triggering SliderMove takes the same signal path as a user
    // dragging the handle.
    vertical->setSliderPosition(vertical->minimum());
    vertical->triggerAction(QAbstractSlider::SliderMove);
    QCOMPARE(editor->View().offsetY, 80);
    // The two points test both halves of the keyboard, the black-key zone and the white keys
    // beyond it, which find their key in different ways.
    for (const QPoint at : {QPoint(20, 0), QPoint(50, 0)}) QCOMPARE(keyboard->KeyAt(at), 127);
    QCOMPARE(keyboard->KeyAt(QPoint(20, 79)), 120);
    QCOMPARE(keyboard->KeyAt(QPoint(20, 80)), 119);
    QCOMPARE(MatrixGeometry(TheSong(), &editor->View()).YToNote(5), 127);
    QCOMPARE(MatrixGeometry(TheSong(), &editor->View()).YToNote(79), 120);
    editor->View().pixelsPerQuarter = 40;
    editor->View().offsetX = 0;
    // Pitch 127 fills y 0 to 9 here, and x 12 is just inside a note starting at x 10. Grey is the
    // colour of an unselected note.
    QCOMPARE(QColor(editor->Box()->grab().toImage().pixel(12, 5)), QColor(128, 128, 128));
    vertical->setSliderPosition(vertical->maximum());
    vertical->triggerAction(QAbstractSlider::SliderMove);
    // The bar's maximum is 1280 - 387 = 893, which makes offsetY -813. The last pixel row, 386, is
    // then 1199 pixels below the top of pitch 119, in row 119, which is pitch 0.
    QCOMPARE(keyboard->KeyAt(QPoint(20, bottom)), 0);
    QCOMPARE(keyboard->KeyAt(QPoint(60, bottom)), 0);
    QCOMPARE(MatrixGeometry(TheSong(), &editor->View()).YToNote(bottom), 0);
  }

  void thePlayCursorPagesTheEditorRight() {
    CSequence* sequence = AddSequence(0, 0, 1920 * 20, "Longue");
    auto editor = MakeEditor(sequence, QSize(800, 500));
    engine->positionTick.store(480 * 8);  // x 810, past the 667-pixel grid
    // Playing is on just for this one step, because the engine is shared. The position must also
    // lie inside the sequence, since paging stops beyond its end.
    engine->playing.store(1);
    editor->Box()->TimerTick();
    engine->playing.store(0);
    // One page is the width of the grid.
    QCOMPARE(editor->View().offsetX, -667);
    QCOMPARE(editor->HorizontalBar()->value(), 667);
  }

  void theGridListSetsTheNoteGrid() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    // Set before the editor is made, so that the list has to take its first selection from the
    // song.
    TheSong().SetNoteGrid(3);
    auto editor = MakeEditor(sequence, QSize(800, 500));
    QComboBox* list = editor->GridList();
    QCOMPARE(list->count(), 21);  // the straight values, then their triplets and dotted values
    QCOMPARE(list->itemText(0), QStringLiteral(" 1"));
    QCOMPARE(list->itemText(6), QStringLiteral(" 64"));
    QCOMPARE(list->currentIndex(), 3);
    list->setCurrentIndex(5);
    QCOMPARE(TheSong().GetNoteGrid(), 5);
    // The new grid steps the next note created: 32nds of 60 ticks, x 57 is tick 564 at zoom 40.
    editor->View().pixelsPerQuarter = 40;
    editor->View().offsetX = 0;
    editor->View().offsetY = 0;
    QVERIFY(NoteDrag::CreateNoteAt(TheSong(), &editor->View(), 57, 5));
    // 564 is rounded down to a multiple of 60, 9 * 60 = 540. A grid of sixteenths would have given
    // 480, so the list's choice really reached the note.
    QCOMPARE(static_cast<CObjectEventNote*>(sequence->firstEvent)->tick, 540);
  }

  void theRefreshRequestRecomputesTheBars() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    auto editor = MakeEditor(sequence, QSize(1000, 500));  // 810 pixels of content in 867
    QVERIFY(!editor->HorizontalBar()->isEnabled());
    // Writing the field directly tells the editor nothing, so the bar can change only through the
    // refresh below.
    sequence->endTick = 1920 * 10;
    SendRefresh(editor.get());
    QVERIFY(editor->HorizontalBar()->isEnabled());
    QCOMPARE(editor->HorizontalBar()->maximum() + editor->HorizontalBar()->pageStep(), 4000 + 400 + 10);
  }

  void aSequenceMovedElsewhereIsFollowedAtTheNextTimerStep() {
    // Short enough to fit: the view keeps the sequence's start at the left edge.
    CSequence* sequence = AddSequence(0, 1920, 2400, "Courte");
    auto editor = MakeEditor(sequence, QSize(1000, 500));
    QCOMPARE(editor->View().offsetX, -400);
    // Moved one bar right the way the arrangement does it, with no message to the editor.
    sequence->startTick += 1920;
    sequence->endTick += 1920;
    editor->Box()->TimerTick();
    // The new start, tick 3840, is eight quarters in.
    QCOMPARE(editor->View().offsetX, -800);
    // Lengthened past the view: the bar comes to life.
    QVERIFY(!editor->HorizontalBar()->isEnabled());
    // The length is now 21 quarters: 2100 pixels plus 400 and 10, more than the 867 visible.
    sequence->endTick += 1920 * 5;
    editor->Box()->TimerTick();
    QVERIFY(editor->HorizontalBar()->isEnabled());
    // Without a further change the next step leaves a scrolled view alone.
    editor->View().offsetX = -900;
    editor->Box()->TimerTick();
    QCOMPARE(editor->View().offsetX, -900);
  }

  void keyboardKeysUnderThePointer_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("key");
    // offsetY 0: the top band is octave 9 (keys 108..119).
    QTest::newRow("white B at the top") << QPoint(50, 0) << 119;
    // In the black-key zone the key comes from the 10-pixel row alone: 119 - 15 / 10 = 118.
    QTest::newRow("black zone, row of A#") << QPoint(20, 15) << 118;
    QTest::newRow("white A") << QPoint(50, 20) << 117;
    QTest::newRow("left part of white A gives the row's semitone") << QPoint(40, 20) << 117;
    QTest::newRow("left part of white B low row is A#") << QPoint(40, 12) << 118;
    QTest::newRow("white C at the band's last row") << QPoint(60, 119) << 108;
    QTest::newRow("white E") << QPoint(60, 75) << 112;
    // 1110 is 30 pixels into band 9, which is octave 0. The second white key from the top is A,
    // key 9.
    QTest::newRow("tenth band A") << QPoint(60, 1110) << 9;
    QTest::newRow("tenth band C") << QPoint(60, 1190) << 0;
    // Ten bands of 120 pixels end at 1199 with key 0. Below them there is no key, shown as -1.
    QTest::newRow("below the tenth band") << QPoint(60, 1200) << -1;
    // The row must be rounded down for negative distances. Rounding towards zero would put y -1 in
    // row 0 and give 119.
    QTest::newRow("row above the top band is 120") << QPoint(20, -1) << 120;
    QTest::newRow("white key above the top band") << QPoint(60, -5) << 120;
    // -80 is the top pixel of row -8, and 119 + 8 = 127. One pixel higher would be 128, outside
    // the MIDI range.
    QTest::newRow("highest row is 127") << QPoint(20, -80) << 127;
    QTest::newRow("above 127") << QPoint(20, -81) << -1;
  }

  void keyboardKeysUnderThePointer() {
    QFETCH(QPoint, at);
    QFETCH(int, key);
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    auto editor = MakeEditor(sequence, QSize(800, 500));
    editor->View().offsetY = 0;
    QCOMPARE(editor->Keyboard()->KeyAt(at), key);
  }

  void aKeyClickSoundsTheKeyAndSelectsItsNotes() {
    CSequence* sequence = AddSequence(5, 0, 1920, "Basse");
    CObjectEventNote* a = TheSong().AddNote(sequence);
    a->note = 57;
    a->endTick = 120;
    CObjectEventNote* b = TheSong().AddNote(sequence);
    b->note = 60;
    b->endTick = 120;
    b->selected = 1;
    auto editor = MakeEditor(sequence, QSize(800, 500));
    PianoKeyboard* keyboard = editor->Keyboard();
    QCOMPARE(editor->View().offsetY, -400);
    // y 20 is d = 420: octave 9 - 3 = 6, row 60 of the band, white key 3 (F): key 6 * 12 + 5 = 77.
    ports->ClearSent();
    QTest::mousePress(keyboard, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, QPoint(50, 20));
    std::vector<SentMessage> sent = ports->Sent();
    QCOMPARE(sent.size(), size_t{2});
    // Packed as a short MIDI message, status in the low byte, then key, then velocity. 0x95 is
    // note-on with channel nibble 5, which comes from the sequence's track 5, and 0x85 is the
    // matching note-off.
    QCOMPARE(sent[0].message, uint32_t{0x95 | (77 << 8) | (127 << 16)});
    QCOMPARE(sent[1].message, uint32_t{0x85 | (77 << 8)});
    // No note has key 77, so the click just clears the old selection.
    QCOMPARE(b->selected, 0);
    // Key 57 (A of octave 4): d = 5 * 120 + 20 = 620, y = 220.
    ports->ClearSent();
    QTest::mousePress(keyboard, Qt::LeftButton, {}, QPoint(55, 220));
    QCOMPARE(a->selected, 1);
    QCOMPARE(b->selected, 0);
    // Dragging across keys does not change the sounding note.
    QTest::mouseMove(keyboard, QPoint(55, 260));
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, QPoint(55, 260));
    sent = ports->Sent();
    QCOMPARE(sent.size(), size_t{2});
    QCOMPARE(sent[0].message, uint32_t{0x95 | (57 << 8) | (127 << 16)});
    // The pointer is now over key 53 (y 260 is 60 pixels into octave 4, an F), yet the note-off
    // must name 57. Otherwise the key that was pressed would go on sounding.
    QCOMPARE(sent[1].message, uint32_t{0x85 | (57 << 8)});
    // Selected notes show black in the grid after the refresh.
    QApplication::processEvents();
    editor->View().pixelsPerQuarter = 40;
    editor->View().offsetX = 0;
    const QImage grid = editor->Box()->grab().toImage();
    // Pitch 57 lies 62 rows below pitch 119, so with offsetY -400 its row starts at y 220 and the
    // note one pixel lower.
    const int rowTop = editor->View().offsetY + (119 - 57) * 10 + 1;
    QCOMPARE(QColor(grid.pixel(12, rowTop + 4)), QColor(Qt::black));
    QCOMPARE(QColor(grid.pixel(12, editor->View().offsetY + (119 - 60) * 10 + 5)), QColor(128, 128, 128));
  }

  void aClickBelowTheTenthBandSoundsNothing() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    auto editor = MakeEditor(sequence, QSize(800, 1400));
    QCOMPARE(editor->View().offsetY, 80);
    ports->ClearSent();
    // With offsetY 80 the last row ends at y 1279. The click is still inside the 1287-pixel
    // keyboard but at distance 1205, past the tenth band.
    QTest::mousePress(editor->Keyboard(), Qt::LeftButton, {}, QPoint(50, 1285));
    QCOMPARE(ports->Sent().size(), size_t{0});
    QTest::mouseRelease(editor->Keyboard(), Qt::LeftButton, {}, QPoint(50, 1285));
  }

  void theKeyboardShowsTheOctavesAndTheirLabels() {
    CSequence* sequence = AddSequence(0, 0, 1920, "Un");
    auto editor = MakeEditor(sequence, QSize(800, 500));
    // Moves the picture up by exactly one band, so that a band starts at y 0 and the pixel
    // positions below can be read as distances within it.
    editor->View().offsetY = -120;
    editor->Keyboard()->repaint();
    const QImage image = editor->Keyboard()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Band of "c 6" at y 0: black keys from x 0 to 39 on the A# row (y 9..19), white keys beyond.
    QCOMPARE(QColor(image.pixel(20, 14)), kPianoBlackKey);
    QCOMPARE(QColor(image.pixel(50, 14)), kPianoWhiteKey);
    QCOMPARE(QColor(image.pixel(20, 24)), kPianoWhiteKey);
    // Each label is written on the band's C, right of the black keys.
    auto darkPixels = [&image](int top) {
      int count = 0;
      // Counts dark pixels in the last 16 rows of a band, where its C key lies. Starting at x 42
      // keeps the black keys out of the count.
      for (int y = top + 104; y < std::min(top + 120, image.height()); ++y) {
        for (int x = 42; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
      }
      return count;
    };
    // A low threshold proves that some text is drawn without depending on the font or its
    // smoothing.
    QVERIFY(darkPixels(0) > 5);
    QVERIFY(darkPixels(120) > 5);
  }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests.
QTEST_MAIN(MatrixEditorTest)
#include "matrix_editor_test.moc"
