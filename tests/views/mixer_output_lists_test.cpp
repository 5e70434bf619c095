// The lists under the mixer strips that choose each track's MIDI output: one per strip, under
// it and moving with it, showing the track's output (missing ones marked), listing every output
// when opened, and giving the chosen one to the track.
#include <QAbstractItemView>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "views/mixer/mixer_output_lists.h"
#include "views/mixer/mixer_window.h"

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
  std::unique_ptr<MixerWindow> window;

  explicit Harness(QSize client) {
    song.Reset();
    engine.Init(&song);
    window = std::make_unique<MixerWindow>(std::make_unique<MixerView>(), WindowContext{song, engine, settings, TheShellHandles()});
    window->resize(client + QSize(MixerWindow::kScrollBarExtent, MixerWindow::kScrollBarExtent));
    window->show();
  }
  ~Harness() {
    window.reset();
    engine.Shutdown();
  }
  MixerOutputList* List(int track) const { return window->OutputLists()->List(track); }
};

QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  return entries;
}

}  // namespace

class MixerOutputListsTest : public QObject {
  Q_OBJECT

private slots:
  void aListUnderEveryStripShowsAndChoosesTheOutput() {
    Harness h(QSize(1000, 530));
    for (int t = 0; t < 16; ++t) {
      MixerOutputList* list = h.List(t);
      QVERIFY(list);
      QCOMPARE(list->geometry(), QRect(60 * t + 10, 507, 60, 22));
      QCOMPARE(list->isVisible(), 60 * t + 70 <= 1000);  // wholly inside the client area or hidden
      QCOMPARE(list->currentText(), QStringLiteral("Sortie des périphériques MIDI"));
    }
    MixerOutputList* list = h.List(3);
    list->showPopup();
    QCOMPARE(Entries(list), (QStringList{"Sortie des périphériques MIDI", "Test out -1", "Test out 0", "Test out 1"}));
    QCOMPARE(list->currentIndex(), 0);
    list->hidePopup();
    list->setCurrentIndex(3);
    emit list->activated(3);
    QCOMPARE(h.engine.TrackOutput(3), std::string("Test out 1"));
    QCOMPARE(h.song.GetTrackOutputName(3), std::string("Test out 1"));
    QCOMPARE(list->currentText(), QStringLiteral("Test out 1"));
    // A choice made elsewhere (the track column) shows on the next refresh.
    h.engine.SetTrackOutput(4, "Test out -1");
    QTRY_COMPARE_WITH_TIMEOUT(h.List(4)->currentText(), QStringLiteral("Test out -1"), 2000);
  }

  void aMissingPortIsShownAndTheListsFollowTheScroll() {
    Harness h(QSize(500, 300));
    h.engine.SetTrackOutput(0, "Expandeur USB");
    QTRY_COMPARE_WITH_TIMEOUT(h.List(0)->currentText(), QStringLiteral("Expandeur USB (absente)"), 2000);
    QCOMPARE(h.List(0)->toolTip(), QStringLiteral("Sortie MIDI de la piste 1 : Expandeur USB (absente)"));
    // The client is 300 high: the lists lie below it until the mixer scrolls down.
    QVERIFY(!h.List(0)->isVisible());
    h.window->VerticalBar()->setValue(230);
    h.window->Scroll(Qt::Vertical, ScrollCode::Track);
    const int offsetY = h.window->View().offsetY;
    QVERIFY(offsetY < 0);
    QCOMPARE(h.List(0)->y(), offsetY + 507);
    QCOMPARE(h.List(0)->isVisible(), offsetY + 507 + 22 <= 300);
    h.window->HorizontalBar()->setValue(120);
    h.window->Scroll(Qt::Horizontal, ScrollCode::Track);
    QCOMPARE(h.List(2)->x(), h.window->View().offsetX + 130);
  }
};

QTEST_MAIN(MixerOutputListsTest)
#include "mixer_output_lists_test.moc"
