// What a screen reader reads from the views and dialogs, asked of Qt's accessibility tree
// without a bus: every control a user acts on has a name, the command block's buttons answer
// their actions with the engine's state, the mixer's faders take values, and the arrangement
// lists the sequences that show and nothing else.
#include <QAccessible>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QMainWindow>
#include <QtTest>
#include <functional>
#include <tuple>
#include <memory>

#include "dialogs/instrument_dialog.h"
#include "dialogs/metronome_dialog.h"
#include "dialogs/midi_devices_dialog.h"
#include "dialogs/quantise_dialog.h"
#include "dialogs/recording_options_dialog.h"
#include "dialogs/sequence_info_dialog.h"
#include "dialogs/transform_dialog.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/midi_format_dialog.h"
#include "ui/shell_handles.h"
#include "views/accessibility/accessibility_factory.h"
#include "views/accessibility/accessible_parts.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "views/arrangement/track_column.h"
#include "views/editors/matrix_box.h"
#include "model/events.h"
#include "views/editors/matrix_view.h"
#include "views/mixer/mixer_window.h"

namespace {

bool Interactive(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ListItem:
    case QAccessible::ScrollBar:
    case QAccessible::PageTab:
    case QAccessible::Cell:
      return true;
    default:
      return false;
  }
}

// "role under parent" of every control in the tree without a name.
void CollectUnnamed(QAccessibleInterface* node, QStringList& unnamed, int depth = 0) {
  if (node == nullptr || depth > 30) return;
  if (Interactive(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
    const QObject* object = node->object();
    unnamed << QStringLiteral("%1 %2 under %3")
                   .arg(int(node->role()))
                   .arg(object ? object->objectName() + "/" + object->metaObject()->className() : QStringLiteral("part"))
                   .arg(node->parent() ? node->parent()->text(QAccessible::Name) : QString());
  }
  for (int i = 0; i < node->childCount(); ++i) CollectUnnamed(node->child(i), unnamed, depth + 1);
}

QStringList Unnamed(QWidget* widget) {
  QStringList unnamed;
  CollectUnnamed(QAccessible::queryAccessibleInterface(widget), unnamed);
  return unnamed;
}

// Fields (edits, spin boxes, lists, sliders) that take their name neither from a label tied to
// them nor from a name of their own: a reader would say their value, or nothing.
QStringList UntiedFields(QWidget* dialog) {
  QStringList untied;
  QList<QWidget*> fields;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
        qobject_cast<QAbstractItemView*>(w) || (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                                                !qobject_cast<QComboBox*>(w->parentWidget()))) {
      if (!qobject_cast<QScrollBar*>(w) && w->window() == dialog) fields << w;
    }
  }
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  for (QWidget* field : fields) {
    bool tied = !field->accessibleName().isEmpty();
    for (QLabel* label : labels) tied = tied || label->buddy() == field;
    if (!tied) untied << field->objectName() + QLatin1Char('/') + field->metaObject()->className();
  }
  return untied;
}

QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QAccessibleInterface* child = parent->child(i);
    if (child != nullptr && child->text(QAccessible::Name) == name) return child;
  }
  return nullptr;
}

}  // namespace

class AccessibleViewsTest : public QObject {
  Q_OBJECT

  ManualTimerService* clock = nullptr;
  std::unique_ptr<CMidiEngine> engine;

private slots:
  void initTestCase() {
    InstallAccessibleViews();
    LoadShellResources(TheShellHandles());
    auto timers = std::make_unique<ManualTimerService>();
    clock = timers.get();
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::make_unique<RecordingMidiPorts>(clock), std::move(timers));
    TheSong().Reset();
    engine->Init(&TheSong());
    TheCommandBlock().engine = engine.get();
  }
  void cleanupTestCase() {
    TheCommandBlock().engine = nullptr;
    engine->Stop();
    engine->Shutdown();
  }
  void init() {
    engine->Stop();
    TheSong().Reset();
    engine->SetPosition(0);
  }

  // Each dialog's fields, lists and buttons are named, by their labels where they have one.
  void dialogsNameEveryControl_data() {
    QTest::addColumn<std::function<QDialog*()>>("make");
    CSong& song = TheSong();
    CMidiEngine* e = engine.get();
    static InstrumentSelection selection;
    QTest::newRow("metronome") << std::function<QDialog*()>([&song] { return new MetronomeDialog(nullptr, song, TheSettings()); });
    QTest::newRow("recording options") << std::function<QDialog*()>([e] { return new RecordingOptionsDialog(nullptr, *e); });
    QTest::newRow("MIDI devices") << std::function<QDialog*()>([e] { return new MidiDevicesDialog(nullptr, *e); });
    QTest::newRow("sequence information") << std::function<QDialog*()>([&song] { return new SequenceInfoDialog(nullptr, song); });
    QTest::newRow("quantise") << std::function<QDialog*()>([&song] { return new QuantiseDialog(nullptr, song, nullptr, [] {}); });
    QTest::newRow("transform") << std::function<QDialog*()>([&song] { return new TransformDialog(nullptr, song, nullptr, [] {}); });
    QTest::newRow("instrument") << std::function<QDialog*()>([&song, e] { return new InstrumentDialog(nullptr, selection, song, *e); });
    QTest::newRow("MIDI file format") << std::function<QDialog*()>([] { return new MidiFormatDialog(nullptr); });
  }
  void dialogsNameEveryControl() {
    QFETCH(std::function<QDialog*()>, make);
    std::unique_ptr<QDialog> dialog(make());
    dialog->show();
    QCOMPARE(Unnamed(dialog.get()).join(QStringLiteral("; ")), QString());
    QCOMPARE(UntiedFields(dialog.get()).join(QStringLiteral("; ")), QString());
  }

  // The labels tied are the ones beside the fields on screen.
  void dialogFieldsTakeTheirOwnLabels() {
    std::unique_ptr<QDialog> metronome(new MetronomeDialog(nullptr, TheSong(), TheSettings()));
    metronome->show();
    for (const auto& [id, name, group] : {std::tuple{kMetronomeBeatNote, "Note:", "Temps"},
                                          std::tuple{kMetronomeBarVelocity, "Velocité:", "Mesures"},
                                          std::tuple{kMetronomeBarChannel, "Canal:", "Mesures"}}) {
      auto* list = metronome->findChild<QComboBox*>(QStringLiteral("control%1").arg(id));
      QVERIFY(list != nullptr);
      // On Linux a list is named by its value and points at its label.
      QAccessibleInterface* field = QAccessible::queryAccessibleInterface(list);
      const auto labels = field->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels.first().first->text(QAccessible::Name), QString::fromUtf8(name));
      QCOMPARE(field->text(QAccessible::Description), QString::fromUtf8(group));
    }
    std::unique_ptr<QDialog> transform(new TransformDialog(nullptr, TheSong(), nullptr, [] {}));
    transform->show();
    auto* seed = transform->findChild<QWidget*>(QStringLiteral("seed"));
    QCOMPARE(QAccessible::queryAccessibleInterface(seed)->text(QAccessible::Name), QStringLiteral("Graine :"));
  }

  // Lecture and Stop pressed through their actions drive the engine, and the buttons read it back.
  void commandBlockButtonsActAndReadBack() {
    auto window = std::make_unique<CommandBlockWindow>(TheCommandBlock(), nullptr, AppWindowContext());
    window->show();
    QAccessibleInterface* block = QAccessible::queryAccessibleInterface(window.get());
    QCOMPARE(block->role(), QAccessible::ToolBar);
    QCOMPARE(Unnamed(window.get()), QStringList());
    QAccessibleInterface* play = ChildNamed(block, QStringLiteral("Lecture"));
    QAccessibleInterface* stop = ChildNamed(block, QStringLiteral("Stop"));
    QAccessibleInterface* loop = ChildNamed(block, QStringLiteral("Boucle"));
    QVERIFY(play && stop && loop);
    QVERIFY(!play->state().pressed);
    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(engine->playing.load(), 1);
    QVERIFY(play->state().pressed);
    stop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(engine->playing.load(), 0);
    window->Poll();
    QVERIFY(!play->state().pressed);

    QVERIFY(loop->state().checkable);
    const bool before = loop->state().checked;
    loop->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(loop->state().checked, !before);
    QCOMPARE(TheSong().GetTransportOption() != 0, !before);

    // The displays read their texts; the tempo is a number too.
    QAccessibleInterface* tempo = ChildNamed(block, QStringLiteral("Tempo"));
    QVERIFY(tempo && tempo->valueInterface() && tempo->textInterface());
    QCOMPARE(tempo->valueInterface()->currentValue().toInt(), engine->tempo.load());
    QAccessibleInterface* position = ChildNamed(block, QStringLiteral("Position de lecture"));
    QCOMPARE(position->textInterface()->text(0, position->textInterface()->characterCount()), QStringLiteral("0001.01.000"));
  }

  // A fader set through its value interface sets the song's volume as one undo step.
  void mixerFadersAreSlidersWithValues() {
    auto view = std::make_unique<MixerView>();
    auto mixer = std::make_unique<MixerWindow>(std::move(view), WindowContext{TheSong(), *engine, TheSettings(), TheShellHandles()});
    mixer->resize(600, 560);
    mixer->show();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(mixer.get());
    QCOMPARE(Unnamed(mixer.get()), QStringList());
    QAccessibleInterface* volume = ChildNamed(root, QStringLiteral("Volume piste 3"));
    QVERIFY(volume && volume->role() == QAccessible::Slider && volume->valueInterface());
    volume->valueInterface()->setCurrentValue(77);
    QCOMPARE(TheSong().GetTrackVolume(2), 77);
    QCOMPARE(volume->valueInterface()->currentValue().toInt(), 77);
    QAccessibleInterface* mute = ChildNamed(root, QStringLiteral("Muet piste 3"));
    QVERIFY(mute && !mute->state().checked);
    mute->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(mute->state().checked);
    QCOMPARE(TheSong().GetTrackMute(2), 1);
    // Strips scrolled out of the window say so.
    QAccessibleInterface* last = ChildNamed(root, QStringLiteral("Volume piste 16"));
    QVERIFY(last->state().offscreen);
    QVERIFY(!volume->state().offscreen);
  }

  // The arrangement lists the markers and only the sequences that show; a deleted sequence's
  // object goes invalid instead of reading freed memory.
  void arrangementListsTheVisibleSequences() {
    CSong& song = TheSong();
    auto add = [&song](int track, int start, int end, const char* name) {
      SequenceHeader header;
      header.track = track;
      header.startTick = start;
      header.endTick = end;
      std::snprintf(header.name, sizeof header.name, "%s", name);
      return song.AddSequence(header);
    };
    const int quarter = song.GetTicksPerQuarter();
    CSequence* first = add(0, 0, 4 * quarter, "Intro");
    add(1, quarter, 2 * quarter, "Basse");
    add(2, 100000000, 100000000 + quarter, "Loin");  // far to the right of the window
    auto record = std::make_unique<ArrangementView>();
    record->column = std::make_unique<TrackColumn>(AppWindowContext());
    auto window = std::make_unique<ArrangementWindow>(std::move(record), nullptr, AppWindowContext());
    window->resize(1000, 500);
    window->show();
    QCOMPARE(Unnamed(window.get()), QStringList());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->EditorBox());
    QCOMPARE(list->role(), QAccessible::List);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) names << list->child(i)->text(QAccessible::Name);
    QCOMPARE(names, (QStringList{QStringLiteral("Pointeur de position"), QStringLiteral("Locateur gauche"),
                                 QStringLiteral("Locateur droit"), QStringLiteral("Intro, piste 1, de 0001.01.000 à 0002.01.000"),
                                 QStringLiteral("Basse, piste 2, de 0001.02.000 à 0001.03.000")}));
    QAccessibleInterface* intro = list->child(3);
    QCOMPARE(list->indexOfChild(intro), 3);
    QVERIFY(!intro->state().selected);
    intro->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(intro->state().selected);
    QCOMPARE(first->selected, 1);
    // The tool palette: five radio buttons, the arrow checked.
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(window.get());
    QAccessibleInterface* scissors = ChildNamed(pane, QStringLiteral("Outil ciseaux"));
    QVERIFY(scissors && !scissors->state().checked);
    scissors->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window->View().currentTool, int(kToolScissors));
    QVERIFY(scissors->state().checked);

    // Once the event loop turns the list is shorter, and at the turn after the one that
    // gathered it the deleted sequence's object is gone.
    const QAccessible::Id introId = QAccessible::uniqueId(intro);
    song.DeleteSequence(first, 1);
    QTest::qWait(1);
    QCOMPARE(list->childCount(), 4);
    QTest::qWait(1);
    QVERIFY(QAccessible::accessibleInterface(introId) == nullptr);
    // An edit from a key is seen at once, in the same turn.
    list->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(list->childCount(), 4);
    QTest::keyClick(window->EditorBox(), Qt::Key_Delete);
    QCOMPARE(list->childCount(), 3);
  }

  // The matrix grid lists the notes that show, with pitch, start, length and velocity; a note
  // scrolled out of the grid has no item.
  void matrixListsTheVisibleNotes() {
    CSong& song = TheSong();
    const int quarter = song.GetTicksPerQuarter();
    SequenceHeader header;
    header.endTick = 400 * quarter;
    CSequence* sequence = song.AddSequence(header);
    auto note = [&](int tick, int pitch, int velocity) {
      CObjectEventNote* n = song.AddNote(sequence);
      n->tick = tick;
      n->endTick = tick + quarter;
      n->note = static_cast<uint8_t>(pitch);
      n->velocity = static_cast<uint8_t>(velocity);
      return n;
    };
    note(0, 72, 100);           // C4 in the view's rows
    note(quarter, 74, 64);      // D4
    note(300 * quarter, 72, 1);  // far right of the grid
    note(0, 10, 90);            // far below the grid
    MatrixView view;
    view.sequence = sequence;
    view.offsetY = -400;
    QWidget parent;
    parent.resize(800, 600);
    auto* box = new MatrixBox(view, WindowContext{song, *engine, TheSettings(), TheShellHandles()}, &parent);
    box->setGeometry(0, 0, 800, 600);
    parent.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box);
    QCOMPARE(list->role(), QAccessible::List);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) names << list->child(i)->text(QAccessible::Name);
    QCOMPARE(names, (QStringList{QStringLiteral("C4, 0001.01.000, longueur %1, vélocité 100").arg(quarter),
                                 QStringLiteral("D4, 0001.02.000, longueur %1, vélocité 64").arg(quarter)}));
    QAccessibleInterface* second = list->child(1);
    QCOMPARE(second->valueInterface()->currentValue().toInt(), 64);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(second->state().selected);
    QVERIFY(!list->child(0)->state().selected);
  }
};

QTEST_MAIN(AccessibleViewsTest)
#include "accessible_views_test.moc"
