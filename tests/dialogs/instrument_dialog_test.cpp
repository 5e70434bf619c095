/*
 * Tests a dialog that offers the 128 MIDI programs as a grid of 4 columns by 32 rows, numbered
 * down each column. Harness joins a song, an engine with recording ports and the selection state,
 * and Open() shows a dialog on them for one track. A press changes only the shared selection; the
 * release writes it to the song, sends a program change and closes the dialog. The tests therefore
 * look at three places: the selection, the song's program at tick 0 and the messages in Sent().
 * Painting is checked on grabbed images, with the alpha byte masked out of the colours.
 */
#include <QCloseEvent>
#include <QtTest>
#include <memory>

#include "dialogs/instrument_dialog.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/song.h"
#include "ui/scripted_platform_services.h"
#include "tests/views/text_ink.h"

namespace {

QRgb Pixel(const QImage& image, QPoint at) { return image.pixel(at) & 0xFFFFFF; }
const QRgb kWhite = 0xFFFFFF;
// qRgb sets the alpha byte to 255, so it is masked off here to match what Pixel() returns.
const QRgb kGrey = qRgb(128, 128, 128) & 0xFFFFFF;

// Pixels of the colour inside the rectangle.
int Count(const QImage& image, const QRect& area, QRgb colour) {
  int count = 0;
  // The loops include bottom() and right(), which are the last row and column inside a QRect. The
  // area must lie within the image, as nothing is clipped.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour;
  }
  return count;
}

// The order of the members matters: settings is built before the song and the engine that receive
// its address, and ports before the engine that takes it over.
struct Harness {
  Settings settings = [] {
    Settings s;
    SetDefaultSettings(s);
    return s;
  }();
  CSong song{&settings};
  // The engine receives this object in a unique_ptr and owns it from then on. The plain pointer
  // kept here is for reading what was sent and must not be deleted.
  RecordingMidiPorts* ports = new RecordingMidiPorts();
  CMidiEngine engine{&settings, std::unique_ptr<MidiPortFactory>(ports), std::make_unique<ManualTimerService>()};
  InstrumentSelection state;

  Harness() {
    song.Reset();
    engine.Init(&song);
    // Forgets anything sent during Init, so that Sent() holds only what the dialog caused.
    ports->ClearSent();
  }
  // A dialog for the track with its program at tick 0 as the current choice.
  std::unique_ptr<InstrumentDialog> Open(int track) {
    // The dialog works on this very state, so a press shows up in it. The harness must outlive the
    // dialog; the tests ensure this by declaring it first.
    state.track = track;
    state.program = song.GetProgramAt(track, 0);
    auto dialog = std::make_unique<InstrumentDialog>(nullptr, state, song, engine);
    dialog->show();
    return dialog;
  }
  // Keeps just the message words, in the order of sending, so a test can compare the whole list
  // and notice an extra message.
  std::vector<uint32_t> Sent() const {
    std::vector<uint32_t> messages;
    for (const SentMessage& sent : ports->Sent()) messages.push_back(sent.message);
    return messages;
  }
};

}  // namespace

class InstrumentDialogTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test takes the rows from the slot with the _data suffix and runs the test of the same name
  // once for each.
  void hitTestCoversCellsAndLeavesMargin_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("program");
    // Both sizes give cells of 100 x 10, since 403 / 4 and 330 / 32 round down. The second leaves
    // 3 pixels over on the right and 10 at the bottom, which belong to no cell.
    const QSize exact(400, 320), margins(403, 330);
    QTest::newRow("first cell") << exact << QPoint(0, 0) << 0;
    QTest::newRow("bottom of column 1") << exact << QPoint(99, 319) << 31;
    QTest::newRow("top of column 2") << exact << QPoint(100, 0) << 32;
    // 250 / 100 is column 2 and 55 / 10 is row 5, counted from 0, so the program is 2 * 32 + 5 =
    // 69.
    QTest::newRow("row 5 of column 3") << exact << QPoint(250, 55) << 69;
    QTest::newRow("last cell") << exact << QPoint(399, 319) << 127;
    QTest::newRow("last cell before margins") << margins << QPoint(399, 319) << 127;
    QTest::newRow("right margin") << margins << QPoint(401, 5) << -1;
    QTest::newRow("bottom margin") << margins << QPoint(50, 325) << -1;
    // Integer division turns -1 / 100 into 0, so without a check of its own this point would fall
    // in the first column.
    QTest::newRow("outside") << exact << QPoint(-1, 5) << -1;
    // 3 / 4 gives a cell width of 0, which must yield -1 rather than a division by zero.
    QTest::newRow("client too small for cells") << QSize(3, 100) << QPoint(0, 0) << -1;
  }
  void hitTestCoversCellsAndLeavesMargin() {
    QFETCH(QSize, client);
    QFETCH(QPoint, point);
    QFETCH(int, program);
    QCOMPARE(InstrumentDialog::ProgramAt(point, client), program);
    // The opposite mapping must agree: the cell of the program found contains the point.
    if (program >= 0) QVERIFY(InstrumentDialog::CellRect(program, client).contains(point));
  }

  void paintsGridWithSelectedCellGrey() {
    Harness h;
    auto dialog = h.Open(2);  // program 3 in a new song
    QCOMPARE(dialog->windowTitle(), QString("Séléctionner un instrument"));
    QVERIFY(dialog->width() > 4 * 60 && dialog->height() >= 32 * 8);
    const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect selected = InstrumentDialog::CellRect(3, dialog->size());
    const QRect other = InstrumentDialog::CellRect(4, dialog->size());
    const QRect lastColumn = InstrumentDialog::CellRect(127, dialog->size());
    QCOMPARE(selected.topLeft(), QPoint(0, 3 * (dialog->height() / 32)));
    // Program 127 lies in column 3, the last, so its left edge is three cell widths in.
    QCOMPARE(lastColumn.left(), 3 * (dialog->width() / 4));
    // Selected: grey with white text; the others: white with black text.
    QCOMPARE(Pixel(image, QPoint(selected.right() - 1, selected.center().y())), kGrey);
    QVERIFY(CountInk(image, selected, Qt::white, QColor(kGrey)) > 5);
    QCOMPARE(Pixel(image, QPoint(other.right() - 1, other.center().y())), kWhite);
    QVERIFY(CountInk(image, other, Qt::black, Qt::white) > 5);
    // The top row of a cell lies above its centred text: grey for the selected cell only.
    for (int program = 0; program < 128; ++program) {
      const QRect cell = InstrumentDialog::CellRect(program, dialog->size());
      QCOMPARE(Pixel(image, QPoint(cell.center().x(), cell.top())), program == 3 ? kGrey : kWhite);
    }
  }

  void pressChoosesAndReleaseAppliesAndSends() {
    Harness h;
    auto dialog = h.Open(5);
    const QPoint cell = InstrumentDialog::CellRect(70, dialog->size()).center();
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, cell);
    QCOMPARE(h.state.program, 70);
    QCOMPARE(h.song.GetProgramAt(5, 0), 50);  // nothing applied before the release
    QVERIFY(h.Sent().empty());
    // The pressed cell was white before, so grey in it shows that the choice is repainted while
    // the button is still down.
    QVERIFY(Count(dialog->grab().toImage().convertToFormat(QImage::Format_RGB32),
                  InstrumentDialog::CellRect(70, dialog->size()), kGrey) > 0);

    // The release point does not choose anything; the cell pressed earlier is the one applied.
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, cell + QPoint(200, 0));  // released elsewhere
    QCOMPARE(h.song.GetProgramAt(5, 0), 70);
    QCOMPARE(h.song.GetModified(), 1);
    // 0xC0 is the program change status with the channel in its low four bits, and the program is
    // the next byte up: channel 5 and program 70 (0x46) give 0x46C5.
    QCOMPARE(h.Sent(), (std::vector<uint32_t>{0xC5 | (70 << 8)}));
    QCOMPARE(dialog->result(), 1);
    QVERIFY(!dialog->isVisible());
  }

  void clickingCurrentProgramResendsIt() {
    Harness h;
    auto dialog = h.Open(1);  // program 33
    const QPoint cell = InstrumentDialog::CellRect(33, dialog->size()).center();
    QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, cell);
    QCOMPARE(h.song.GetProgramAt(1, 0), 33);
    // The message goes out even though the song already had this program, so a click on the
    // current cell lets it be sent again.
    QCOMPARE(h.Sent(), (std::vector<uint32_t>{0xC1 | (33 << 8)}));
  }

  void pressInMarginKeepsSelectionAndReleaseAppliesIt() {
    Harness h;
    auto dialog = h.Open(4);  // program 48
    dialog->setFixedSize(403, 330);  // cells of 100 x 10: margins at x 400..402 and y 320..329
    // The point has no cell, so ProgramAt gives -1. That must not reach the selection, because the
    // release still applies whatever the selection holds, here 48.
    QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, QPoint(401, 100));
    QCOMPARE(h.state.program, 48);
    QCOMPARE(h.song.GetProgramAt(4, 0), 48);
    QCOMPARE(h.Sent(), (std::vector<uint32_t>{0xC4 | (48 << 8)}));
    QCOMPARE(dialog->result(), 1);
  }

  void closeBoxChangesNothing() {
    Harness h;
    auto dialog = h.Open(6);
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, InstrumentDialog::CellRect(90, dialog->size()).center());
    // The press has already moved the selection to 90, but without a release the song keeps 11 and
    // counts as unmodified.
    dialog->close();
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(h.song.GetProgramAt(6, 0), 11);
    QCOMPARE(h.song.GetModified(), 0);
    QVERIFY(h.Sent().empty());
  }

  void runOpensModalDialogForTrackAndProgram() {
    Harness h;
    ScriptedPlatformServices platform;
    int seenTrack = -1, seenProgram = -1;
    platform.AnswerModal([&](QDialog& dialog) {
      auto& instruments = static_cast<InstrumentDialog&>(dialog);
      seenTrack = instruments.State().track;
      seenProgram = instruments.State().program;
      // Rejecting gives result 0 and applies nothing, which is why no message is expected at the
      // end.
      dialog.reject();
      return dialog.result();
    });
    // The track and program passed in must reach the dialog through the state, which nobody filled
    // beforehand as Open() was not used.
    QCOMPARE(RunInstrumentDialog(nullptr, h.state, h.song, h.engine, 9, 7), 0);
    QCOMPARE(platform.modalDialogs, (std::vector<QString>{"InstrumentDialog"}));
    QCOMPARE(seenTrack, 9);
    QCOMPARE(seenProgram, 7);
    QVERIFY(h.Sent().empty());
  }
};

QTEST_MAIN(InstrumentDialogTest)
#include "instrument_dialog_test.moc"
