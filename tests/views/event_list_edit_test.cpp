// The event list's edits through its model: position, length and values typed as the cells
// show them and checked as the editors check them, an event inserted at the position pointer,
// the selected rows deleted, each one undo step; and the list following edits made elsewhere
// and undo, its columns and texts unchanged.
#include <QItemSelectionModel>
#include <QTableView>
#include <QtTest>

#include "engine/midi_engine.h"
#include "model/event_edits.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/scripted_platform_services.h"
#include "views/editors/event_list.h"
#include "views/editors/event_list_model.h"

namespace {

QString Cell(const EventListWindow& window, int row, int column) {
  return window.List()->model()->index(row, column).data().toString();
}

}  // namespace

class EventListEditTest : public QObject {
  Q_OBJECT
  CSequence* sequence = nullptr;
  CObjectEventNote* note = nullptr;
  std::unique_ptr<EventListWindow> window;
  std::unique_ptr<ScriptedPlatformServices> platform;

  EventListModel* Model() { return window->Model(); }
  bool Type(int row, int column, const QString& text) {
    return Model()->setData(Model()->index(row, column), text, Qt::EditRole);
  }

private slots:
  // A sequence of two bars on track 3 (ticks 0-3839) with a note at 480 and controller 7 at 960.
  void init() {
    platform = std::make_unique<ScriptedPlatformServices>();
    CSong& song = TheSong();
    song.Reset();
    SequenceHeader header;
    header.track = 3;
    header.endTick = 3840;
    sequence = song.AddSequence(header);
    note = song.AddNote(sequence);
    note->tick = 480;
    note->endTick = 720;
    note->note = 60;
    note->velocity = 100;
    CObjectEventControlChange* control = song.AddControlChange(sequence);
    control->tick = 960;
    control->controller = 7;
    control->value = 90;
    song.IndexControllerEvent(control, 3);
    song.SetModified(0);
    window = std::make_unique<EventListWindow>(std::make_unique<EventListView>(EventListView{sequence, 0, 0}), nullptr, AppWindowContext());
    window->resize(700, 300);
    window->show();
  }
  void cleanup() {
    window.reset();
    TheSong().Clear();
    platform.reset();
  }

  void editableCellsFollowTheKind() {
    auto editable = [&](int row, int column) {
      return (Model()->flags(Model()->index(row, column)) & Qt::ItemIsEditable) != 0;
    };
    // Note row: position, length, pitch, velocity; never the kind, channel or information.
    QCOMPARE(QList<bool>({editable(0, 0), editable(0, 1), editable(0, 2), editable(0, 3), editable(0, 4),
                          editable(0, 5), editable(0, 6)}),
             QList<bool>({true, true, false, false, true, true, false}));
    // Controller row: no length.
    QVERIFY(!editable(1, kColumnDuration));
    QVERIFY(editable(1, kColumnValue));
    QCOMPARE(Model()->index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("0001.02.000"));
  }

  // Accepted texts change the event and show at once; refused ones beep and change nothing.
  void typedValuesAreCheckedAndOneStepEach() {
    struct Case {
      int row, column;
      const char* text;
      bool accepted;
    };
    const Case cases[] = {
        {0, kColumnPosition, "0002.01.000", true},   // the note to bar 2: it becomes the second row
        {1, kColumnDuration, "01.000", true},
        {1, kColumnNumber, "D#4", true},
        {1, kColumnValue, "0", false},     // velocity 1-127
        {1, kColumnValue, "127", true},
        {0, kColumnValue, "128", false},   // controller value
        {0, kColumnNumber, "10", true},
        {0, kColumnPosition, "0003.01.000", false},  // past the sequence
        {0, kColumnPosition, "12x", false},
        {1, kColumnDuration, "0", false},
    };
    int steps = 0;
    int beeps = 0;
    for (const Case& c : cases) {
      QCOMPARE(Type(c.row, c.column, QString::fromLatin1(c.text)), c.accepted);
      steps += c.accepted;
      beeps += !c.accepted;
      QCOMPARE(TheSong().history.StepCount(), size_t(steps));
      QCOMPARE(platform->beeps, beeps);
    }
    // What the rows show now, in the report's texts.
    QCOMPARE(Cell(*window, 0, kColumnPosition), QStringLiteral("0001.03.000"));
    QCOMPARE(Cell(*window, 0, kColumnStatus), QStringLiteral("Controller"));
    QCOMPARE(Cell(*window, 0, kColumnNumber), QStringLiteral("10"));
    QCOMPARE(Cell(*window, 0, kColumnInformation), QStringLiteral("Pan"));
    QCOMPARE(Cell(*window, 1, kColumnPosition), QStringLiteral("0002.01.000"));
    QCOMPARE(Cell(*window, 1, kColumnDuration), QStringLiteral("01.000"));
    QCOMPARE(Cell(*window, 1, kColumnNumber), QStringLiteral("D#4"));
    QCOMPARE(Cell(*window, 1, kColumnValue), QStringLiteral("127"));
    QCOMPARE(note->tick, 1920);
    QCOMPARE(note->endTick, 2400);
    QCOMPARE(int(note->note), 75);
    // Undo all the way: the list follows at its timer's next run.
    while (TheSong().history.CanUndo()) QCOMPARE(TheSong().history.Undo(TheSong()), 1);
    window->FollowSequence();
    QCOMPARE(Cell(*window, 0, kColumnStatus), QStringLiteral("Note"));
    QCOMPARE(Cell(*window, 0, kColumnPosition), QStringLiteral("0001.02.000"));
    QCOMPARE(Cell(*window, 1, kColumnNumber), QStringLiteral("7"));
    QCOMPARE(TheSong().GetModified(), 0);
  }

  void insertsAtThePointerAndDeletesTheSelectedRows() {
    TheEngine().positionTick = 1440;
    QCOMPARE(window->InsertEvent(0xE0), 1);
    QCOMPARE(Model()->rowCount(), 3);
    QCOMPARE(Cell(*window, 2, kColumnStatus), QStringLiteral("Pitch Bend"));
    QCOMPARE(Cell(*window, 2, kColumnPosition), QStringLiteral("0001.04.000"));
    QCOMPARE(window->List()->currentIndex().row(), 2);
    // Outside the sequence: refused.
    TheEngine().positionTick = 5000;
    QCOMPARE(window->InsertEvent(0x90), 0);
    QCOMPARE(platform->beeps, 1);
    QCOMPARE(Model()->rowCount(), 3);

    window->List()->clearSelection();
    for (int row : {0, 2})
      window->List()->selectionModel()->select(Model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(window->List(), Qt::Key_Delete);
    QCOMPARE(Model()->rowCount(), 1);
    QCOMPARE(Cell(*window, 0, kColumnStatus), QStringLiteral("Controller"));
    QCOMPARE(TheSong().history.StepCount(), size_t{2});
    QCOMPARE(TheSong().history.Undo(TheSong()), 1);
    window->FollowSequence();
    QCOMPARE(Model()->rowCount(), 3);
    TheEngine().positionTick = 0;
  }

  // An edit made elsewhere shows at the next run of the timer; an edit typed on rows that are
  // no longer what the sequence holds is refused rather than applied to a stale row.
  void followsEditsMadeElsewhere() {
    SetEventValue(TheSong(), sequence, note, 2, 33);
    QCOMPARE(Cell(*window, 0, kColumnValue), QStringLiteral("100"));
    QCOMPARE(Type(0, kColumnValue, QStringLiteral("50")), false);
    QCOMPARE(Cell(*window, 0, kColumnValue), QStringLiteral("33"));
    QCOMPARE(int(note->velocity), 33);
    InsertEventAt(TheSong(), sequence, 0xB0, 100);
    window->FollowSequence();
    QCOMPARE(Model()->rowCount(), 3);
    QCOMPARE(Cell(*window, 0, kColumnPosition), QStringLiteral("0001.01.100"));
  }
};

QTEST_MAIN(EventListEditTest)
#include "event_list_edit_test.moc"
