// The track column's context menu that chooses a track's MIDI output: the devices dialog's
// output first, then every output listed; the choice reaches the engine and the song; a port
// the song names that is not there is shown as missing.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "views/arrangement/track_column.h"
#include "views/arrangement/track_output_menu.h"

namespace {

struct Harness {
  Settings settings = [] {
    Settings s;
    SetDefaultSettings(s);
    s.outputDevice = 0;
    return s;
  }();
  CSong song{&settings};
  RecordingMidiPorts* ports = new RecordingMidiPorts();
  CMidiEngine engine{&settings, std::unique_ptr<MidiPortFactory>(ports), std::make_unique<ManualTimerService>()};
  QWidget parent;
  TrackColumn column{WindowContext{song, engine, settings, TheShellHandles()}};

  Harness() {
    song.Reset();
    engine.Init(&song);
    parent.resize(400, 600);
    column.Create(&parent);
    column.window->setGeometry(40, 25, 240, 575);
    parent.show();
  }
  ~Harness() { engine.Shutdown(); }
  // Right-clicks lane `track` and returns the menu that opened.
  QMenu* OpenMenu(int track) {
    TrackColumnBox* window = column.window.data();
    const QPoint at = window->ClientOrigin() + window->LaneRect(track).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
    QApplication::sendEvent(window, &event);
    return window->findChild<QMenu*>(QStringLiteral("TrackOutputMenu"));
  }
};

QStringList Texts(const QMenu* menu, QStringList* checked = nullptr) {
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    texts << action->text();
    if (checked && action->isChecked()) *checked << action->text();
  }
  return texts;
}

QAction* Item(const QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

class TrackOutputMenuTest : public QObject {
  Q_OBJECT

private slots:
  void rightClickOffersTheOutputsAndTheChoiceReachesTheEngineAndTheSong() {
    Harness h;
    QMenu* menu = h.OpenMenu(2);
    QVERIFY(menu);
    QStringList checked;
    QCOMPARE(Texts(menu, &checked), (QStringList{"Sortie des périphériques MIDI", "Test out -1", "Test out 0", "Test out 1",
                                                 "Renommer la piste...\tF2"}));
    QCOMPARE(checked, QStringList{"Sortie des périphériques MIDI"});
    Item(menu, "Test out 1")->trigger();
    QCOMPARE(h.engine.TrackOutput(2), std::string("Test out 1"));
    QCOMPARE(h.song.GetTrackOutputName(2), std::string("Test out 1"));
    QCOMPARE(h.song.GetModified(), 1);
    QCOMPARE(h.engine.OpenOutputCount(), 2);
    menu->close();
    QTest::qWait(1);

    // Opened again, the menu shows the choice; the default entry takes it back.
    menu = h.OpenMenu(2);
    QVERIFY(menu);
    checked.clear();
    Texts(menu, &checked);
    QCOMPARE(checked, QStringList{"Test out 1"});
    Item(menu, "Sortie des périphériques MIDI")->trigger();
    QCOMPARE(h.engine.TrackOutput(2), std::string());
    QCOMPARE(h.engine.OpenOutputCount(), 1);
  }

  void aPortTheSongNamesThatIsNotThereIsShownMissing() {
    Harness h;
    h.song.SetTrackOutputName(5, "Expandeur USB");  // as a song file read elsewhere gives it
    const std::vector<TrackOutputChoice> choices = TrackOutputChoices(h.engine, 5);
    QCOMPARE(choices.back().text, QStringLiteral("Expandeur USB (absente)"));
    QVERIFY(choices.back().current && choices.back().missing);
    QCOMPARE(h.engine.TrackOutputMissing(5), 1);
    // The other tracks are untouched.
    QVERIFY(TrackOutputChoices(h.engine, 4).front().current);
  }
};

QTEST_MAIN(TrackOutputMenuTest)
#include "track_output_menu_test.moc"
