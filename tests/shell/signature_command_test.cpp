// " Changement signature " from the frame's menu opens the signature dialog at the position's
// bar, and what it sets reaches the song and the command block's signature.
#include <QAction>
#include <QSpinBox>
#include <QtTest>

#include "dialogs/signature_dialog.h"
#include "engine/midi_engine.h"
#include "model/signature_changes.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell_test_support.h"

class SignatureCommandTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  ScriptedPlatformServices& Scripted() { return *fixture.platform; }
  MainFrame& Frame() { return *fixture.frame; }

private slots:
  void init() { fixture.Start(); }
  void cleanup() {
    QCOMPARE(Scripted().unexpected, 0);
    QVERIFY(Scripted().AllAnswersUsed());
    fixture.Stop();
  }

  void opensTheDialogAtThePositionAndItsChangesStay() {
    QAction* item = Frame().Menu().Command(kCommandTimeSignature);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral(" Changement signature "));
    SendFrameCommand(kCommandNew);
    const int q = TheSong().GetTicksPerQuarter();
    TheEngine().positionTick = static_cast<uint32_t>(8 * q + 5);  // inside bar 3
    int shownBar = 0;
    Scripted().AnswerModal([&](QDialog& dialog) {
      auto& signature = static_cast<SignatureDialog&>(dialog);
      shownBar = signature.BarField()->value();
      signature.NumeratorField()->setValue(3);
      signature.Apply();
      return 1;
    });
    SendFrameCommand(kCommandTimeSignature);
    QCOMPARE(shownBar, 3);
    QCOMPARE(ListSignatureChanges(TheSong()), (std::vector<SignatureChange>{{0, 4, 4}, {2, 3, 4}}));
    // The command block shows the signature now in effect at the position.
    QCOMPARE(static_cast<int>(TheEngine().signature[0].load()), 3);
    QVERIFY(Frame().Menu().Command(kCommandUndo)->isEnabled());
  }
};

QTEST_MAIN(SignatureCommandTest)
#include "signature_command_test.moc"
