// The event list: the rows and cell texts of a sequence's events in time order, the report's
// columns, and opening, activating and closing the window in a frame's client.
#include <QHeaderView>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QtTest>

#include "model/name_tables.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/main_frame.h"
#include "ui/mdi_client.h"
#include "ui/scripted_platform_services.h"
#include "ui/shell_handles.h"
#include "ui/text_encoding.h"
#include "views/editors/event_list.h"

namespace {

// Puts a sequence without events into the shared song. Its 7680 ticks are four bars of 4/4 at 480
// ticks per quarter. A name longer than the header's array is cut and still null-terminated by
// snprintf. `selected` decides whether OpenEventList picks this sequence.
CSequence* AddSequence(int track, const char* name, int selected) {
  SequenceHeader header;
  header.track = track;
  header.endTick = 7680;
  header.selected = selected;
  std::snprintf(header.name, sizeof header.name, "%s", name);
  return TheSong().AddSequence(header);
}

// Reads through the model's display role, the default of data(), so it returns the text a cell
// paints rather than the row's raw values.
QString CellText(const QTableView* list, int row, int column) {
  return list->model()->index(row, column).data().toString();
}

// The width comes from the model, so a column added or removed makes the result differ in length
// from an expected row and the comparison fails.
QStringList RowTexts(const QTableView* list, int row) {
  QStringList texts;
  for (int column = 0; column < list->model()->columnCount(); ++column) texts << CellText(list, row, column);
  return texts;
}

}  // namespace

// The tests share the global song. Windows and frames are locals of each test, so they are
// destroyed before cleanup() clears the sequences they point to.
class EventListTest : public QObject {
  Q_OBJECT

private slots:
  // QtTest calls this before every test function, and before every data row of a data-driven one,
  // so no sequence or undo step carries over.
  void init() { TheSong().Reset(); }
  void cleanup() { TheSong().Clear(); }

  // Every kind of channel event, appended out of time order on track 3: the list shows them by
  // position with the texts of each column.
  void rowsShowEveryKindInTimeOrder() {
    CSong& song = TheSong();
    CSequence* sequence = AddSequence(3, "Basse", 1);
    QVERIFY(sequence != nullptr);
    // The Add calls take no tick, and the ticks are set afterwards, so adding cannot sort the
    // events. The bend comes first here but must appear as the fifth row.
    auto* bend = song.AddPitchBend(sequence);
    bend->tick = 1920;
    bend->lsb = 5;
    bend->msb = 70;
    auto* longNote = song.AddNote(sequence);
    longNote->tick = 0;
    // 2400 ticks are five quarters of 480, shown as "05.000".
    longNote->endTick = 2400;
    longNote->note = 60;
    longNote->velocity = 100;
    auto* control = song.AddControlChange(sequence);
    control->tick = 960;
    control->controller = 7;
    control->value = 90;
    auto* shortNote = song.AddNote(sequence);
    shortNote->tick = 480;
    // 980 - 480 = 500 ticks, one quarter and 20 ticks over, shown as "01.020".
    shortNote->endTick = 980;
    shortNote->note = 127;
    shortNote->velocity = 1;
    auto* program = song.AddProgramChange(sequence);
    program->tick = 240;
    program->program = 0;
    auto* pressure = song.AddChannelPressure(sequence);
    pressure->tick = 2400;
    pressure->pressure = 33;
    auto* keyPressure = song.AddKeyPressure(sequence);
    keyPressure->tick = 2880;
    keyPressure->note = 61;
    keyPressure->pressure = 44;

    // The window is built after the events are complete, because its rows copy their values at
    // opening.
    EventListWindow window(std::make_unique<EventListView>(EventListView{sequence, 0, 0}), nullptr, AppWindowContext());
    QTableView* list = window.List();
    QCOMPARE(list->model()->rowCount(), 7);
    // The expected names come from the same tables and the same conversion as the program's texts.
    // The isEmpty checks below keep two blank strings from passing as a match.
    const QString piano = FromWindows1252(kInstrumentNames[0]);
    const QString volume = FromWindows1252(kControllerNames[7]);
    QVERIFY(!piano.isEmpty());
    QVERIFY(!volume.isEmpty());
    // Positions are bar, beat and tick, with bar and beat counted from 1: tick 2880 is one bar of
    // 1920 plus two quarters, hence "0002.03.000". A note's number is shown as a name, but a key
    // pressure keeps the plain 61. The bend shows its lsb under Num and its msb under Val.
    const QList<QStringList> expected = {
        {"0001.01.000", "05.000", "Note", "3", "C3", "100", ""},
        {"0001.01.240", "--", "Program", "3", "0", "--", piano},
        {"0001.02.000", "01.020", "Note", "3", "G8", "1", ""},
        {"0001.03.000", "--", "Controller", "3", "7", "90", volume},
        {"0002.01.000", "--", "Pitch Bend", "3", "5", "70", ""},
        {"0002.02.000", "--", "Channel Pressure", "3", "33", "--", ""},
        {"0002.03.000", "--", "Key Pressure", "3", "61", "44", ""},
    };
    for (int row = 0; row < expected.size(); ++row) QCOMPARE(RowTexts(list, row), expected[row]);
    // One text line per row, however long the kind's name ("Channel Pressure" fills its column).
    QVERIFY(!list->wordWrap());
    // A row must hold one line of the list's font but stay below two, the height a wrapped name
    // would need.
    const int line = list->fontMetrics().height();
    for (int row = 0; row < expected.size(); ++row) {
      QVERIFY2(list->rowHeight(row) >= line && list->rowHeight(row) < 2 * line,
               qPrintable(QStringLiteral("row %1 is %2 pixels high").arg(row).arg(list->rowHeight(row))));
    }
    // The rows keep the copied values, not links to be read later.
    QCOMPARE(window.Rows()[0].event, static_cast<const CObjectEvent*>(longNote));
    // The row holds raw ticks, 2400 - 0; quarters appear only when the text is made.
    QCOMPARE(window.Rows()[0].duration, 2400);
    // Row 4 is the bend at tick 1920. Its kind is the status byte with the channel bits at zero,
    // although the sequence is on track 3. The cast lets QCOMPARE compare and print it as a
    // number.
    QCOMPARE(int(window.Rows()[4].kind), 0xE0);

    // A snapshot: later edits do not show.
    control->value = 10;
    // No event loop runs between the write and this read, so nothing timed can refresh the rows in
    // between.
    QCOMPARE(CellText(list, 3, kColumnValue), QStringLiteral("90"));
    // Positions and durations keep the signatures and resolution of the opening too.
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    // In 3/4 a bar is 1440 ticks, so the bend at 1920 would move to "0002.02.000" if its position
    // were worked out again.
    QCOMPARE(song.SetTimeSignature(0, threeFour), 1);
    QCOMPARE(song.SetTicksPerQuarter(96), 1);
    QCOMPARE(CellText(list, 4, kColumnPosition), QStringLiteral("0002.01.000"));
    // Read at 96 ticks per quarter, 2400 ticks would be 25 quarters instead of the five shown at
    // opening.
    QCOMPARE(CellText(list, 0, kColumnDuration), QStringLiteral("05.000"));
  }

  // QtTest pairs this with noteNamesAndOctaves by the _data suffix and runs that test once per
  // row, under the row's name.
  void noteNamesAndOctaves_data() {
    QTest::addColumn<int>("pitch");
    QTest::addColumn<QString>("text");
    // The octave is pitch / 12 - 2 and the remainder picks the name: 59 gives 4 - 2 = 2 and
    // remainder 11, B2; 127 gives 10 - 2 = 8 and remainder 7, G8. The pair 59 and 60 checks the
    // step between octaves.
    QTest::newRow("lowest") << 0 << "C-2";
    QTest::newRow("below middle C") << 59 << "B2";
    QTest::newRow("middle C") << 60 << "C3";
    QTest::newRow("sharp") << 61 << "C#3";
    QTest::newRow("A 440") << 69 << "A3";
    QTest::newRow("highest") << 127 << "G8";
  }
  void noteNamesAndOctaves() {
    QFETCH(int, pitch);
    QFETCH(QString, text);
    QCOMPARE(NoteNameText(pitch), text);
  }

  // Meta and unknown kinds fall back to the placeholder texts.
  void otherKindsShowPlaceholders() {
    // The row is filled by hand: the cell text needs a song and a row, but no window, sequence or
    // event.
    EventListRow row;
    row.kind = 0xFF;
    row.position = 1920;
    row.data1 = 0;
    const CSong& song = TheSong();
    QCOMPARE(EventListCellText(song, row, kColumnStatus), QStringLiteral("-----"));
    QCOMPARE(EventListCellText(song, row, kColumnDuration), QStringLiteral("--"));
    // The fallback goes by column: status and duration turn into dashes, while the number columns
    // still print a figure.
    QCOMPARE(EventListCellText(song, row, kColumnNumber), QStringLiteral("0"));
    QCOMPARE(EventListCellText(song, row, kColumnValue), QStringLiteral("0"));
    QCOMPARE(EventListCellText(song, row, kColumnInformation), QString());
  }

  void columnsAndEmptySequence() {
    CSequence* sequence = AddSequence(0, "Vide", 1);
    EventListWindow window(std::make_unique<EventListView>(EventListView{sequence, 0, 0}), nullptr, AppWindowContext());
    window.resize(700, 300);
    window.show();
    // The layout is settled once the window is exposed; the geometry checked below depends on it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* list = window.List();
    QCOMPARE(list->objectName(), QStringLiteral("SysListView32"));
    QCOMPARE(list->property("childId").toInt(), 100);
    // The list is a child of the window, so both rectangles use the same origin, and equality
    // means it fills the window without a margin.
    QCOMPARE(list->geometry(), window.rect());
    QCOMPARE(list->model()->rowCount(), 0);
    const QStringList headers = {"Position", "Durée", "Status", "Canal", "Num", "Val", "Information"};
    const QList<int> widths = {80, 80, 100, 40, 40, 40, 300};
    const QList<Qt::Alignment> alignments = {Qt::AlignRight,   Qt::AlignRight, Qt::AlignHCenter,
                                             Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                                             Qt::AlignLeft};
    QCOMPARE(list->model()->columnCount(), 7);
    for (int column = 0; column < 7; ++column) {
      QCOMPARE(list->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
      QCOMPARE(list->columnWidth(column), widths[column]);
      const int alignment = list->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
      // The mask drops vertical flags the model may add. A missing role would read as 0 and match
      // none of the expected values.
      QCOMPARE(Qt::Alignment(alignment) & Qt::AlignHorizontal_Mask, alignments[column]);
    }
    QVERIFY(list->showGrid());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    // Cells are edited on a double click or F2, not on any key.
    QCOMPARE(list->editTriggers(), QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  }

  void openingWithoutSelectionSaysSo() {
    // Constructing this object is enough for messages to be recorded in it, so it must exist
    // before OpenEventList is called.
    ScriptedPlatformServices platform;
    QMdiArea client;
    // The song does hold a sequence, so the refusal comes from the missing selection and not from
    // an empty song.
    AddSequence(0, "Pas choisie", 0);
    QVERIFY(OpenEventList(&client, AppWindowContext()) == nullptr);
    QCOMPARE(client.subWindowList().size(), 0);
    // QCOMPARE leaves the test on failure, so messages[0] is read only when it exists.
    QCOMPARE(platform.messages.size(), size_t{1});
    QCOMPARE(platform.messages[0].text,
             QStringLiteral(" Séléctionner une séquence avant d'ouvrir la   \n fenêtre liste d'évenement . "));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Quorla 1.0"));
    QCOMPARE(platform.messages[0].icon, MessageIcon::Information);
  }

  // Two lists in the frame's client: each sequence keeps its window's number, opening again
  // activates the window, closing one renumbers the other, deleting a sequence closes its list.
  void opensOnceAndKeepsNumbersInStep() {
    MainFrame frame;
    QMdiArea* client = frame.Client();
    frame.resize(1000, 700);
    frame.show();
    CSong& song = TheSong();
    CSequence* first = AddSequence(0, "Un", 1);
    // The name is stored in Windows-1252, where \xe9 is é; the title checked below shows that it
    // is converted.
    CSequence* second = AddSequence(1, "Deux\xe9", 0);
    song.AddNote(second)->endTick = 480;

    // The first list opens through the frame's command, the second by a direct call, and both must
    // count in the same client.
    frame.OnCommand(kCommandOpenEventList);
    QCOMPARE(client->subWindowList().size(), 1);
    auto* firstList = qobject_cast<EventListWindow*>(client->subWindowList().first()->widget());
    QVERIFY(firstList != nullptr);
    QCOMPARE(firstList->objectName(), QStringLiteral("MdiListClass"));
    QCOMPARE(firstList->windowTitle(), QStringLiteral("Liste d'évenement: Un"));
    QCOMPARE(first->listWindowId, kFirstMdiChildId);

    // The selection alone tells OpenEventList which sequence to show, so it is swapped before each
    // call.
    first->selected = 0;
    second->selected = 1;
    EventListWindow* secondList = OpenEventList(client, AppWindowContext());
    QVERIFY(secondList != nullptr && secondList != firstList);
    QCOMPARE(secondList->windowTitle(), QStringLiteral("Liste d'évenement: Deuxé"));
    QCOMPARE(secondList->List()->model()->rowCount(), 1);
    QCOMPARE(second->listWindowId, kFirstMdiChildId + 1);

    first->selected = 1;
    second->selected = 0;
    // The sequence already has a window number, so the same pointer comes back and the count stays
    // at two.
    QCOMPARE(OpenEventList(client, AppWindowContext()), firstList);
    QCOMPARE(client->activeSubWindow()->widget(), firstList);
    QCOMPARE(client->subWindowList().size(), 2);

    // firstList must not be used after this call. The remaining window moves down from
    // kFirstMdiChildId + 1, and its sequence's copy of the number has to change with it; 0 means
    // no list.
    QCOMPARE(CloseMdiChild(firstList), 1);
    QCOMPARE(first->listWindowId, 0);
    QCOMPARE(second->listWindowId, kFirstMdiChildId);
    QCOMPARE(MdiChildId(secondList), kFirstMdiChildId);

    // QPointer turns null when its object is destroyed. No event loop runs before the check, so
    // the window must be gone by the time DeleteSequence returns, not merely scheduled for
    // deletion.
    QPointer<EventListWindow> watched(secondList);
    song.DeleteSequence(second, 1);
    QVERIFY(watched.isNull());
    QCOMPARE(client->subWindowList().size(), 0);
  }

  // What the window looks like, for a person to look at (QUORLA_GRAB_DIR names the folder).
  void paintsRows() {
    CSequence* sequence = AddSequence(2, "Vue", 1);
    auto* note = TheSong().AddNote(sequence);
    note->note = 64;
    note->endTick = 960;
    EventListWindow window(std::make_unique<EventListView>(EventListView{sequence, 0, 0}), nullptr, AppWindowContext());
    window.resize(720, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    if (qEnvironmentVariableIsSet("QUORLA_GRAB_DIR")) {
      image.save(qEnvironmentVariable("QUORLA_GRAB_DIR") + QStringLiteral("/event_list.png"));
    }
    // The row's text is drawn inside the first cell: some dark pixel there.
    const QRect cell = window.List()->visualRect(window.List()->model()->index(0, 0))
                           .translated(window.List()->viewport()->mapTo(&window, QPoint(0, 0)));
    // visualRect answers in viewport coordinates, so the cell was shifted to the window's, which
    // the grabbed image uses. The search stops at the first pixel with a grey value below 100.
    bool dark = false;
    for (int y = cell.top(); y <= cell.bottom() && !dark; ++y) {
      for (int x = cell.left(); x <= cell.right() && !dark; ++x) dark = qGray(image.pixel(x, y)) < 100;
    }
    QVERIFY(dark);
  }
};

// Provides main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(EventListTest)
#include "event_list_test.moc"
