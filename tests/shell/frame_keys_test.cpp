// The frame's keyboard: the menu's shortcuts and mnemonics, F10, the transport keys (which a
// text field keeps for typing) and the keys that switch and close the child windows.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/song.h"
#include "ui/commands.h"
#include "shell/frame_keys.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "shell_test_support.h"
#include "views/arrangement/command_block.h"

class FrameKeysTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  QTemporaryDir dir;
  std::unique_ptr<CMidiEngine> engine;
  ScriptedPlatformServices& Scripted() { return *fixture.platform; }
  MainFrame& Frame() { return *fixture.frame; }

  void ShowFrame() {
    Frame().show();
    Frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Frame()));
  }

private slots:
  void initTestCase() {
    // The transport keys drive the command block's engine: one on a manual clock here.
    auto timers = std::make_unique<ManualTimerService>();
    auto ports = std::make_unique<RecordingMidiPorts>(timers.get());
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::move(ports), std::move(timers));
    engine->Init(&TheSong());
    TheCommandBlock().engine = engine.get();
  }
  void cleanupTestCase() {
    TheCommandBlock().engine = nullptr;
    engine->Stop();
    engine->Shutdown();
  }
  void init() { fixture.Start(); }
  void cleanup() {
    engine->Stop();
    QCOMPARE(Scripted().unexpected, 0);
    QVERIFY(Scripted().AllAnswersUsed());
    fixture.Stop();
  }

  // Each shortcut is shown by its item and, pressed in the frame, opens that command's dialog.
  void menuShortcutsRunTheirCommand_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("dialog");  // the file dialog's title, or the modal dialog's name
    QTest::newRow("open") << int(kCommandOpen) << QKeySequence("Ctrl+O") << "Ouvrir un fichier Sequence Quorla...";
    QTest::newRow("save (untitled)") << int(kCommandSave) << QKeySequence("Ctrl+S") << "Enregistrer sous...";
    QTest::newRow("save as") << int(kCommandSaveAs) << QKeySequence("Ctrl+Shift+S") << "Enregistrer sous...";
    QTest::newRow("import") << int(kCommandImport) << QKeySequence("Ctrl+I") << "Importer un fichier Midi...";
    QTest::newRow("export") << int(kCommandExportMidi) << QKeySequence("Ctrl+E") << "Exporter en fichier MIDI sous...";
    QTest::newRow("help") << int(kCommandHelp) << QKeySequence("F1") << "HelpDialog";
  }
  void menuShortcutsRunTheirCommand() {
    QFETCH(int, command);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, dialog);
    ShowFrame();
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    TheSong().SetTempo(0, 100);  // modified, so " Enregistrer " is offered
    QCOMPARE(Frame().Menu().Command(command)->shortcut(), keys);
    QCOMPARE(Frame().Menu().Command(command)->shortcut().toString(QKeySequence::NativeText), keys.toString(QKeySequence::NativeText));

    if (command == kCommandOpen) Scripted().AnswerMessage(MessageAnswer::No);  // the save question
    if (dialog == QLatin1String("HelpDialog")) {
      Scripted().AnswerModal([](QDialog&) { return 0; });
    } else {
      Scripted().AnswerFile(QString());
    }
    // From the command block too: it is a window of its own.
    QWidget* block = TheShellHandles().commandBlock;
    QVERIFY(block != nullptr);
    QTest::keySequence(command == kCommandImport ? block : &Frame(), keys);
    if (dialog == QLatin1String("HelpDialog")) {
      QCOMPARE(Scripted().modalDialogs.size(), size_t(1));
    } else {
      QCOMPARE(Scripted().fileRequests.size(), size_t(1));
      QCOMPARE(Scripted().fileRequests[0].title, dialog);
    }
  }

  void newAndQuitByKeys() {
    ShowFrame();
    QCOMPARE(Frame().Menu().Command(kCommandNew)->shortcut(), QKeySequence("Ctrl+N"));
    QCOMPARE(Frame().Menu().Command(kCommandQuit)->shortcut(), QKeySequence("Ctrl+Q"));
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+Q"));
    QVERIFY(!Frame().isVisible());
  }

  // Alt and the underlined letter open each pop-up; the letters differ; F10 opens the first.
  void mnemonicsAndF10OpenTheMenus() {
    ShowFrame();
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));  // every pop-up enabled
    QSet<QChar> letters;
    for (QMenu* popup : Frame().Menu().popups) {
      const QString title = popup->title();
      const qsizetype mark = title.indexOf(QLatin1Char('&'));
      QVERIFY2(mark >= 0, qPrintable(title));
      letters.insert(title[mark + 1].toLower());
      QTest::keyClick(&Frame(), title[mark + 1].toLower().toLatin1(), Qt::AltModifier);
      QTRY_COMPARE(QApplication::activePopupWidget(), popup);
      popup->close();
      QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    QCOMPARE(letters.size(), Frame().Menu().popups.size());
    QTest::keyClick(&Frame(), Qt::Key_F10);
    QCOMPARE(Frame().menuBar()->activeAction(), Frame().Menu().popups[kPopupFile]->menuAction());
  }

  // Space plays and stops, R records, Home stops and goes to the start; a text field keeps
  // them; without a project they do nothing.
  void transportKeys() {
    ShowFrame();
    QTest::keyClick(&Frame(), Qt::Key_Space);
    QCOMPARE(engine->playing.load(), 0);  // no project yet

    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));
    QTest::keyClick(&Frame(), Qt::Key_Space);
    QCOMPARE(engine->playing.load(), 1);
    QTest::keyClick(&Frame(), Qt::Key_Space);
    QCOMPARE(engine->playing.load(), 0);

    QTest::keyClick(&Frame(), Qt::Key_R);
    QCOMPARE(engine->playing.load(), 1);
    QCOMPARE(engine->recording.load(), 1);
    QTest::keyClick(&Frame(), Qt::Key_Space);
    QCOMPARE(engine->playing.load(), 0);

    engine->SetPosition(960);
    QCOMPARE(engine->positionTick.load(), 960u);
    QVERIFY(engine->Play(RecordMode::kPlayOnly));
    QTest::keyClick(&Frame(), Qt::Key_Home);
    QCOMPARE(engine->playing.load(), 0);
    QCOMPARE(engine->positionTick.load(), 0u);

    // An open menu keeps its keys.
    QMenu* file = Frame().Menu().popups[kPopupFile];
    Frame().menuBar()->setActiveAction(file->menuAction());
    QTRY_COMPARE(QApplication::activePopupWidget(), file);
    QTest::keyClick(file, Qt::Key_R);
    QCOMPARE(engine->playing.load(), 0);
    file->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // In a text field a blank, an R and Home stay typing.
    auto* field = new QLineEdit(&Frame());
    field->show();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("1 r"));
    QCOMPARE(field->text(), QStringLiteral("1 r"));
    QTest::keyClick(field, Qt::Key_Home);
    QCOMPARE(field->cursorPosition(), 0);
    QCOMPARE(engine->playing.load(), 0);
    delete field;
    // The command block is a window of its own: the keys work there as in the frame.
    QWidget* block = TheShellHandles().commandBlock;
    QVERIFY(block != nullptr);
    QTest::keyClick(block, Qt::Key_Space);
    QCOMPARE(engine->playing.load(), 1);
  }

  // A held key comes from X as releases and presses of the same time, which Qt does not always
  // mark as repeats: a held Space starts once and the next stroke stops.
  void aHeldSpaceStartsOnce() {
    ShowFrame();
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));
    const auto press = [&](unsigned long at) {
      if (!qt_sendShortcutOverrideEvent(&Frame(), at, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "))) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        key.setTimestamp(at);
        QApplication::sendEvent(&Frame(), &key);
      }
    };
    const auto release = [&](unsigned long at) {
      QKeyEvent key(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      key.setTimestamp(at);
      QApplication::sendEvent(&Frame(), &key);
    };
    press(10000);
    QCOMPARE(engine->playing.load(), 1);
    for (unsigned long at = 10660; at < 11000; at += 40) {
      release(at);
      press(at);
      QCOMPARE(engine->playing.load(), 1);
    }
    release(11000);
    press(12000);
    QCOMPARE(engine->playing.load(), 0);
    release(12010);
    press(12020);  // a quick new stroke still counts
    QCOMPARE(engine->playing.load(), 1);
  }

  // A transport key that would do nothing stays with the widget that has the focus: Home and
  // Space in an open drop-down list, any of them in a list while no song is open.
  void keysThatDoNotActStayWithTheFocusedWidget() {
    ShowFrame();
    auto* list = new QComboBox(&Frame());
    list->addItems({QStringLiteral("Rien"), QStringLiteral("Un"), QStringLiteral("Deux"), QStringLiteral("Trois")});
    list->show();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    list->setCurrentIndex(2);
    QTest::keyClick(list, Qt::Key_Home);  // no song open
    QCOMPARE(list->currentIndex(), 0);

    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    engine->SetPosition(960);
    list->setCurrentIndex(2);
    list->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QAbstractItemView* view = list->view();
    QCOMPARE(view->currentIndex().row(), 2);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->currentIndex().row(), 0);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->currentIndex().row(), 3);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(engine->positionTick.load(), 960u);  // the transport stayed where it was
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(engine->playing.load(), 0);
    QTest::keyClick(view, Qt::Key_Return);  // picks the entry and closes the list
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(list->currentIndex(), 0);
    // The list closed, the keys are the transport's again.
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(engine->positionTick.load(), 0u);
    delete list;
  }

  void childWindowKeys() {
    ShowFrame();
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));  // opens the arrangement
    Frame().OnCommand(kCommandOpenMixer);
    Frame().OnCommand(kCommandTempoEditor);
    QMdiArea* client = Frame().Client();
    QCOMPARE(MdiChildren(client).size(), 3);
    const QList<QMdiSubWindow*> children = MdiChildren(client);
    client->setActiveSubWindow(children[0]);

    QTest::keySequence(&Frame(), QKeySequence("Ctrl+F6"));
    QCOMPARE(client->activeSubWindow(), children[1]);
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+Tab"));
    QCOMPARE(client->activeSubWindow(), children[2]);
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+Shift+F6"));
    QCOMPARE(client->activeSubWindow(), children[1]);
    QTest::keyClick(&Frame(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(client->activeSubWindow(), children[0]);

    // Ctrl+F4 closes the active one; the others take their new numbers.
    client->setActiveSubWindow(children[1]);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr && children[1]->isAncestorOf(focused));
    QTest::keySequence(focused, QKeySequence("Ctrl+F4"));
    QCOMPARE(MdiChildren(client).size(), 2);
    QCOMPARE(MdiChildId(MdiChildren(client)[1]), kFirstMdiChildId + 1);
  }
};

QTEST_MAIN(FrameKeysTest)
#include "frame_keys_test.moc"
