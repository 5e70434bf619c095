// The matrix editor's keyboard column and velocity lane as a screen reader walks them: the keys
// in view named in French with the notes on each, a key pressed through the reader selecting its
// notes as a click does; the stalks in view as sliders whose value is the velocity, set through
// the reader as one undo step. Keys and stalks out of view have no object.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "model/events.h"
#include "views/editors/matrix_view.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/accessibility/accessibility_factory.h"
#include "views/accessibility/keyboard_velocity_accessible.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/velocity_lane.h"

namespace {

CObjectEventNote* AddNote(CSong& song, CSequence* sequence, int tick, int pitch, int velocity) {
  CObjectEventNote* note = song.AddNote(sequence);
  note->tick = tick;
  note->endTick = tick + song.GetTicksPerQuarter();
  note->note = pitch;
  note->velocity = velocity;
  return note;
}

QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
  for (int i = 0; i < parent->childCount(); ++i) {
    if (parent->child(i)->text(QAccessible::Name) == name) return parent->child(i);
  }
  return nullptr;
}

}  // namespace

class KeyboardVelocityAccessibleTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    InstallAccessibleViews();
    LoadShellResources(TheShellHandles());
  }

  void noteNamesAreFrench() {
    const struct {
      int pitch;
      const char* name;
    } cases[] = {{60, "Do 3"}, {61, "Do dièse 3"}, {62, "Ré 3"}, {71, "Si 3"}, {0, "Do -2"}, {127, "Sol 8"}};
    for (const auto& c : cases) QCOMPARE(FrenchNoteName(c.pitch), QString::fromUtf8(c.name));
  }

  void keysAndStalksInViewAreWalkable() {
    CSong& song = TheSong();
    song.Reset();
    const int ppq = song.GetTicksPerQuarter();
    SequenceHeader header;
    header.endTick = 400 * ppq;
    CSequence* sequence = song.AddSequence(header);
    song.SetSongEnd(header.endTick);
    AddNote(song, sequence, 0, 60, 100);
    AddNote(song, sequence, ppq, 60, 70);
    CObjectEventNote* mi = AddNote(song, sequence, 2 * ppq, 64, 50);
    AddNote(song, sequence, 300 * ppq, 60, 20);  // far right of the view
    auto record = std::make_unique<MatrixView>();
    record->sequence = sequence;
    record->offsetY = -400;
    MatrixEditor editor(std::move(record), WindowContext{song, TheEngine(), TheSettings(), TheShellHandles()});
    editor.resize(600, 400);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    QAccessibleInterface* keys = QAccessible::queryAccessibleInterface(editor.Keyboard());
    QVERIFY(keys != nullptr);
    QCOMPARE(keys->role(), QAccessible::List);
    // Only the rows in view: a row is 10 pixels high.
    const int rows = editor.Keyboard()->height() / MatrixBox::kRowHeight;
    QVERIFY2(keys->childCount() >= rows && keys->childCount() <= rows + 2, qPrintable(QString::number(keys->childCount())));
    QVERIFY(ChildNamed(keys, QStringLiteral("Do 9")) == nullptr);  // far above
    QAccessibleInterface* doKey = ChildNamed(keys, QStringLiteral("Do 3"));
    QAccessibleInterface* miKey = ChildNamed(keys, QStringLiteral("Mi 3"));
    QAccessibleInterface* reKey = ChildNamed(keys, QStringLiteral("Ré 3"));
    QVERIFY(doKey != nullptr && miKey != nullptr && reKey != nullptr);
    QCOMPARE(doKey->text(QAccessible::Description), QStringLiteral("3 notes"));
    QCOMPARE(miKey->text(QAccessible::Description), QStringLiteral("1 note"));
    QCOMPARE(reKey->text(QAccessible::Description), QStringLiteral("aucune note"));
    // Each key lies on its own row of the grid.
    const QPoint miRow = editor.Keyboard()->mapToGlobal(QPoint(5, editor.View().offsetY + (119 - 64) * 10 + 5));
    QVERIFY(miKey->rect().contains(miRow));
    QVERIFY(!reKey->rect().contains(miRow));
    // Pressed through the reader, a key selects its notes, as a click on it does.
    miKey->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(mi->selected != 0);
    for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      if (static_cast<const CObjectEventNote*>(e)->note == 60) QVERIFY(static_cast<const CObjectEventNote*>(e)->selected == 0);
    }

    QAccessibleInterface* lane = QAccessible::queryAccessibleInterface(editor.Velocities());
    QVERIFY(lane != nullptr);
    QStringList names;
    for (int i = 0; i < lane->childCount(); ++i) names << lane->child(i)->text(QAccessible::Name);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Vélocité Do 3, 0001.01.000"), QStringLiteral("Vélocité Do 3, 0001.02.000"),
                                 QStringLiteral("Vélocité Mi 3, 0001.03.000")}));
    QAccessibleInterface* stalk = ChildNamed(lane, QStringLiteral("Vélocité Mi 3, 0001.03.000"));
    QCOMPARE(stalk->role(), QAccessible::Slider);
    QCOMPARE(stalk->valueInterface()->currentValue().toInt(), 50);
    stalk->valueInterface()->setCurrentValue(90);
    QCOMPARE(int(mi->velocity), 90);
    QCOMPARE(stalk->text(QAccessible::Value), QStringLiteral("90"));
    QCOMPARE(song.history.Undo(song), 1);
    int velocity = -1;
    for (const CObjectEvent* e = song.GetLists()->sequenceHead->firstEvent; e != nullptr; e = e->next) {
      if (static_cast<const CObjectEventNote*>(e)->note == 64) velocity = static_cast<const CObjectEventNote*>(e)->velocity;
    }
    QCOMPARE(velocity, 50);
    song.Clear();
  }
};

QTEST_MAIN(KeyboardVelocityAccessibleTest)
#include "keyboard_velocity_accessible_test.moc"
