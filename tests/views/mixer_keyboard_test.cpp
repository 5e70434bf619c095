// The mixer from the keyboard: Tab round the strips, the fader and balance by arrows, M and B
// switching, each change one undo step, the strip scrolled into view and marked.
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/mixer/mixer_keyboard.h"
#include "views/mixer/mixer_window.h"

class MixerKeyboardTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MixerWindow> mixer;

private slots:
  void initTestCase() { LoadShellResources(TheShellHandles()); }
  void init() {
    TheSong().Reset();
    mixer = std::make_unique<MixerWindow>(std::make_unique<MixerView>(), WindowContext{TheSong(), TheEngine(), TheSettings(), TheShellHandles()});
    mixer->resize(400, 560);
    mixer->show();
    QVERIFY(QTest::qWaitForWindowExposed(mixer.get()));
    mixer->setFocus(Qt::OtherFocusReason);
    QVERIFY(mixer->hasFocus());
  }
  void cleanup() { mixer.reset(); }

  void tabWalksTheStripsAndArrowsSetThem() {
    MixerKeyboard* keyboard = KeyboardOf(mixer.get());
    QVERIFY(keyboard != nullptr);
    QTest::keyClick(mixer.get(), Qt::Key_Tab);
    QTest::keyClick(mixer.get(), Qt::Key_Tab);
    QCOMPARE(keyboard->Strip(), 2);
    QVERIFY(mixer->hasFocus());  // Tab stayed in the mixer
    const int volume = TheSong().GetTrackVolume(2);
    QTest::keyClick(mixer.get(), Qt::Key_Up);
    QTest::keyClick(mixer.get(), Qt::Key_PageDown);
    QCOMPARE(TheSong().GetTrackVolume(2), volume + 1 - 10);
    const int balance = TheSong().GetTrackBalance(2);
    QTest::keyClick(mixer.get(), Qt::Key_Left);
    QCOMPARE(TheSong().GetTrackBalance(2), balance - 1);
    QTest::keyClick(mixer.get(), Qt::Key_M);
    QCOMPARE(TheSong().GetTrackMute(2), 1);
    const int balanceOn = TheSong().GetTrackBalanceOn(2);
    QTest::keyClick(mixer.get(), Qt::Key_B);
    QCOMPARE(TheSong().GetTrackBalanceOn(2), balanceOn ? 0 : 1);
    QTest::keyClick(mixer.get(), Qt::Key_S);
    QCOMPARE(TheSong().GetTrackSolo(2), 1);
    // Each change is its own step: five undos give the strip back as it was.
    for (int i = 0; i < 5; ++i) TheSong().history.Undo(TheSong());
    QCOMPARE(TheSong().GetTrackVolume(2), volume);
    QCOMPARE(TheSong().GetTrackBalance(2), balance);
    QCOMPARE(TheSong().GetTrackMute(2), 0);
    QCOMPARE(TheSong().GetTrackBalanceOn(2), balanceOn);
    // Solo is no edit: the undos leave it, S again puts it out.
    QCOMPARE(TheSong().GetTrackSolo(2), 1);
    QTest::keyClick(mixer.get(), Qt::Key_S);
    QCOMPARE(TheSong().GetTrackSolo(2), 0);
    // Other strips were not touched; Shift+Tab from the first goes round to the last.
    QCOMPARE(TheSong().GetTrackVolume(1), volume);
    for (int i = 0; i < 3; ++i) QTest::keyClick(mixer.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(keyboard->Strip(), 15);
  }

  void theStripReachedIsInViewAndMarked() {
    for (int i = 0; i < 10; ++i) QTest::keyClick(mixer.get(), Qt::Key_Tab);
    const int left = mixer->StripX(10);
    QVERIFY2(left >= 0 && left + MixerWindow::kStripWidth <= mixer->ClientRect().width(), qPrintable(QString::number(left)));
    QWidget* mark = nullptr;
    for (QWidget* child : mixer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->testAttribute(Qt::WA_TransparentForMouseEvents)) mark = child;
    }
    QVERIFY(mark != nullptr && mark->isVisible());
    QCOMPARE(mark->geometry().left(), left);
    QTest::mouseClick(mixer.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!mark->isVisible());
  }
};

QTEST_MAIN(MixerKeyboardTest)
#include "mixer_keyboard_test.moc"
