// What the mouse changes in the mixer and the track column reaches a screen reader: a fader
// dragged is a value change of that strip's volume, a click on a mute or solo button a change
// of that switch's checked state; parts the mouse left alone say nothing. Solo is a part of its
// own in both views.
#include <QAccessible>
#include <QtTest>
#include <memory>
#include <set>
#include <utility>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/accessibility/accessibility_factory.h"
#include "views/accessibility/change_announcer.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/track_column.h"
#include "views/mixer/mixer_window.h"

namespace {

using Heard = std::set<std::pair<QString, bool>>;  // the part's name, a switch or a value

// Listens to the announcer the view's accessible interface made, by the parts' names.
class Listener {
public:
  explicit Listener(QWidget* view) : accessible(QAccessible::queryAccessibleInterface(view)) {
    auto* announcer = view->findChild<ChangeAnnouncer*>(QString(), Qt::FindDirectChildrenOnly);
    if (announcer == nullptr) return;
    QObject::connect(announcer, &ChangeAnnouncer::Changed, announcer, [this](quintptr key, bool isSwitch) {
      for (int i = 0; i < accessible->childCount(); ++i) {
        if (accessible->child(i) == nullptr) continue;
        // The parts' keys are their indices in both views.
        if (static_cast<quintptr>(i) == key) heard.insert({accessible->child(i)->text(QAccessible::Name), isSwitch});
      }
    });
    ready = true;
  }
  bool ready = false;
  Heard heard;

private:
  QAccessibleInterface* accessible;
};

}  // namespace

class ChangeAnnouncerTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    InstallAccessibleViews();
    LoadShellResources(TheShellHandles());
    ChangeAnnouncer::WatchWithoutReader(true);
  }

  void mixerMouseChangesAreAnnounced() {
    TheSong().Reset();
    MixerWindow mixer(std::make_unique<MixerView>(), AppWindowContext());
    mixer.resize(400, 560);
    mixer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mixer));
    Listener listener(&mixer);
    QVERIFY(listener.ready);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&mixer);
    bool soloPart = false;
    for (int i = 0; i < accessible->childCount(); ++i) soloPart |= accessible->child(i)->text(QAccessible::Name) == "Solo piste 2";
    QVERIFY(soloPart);

    // The fader of strip 2 dragged down by 20 pixels.
    const QPoint cap = mixer.FaderCapRect(1).center();
    const int volume = TheSong().GetTrackVolume(1);
    QTest::mousePress(&mixer, Qt::LeftButton, Qt::NoModifier, cap);
    QTest::mouseMove(&mixer, cap + QPoint(0, 20));
    QTest::mouseRelease(&mixer, Qt::LeftButton, Qt::NoModifier, cap + QPoint(0, 20));
    QVERIFY(TheSong().GetTrackVolume(1) != volume);
    QTRY_COMPARE(listener.heard, (Heard{{QStringLiteral("Volume piste 2"), false}}));
    listener.heard.clear();
    QTest::mouseClick(&mixer, Qt::LeftButton, Qt::NoModifier, mixer.MuteButtonRect(2).center());
    QTest::mouseClick(&mixer, Qt::LeftButton, Qt::NoModifier, mixer.SoloButtonRect(3).center());
    QVERIFY(TheSong().GetTrackMute(2) != 0 && TheSong().GetTrackSolo(3) != 0);
    QTRY_COMPARE(listener.heard, (Heard{{QStringLiteral("Muet piste 3"), true}, {QStringLiteral("Solo piste 4"), true}}));
    // A click on nothing says nothing.
    listener.heard.clear();
    QTest::mouseClick(&mixer, Qt::LeftButton, Qt::NoModifier, QPoint(mixer.width() - 2, 2));
    QTest::qWait(20);
    QCOMPARE(listener.heard, Heard{});
    TheSong().Reset();
  }

  void trackColumnMouseChangesAreAnnounced() {
    TheSong().Reset();
    auto record = std::make_unique<ArrangementView>();
    record->column = std::make_unique<TrackColumn>(AppWindowContext());
    ArrangementWindow window(std::move(record), nullptr, AppWindowContext());
    window.resize(1000, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* column = static_cast<TrackColumnBox*>(window.TrackColumnWindow());
    Listener listener(column);
    QVERIFY(listener.ready);
    const QPoint origin = column->ClientOrigin();
    QTest::mouseClick(column, Qt::LeftButton, Qt::NoModifier,
                      QPoint(TrackColumnBox::kMuteX + 7, column->ButtonTop(1) + 7) + origin);
    QTest::mouseClick(column, Qt::LeftButton, Qt::NoModifier,
                      QPoint(TrackColumnBox::kSoloX + 7, column->ButtonTop(0) + 7) + origin);
    QVERIFY(TheSong().GetTrackMute(1) != 0 && TheSong().GetTrackSolo(0) != 0);
    QTRY_COMPARE(listener.heard, (Heard{{QStringLiteral("Muet piste 2"), true}, {QStringLiteral("Solo piste 1"), true}}));
    TheSong().Reset();
  }
};

QTEST_MAIN(ChangeAnnouncerTest)
#include "change_announcer_test.moc"
