// The frame's commands over the project: menu states, titles, the save question, New, Open,
// Import, Close and Quit, the command-line file, the import target and the export format.
#include <QComboBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "model/song.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "shell/quit_signals.h"
#include "ui/shell_handles.h"
#include "shell/midi_format_dialog.h"
#include "shell/song_files.h"
#include "shell/start_up.h"
#include "shell_test_support.h"

namespace {

// The padding spaces belong to the expected text. The tests compare the whole string, so a trimmed
// or tidied message fails them.
const QString kCannotOpen = QStringLiteral("  On ne peut pas ouvrir ce fichier .   ");
const QString kSaveQuestion = QStringLiteral("     Enregistrer les modifications .  ");

// A change the user made: a tempo that a reset or clear takes away.
void Edit() { TheSong().SetTempo(0, 100); }
// Looks at the tempo itself and not at the modified flag, so it tells whether the song's content
// survived. The tests expect it to be false after New or Close, which relies on a fresh song
// having a tempo other than 100 at tick 0.
bool Edited() { return TheSong().GetTempoAt(0) == 100; }

// Walks the song's linked list from its head, so a song without sequences gives 0.
int SequenceCount() {
  int count = 0;
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s; s = s->next) ++count;
  return count;
}

int EventCount() {
  int count = 0;
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s; s = s->next)
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) ++count;
  return count;
}

}  // namespace

class ProjectCommandsTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  // Qt Test runs all the slots on one object, so files written here stay until the end of the run.
  // A test that expects a file to be absent needs a name that no other test writes.
  QTemporaryDir dir;
  ScriptedPlatformServices& Scripted() { return *fixture.platform; }
  MainFrame& Frame() { return *fixture.frame; }
  QString Path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }

  // Enabled states the menu shows: the six pop-ups, then 40003, 40004, 40005, 40007, 40008.
  QString MenuState() {
    QString state;
    // Reads the menu action, which is what the menu bar shows as enabled or greyed.
    for (QMenu* popup : Frame().Menu().popups) state += popup->menuAction()->isEnabled() ? 'P' : '-';
    state += ' ';
    // The order fixes the letter positions. "PPPPPP -EEEE" means that all six pop-ups are enabled
    // and that, of these commands, Save alone is disabled: the state of an open project without
    // changes.
    for (int id : {kCommandSave, kCommandSaveAs, kCommandCloseProject, kCommandExportMidi, kCommandConvertToWave}) {
      state += Frame().Menu().Command(id)->isEnabled() ? 'E' : '-';
    }
    return state;
  }

private slots:
  void init() { fixture.Start(); }
  void cleanup() {
    // Checked before Stop(), while the scripted services are still there. A test that queues an
    // answer for a dialog which never opens fails here, even when its own checks passed.
    QCOMPARE(Scripted().unexpected, 0);
    QVERIFY(Scripted().AllAnswersUsed());
    fixture.Stop();
  }

  void menuTextsAreTheResourceTexts() {
    QStringList popups;
    // The '&' marks the letter Alt opens the pop-up by; Qt underlines it and shows the rest.
    for (QMenu* popup : Frame().Menu().popups) popups << QString(popup->title()).remove(QLatin1Char('&'));
    QCOMPARE(popups, (QStringList{" Fichier ", " Edition ", " Options ", " Vue ", " Fenêtre ", " Aide "}));
    QStringList file;
    for (QAction* action : Frame().Menu().popups[kPopupFile]->actions()) file << action->text();
    QCOMPARE(file, (QStringList{" Nouveau", " Ouvrir", " Enregistrer ", " Enregistrer sous ...", " Fermer projet",
                                " Importer", " Exporter en fichier MIDI ",
                                " Convertir en temps réel en fichier WAVE  ", " Exporter en fichier audio... ",
                                " Quitter "}));
    QCOMPARE(Frame().Menu().Command(kCommandOpenEventList)->text(), QStringLiteral(" Ouvrir fenêtre liste d'évenement  "));
    QCOMPARE(Frame().Menu().Command(kCommandSelectAll)->text(), QStringLiteral(" Séléctionner tout "));
    for (int id : {kCommandUndo, kCommandRedo, kCommandInsertTrack, kCommandDeleteTrack}) {
      QVERIFY2(!Frame().Menu().Command(id)->isEnabled(), qPrintable(QString::number(id)));
    }
  }

  // First start, New, an edit, Save As, Close: the menu and the title of each state.
  void menuAndTitleFollowTheProject() {
    QCOMPARE(MenuState(), QStringLiteral("P----P -----"));
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0"));

    Frame().OnCommand(kCommandNew);
    // New opens a project but leaves it unmodified, so Save stays disabled while Save As, Close
    // and the two export commands become available.
    QCOMPARE(MenuState(), QStringLiteral("PPPPPP -EEEE"));
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  sans titre "));

    Edit();
    // The edit changes one letter, the first after the space: Save is enabled as soon as the song
    // differs from what was saved.
    QCOMPARE(MenuState(), QStringLiteral("PPPPPP EEEEE"));
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  sans titre "));  // no modified mark

    Scripted().AnswerFile(Path("demo.qrl"));
    Frame().OnCommand(kCommandSave);  // untitled: asks for a name
    QCOMPARE(Scripted().fileRequests.back().title, QStringLiteral("Enregistrer sous..."));
    QCOMPARE(MenuState(), QStringLiteral("PPPPPP -EEEE"));
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  demo.qrl "));

    // A plain save goes to the same file without a dialog.
    Edit();
    Frame().OnCommand(kCommandSave);
    // The requests add up over the whole test. The one counted here is the Save As dialog of the
    // first save, so the second save opened none.
    QCOMPARE(Scripted().fileRequests.size(), size_t(1));
    QCOMPARE(TheSong().GetModified(), 0);

    Frame().OnCommand(kCommandCloseProject);
    QCOMPARE(MenuState(), QStringLiteral("P----P -----"));
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0"));
    QVERIFY(Scripted().messages.empty());  // nothing to ask: it was saved
  }

  void failedSaveAsKeepsTitleAndModifiedState() {
    Frame().OnCommand(kCommandNew);
    Edit();
    // The folder is never created, so the write fails after the user has chosen a name.
    Scripted().AnswerFile(Path("missing-folder/x.qrl"));
    Frame().OnCommand(kCommandSaveAs);
    // The new path may be taken over only once the file is written. Otherwise the title would name
    // a file that does not exist, and the next plain Save would go there without asking.
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  sans titre "));
    QCOMPARE(TheSong().GetModified(), 1);
    // The user is told which file and why.
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text,
             QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré : dossier introuvable.")
                 .arg(Path("missing-folder/x.qrl")));
    QCOMPARE(Scripted().messages[0].icon, MessageIcon::Error);
    QCOMPARE(Scripted().messages[0].caption, QStringLiteral("Quorla 1.0"));
  }

  // Yes on a titled song whose file can no longer be written: nothing is discarded.
  void failedSaveOnYesKeepsTheProject() {
    QTemporaryDir folder;
    // The frame has to be shown first, or the later isVisible() check could not tell a refused
    // Quit from a frame that was never visible.
    Frame().show();
    Frame().OnCommand(kCommandNew);
    // Saving directly gives the song a path without a dialog. Removing the folder afterwards makes
    // the next write to that path fail.
    QVERIFY(SaveSong(folder.filePath(QStringLiteral("gone.qrl"))));
    QVERIFY(folder.remove());
    Edit();
    // One answer is enough for the two messages that follow: the error is a notice and needs no
    // scripted answer.
    Scripted().AnswerMessage(MessageAnswer::Yes);
    Frame().OnCommand(kCommandQuit);
    QVERIFY(Frame().isVisible());
    QVERIFY(Edited());
    QVERIFY(Scripted().fileRequests.empty());  // a titled song is saved without a dialog
    QCOMPARE(Scripted().messages.size(), size_t(2));  // the question, then why the save failed
    // Start and end are checked separately because the folder's path, which differs from run to
    // run, stands between them.
    QVERIFY(Scripted().messages[1].text.startsWith(QStringLiteral("Le fichier « ")));
    QVERIFY(Scripted().messages[1].text.endsWith(QStringLiteral("gone.qrl » n'a pas pu être enregistré : dossier introuvable.")));
    QCOMPARE(TheSong().GetModified(), 1);
  }

  void viewItemsToggleTheirSongFlag() {
    Frame().OnCommand(kCommandNew);
    // The two flags start in opposite states, so one toggle of each covers both directions: the
    // grid goes from 1 to 0 and the white background from 0 to 1.
    QAction* grid = Frame().Menu().Command(kCommandShowGrid);
    QAction* white = Frame().Menu().Command(kCommandWhiteBackground);
    QVERIFY(grid->isChecked());
    QVERIFY(!white->isChecked());
    Frame().OnCommand(kCommandShowGrid);
    Frame().OnCommand(kCommandWhiteBackground);
    QCOMPARE(TheSong().GetGridVisible(), 0);
    QCOMPARE(TheSong().GetWhiteBackground(), 1);
    QVERIFY(!grid->isChecked());
    QVERIFY(white->isChecked());
    QCOMPARE(TheSong().GetModified(), 0);  // a view setting is not a change of the song
  }

  // Each command that discards the song, with each answer to the save question.
  void saveQuestionDecides_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAsPath");  // the Save As answer after Yes on the untitled song
    QTest::addColumn<bool>("goesOn");
    const struct {
      const char* name;
      int command;
    } commands[] = {{"new", kCommandNew}, {"open", kCommandOpen}, {"close", kCommandCloseProject}, {"quit", kCommandQuit}};
    for (const auto& c : commands) {
      QTest::addRow("%s cancel", c.name) << c.command << int(MessageAnswer::Cancel) << QString() << false;
      QTest::addRow("%s no", c.name) << c.command << int(MessageAnswer::No) << QString() << true;
      QTest::addRow("%s yes saved", c.name) << c.command << int(MessageAnswer::Yes) << QStringLiteral("kept.qrl") << true;
      QTest::addRow("%s yes, save as cancelled", c.name) << c.command << int(MessageAnswer::Yes) << QString() << false;
    }
  }
  void saveQuestionDecides() {
    QFETCH(int, command);
    QFETCH(int, answer);
    QFETCH(QString, saveAsPath);
    QFETCH(bool, goesOn);
    Frame().show();
    Frame().OnCommand(kCommandNew);
    Edit();

    Scripted().AnswerMessage(MessageAnswer(answer));
    const QString saved = saveAsPath.isEmpty() ? QString() : dir.filePath(saveAsPath);
    if (answer == int(MessageAnswer::Yes)) Scripted().AnswerFile(saved);
    if (goesOn && command == kCommandOpen) Scripted().AnswerFile(QString());  // then the open dialog is cancelled
    Frame().OnCommand(command);

    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text, kSaveQuestion);
    QCOMPARE(Scripted().messages[0].caption, QStringLiteral("Quorla 1.0"));
    QCOMPARE(int(Scripted().messages[0].icon), int(MessageIcon::Warning));
    QCOMPARE(int(Scripted().messages[0].buttons), int(MessageButtons::YesNoCancel));
    if (!saved.isEmpty()) QVERIFY(QFile::exists(saved));

    if (!goesOn) {
      QVERIFY(Edited());
      QCOMPARE(TheSong().GetProjectOpen(), 1);
      QVERIFY(Frame().isVisible());
      QCOMPARE(size_t(answer == int(MessageAnswer::Yes) ? 1 : 0), Scripted().fileRequests.size());
      return;
    }
    switch (command) {
      case kCommandNew:
        QVERIFY(!Edited());
        QCOMPARE(TheSong().GetProjectOpen(), 1);
        QCOMPARE(TheSong().GetModified(), 0);
        QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  sans titre "));
        break;
      case kCommandOpen:  // the open dialog was cancelled: the song stays, saved or not
        QVERIFY(Edited());
        QCOMPARE(TheSong().GetProjectOpen(), 1);
        QCOMPARE(TheSong().GetModified(), saved.isEmpty() ? 1 : 0);
        QVERIFY(TheShellHandles().arrangementWindow);
        break;
      case kCommandCloseProject:
        QVERIFY(!Edited());
        QCOMPARE(TheSong().GetProjectOpen(), 0);
        QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0"));
        break;
      case kCommandQuit:
        QVERIFY(!Frame().isVisible());
        break;
    }
  }

  // New over a modified project answered No: every window of the old song closes, the command
  // block and an empty arrangement window open; closing the project closes them all.
  void newReplacesTheWindows() {
    Frame().OnCommand(kCommandNew);
    ShellHandles& handles = TheShellHandles();
    // A QPointer becomes null when its object is destroyed. The old windows are held here because
    // New puts the new ones into the same handles.
    QPointer<QWidget> arrangement = handles.arrangementWindow.data();
    QPointer<QWidget> block = handles.commandBlock.data();
    QVERIFY(arrangement);
    QVERIFY(block);
    QCOMPARE(MdiChildId(arrangement), 10000);
    SequenceHeader header;
    header.endTick = 1920;
    CSequence* sequence = TheSong().AddSequence(header);
    // A plain widget serves as the editor window, and the sequence refers to it by its child id.
    // It has to be gone as well once New has replaced the song.
    QPointer<QWidget> editor = new QWidget;
    AddMdiChild(Frame().Client(), editor);
    sequence->matrixWindowId = MdiChildId(editor);
    Edit();

    Scripted().AnswerMessage(MessageAnswer::No);
    Frame().OnCommand(kCommandNew);
    // Checked straight after the command, so the old windows must be destroyed by the time
    // OnCommand() returns and not at some later turn of the event loop.
    QVERIFY(arrangement.isNull());
    QVERIFY(block.isNull());
    QVERIFY(editor.isNull());
    QCOMPARE(SequenceCount(), 0);
    QVERIFY(handles.arrangementWindow);
    QVERIFY(handles.commandBlock);
    // The arrangement window is the one child counted here, so the command block is not among the
    // MDI children. The id below is the same as for the old window, which is why the id alone
    // could not prove the replacement.
    QCOMPARE(MdiChildren(Frame().Client()).size(), 1);
    QCOMPARE(MdiChildId(handles.arrangementWindow), 10000);

    Frame().OnCommand(kCommandCloseProject);
    QVERIFY(!handles.arrangementWindow);
    QVERIFY(!handles.commandBlock);
    QVERIFY(MdiChildren(Frame().Client()).isEmpty());
  }

  void noQuestionWithoutChangesOrProject() {
    Scripted().AnswerFile(QString());
    Frame().OnCommand(kCommandOpen);  // no project
    // The first New finds no project and the second an open one without changes. Neither has
    // anything to lose, so no answer to a question is queued.
    Frame().OnCommand(kCommandNew);
    Frame().OnCommand(kCommandNew);  // unchanged project
    Frame().OnCommand(kCommandCloseProject);
    QVERIFY(Scripted().messages.empty());
  }

  // Ouvrir keeps the open song until a file was chosen: Annuler leaves it, its windows and its
  // menus as they were.
  void cancelledOpenKeepsTheSong() {
    Frame().OnCommand(kCommandNew);
    SequenceHeader header;
    header.endTick = 1920;
    QVERIFY(TheSong().AddSequence(header) != nullptr);
    QVERIFY(SaveSong(Path("kept.qrl")));
    Edit();
    const QString menus = MenuState();
    QPointer<QWidget> arrangement = TheShellHandles().arrangementWindow.data();
    Scripted().AnswerMessage(MessageAnswer::No);
    Scripted().AnswerFile(QString());
    Frame().OnCommand(kCommandOpen);
    QCOMPARE(Scripted().fileRequests.size(), size_t(1));
    QVERIFY(Edited());
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(SongFilePath(), Path("kept.qrl"));
    QCOMPARE(TheSong().GetModified(), 1);
    QCOMPARE(MenuState(), menus);
    QVERIFY(arrangement);
  }

  // A Standard MIDI File chosen in Ouvrir replaces the open song with one of its own (no merge,
  // the file's resolution), untitled: Enregistrer asks for a .qrl name. Importer still adds.
  void openingAMidiFileMakesASongOfItsOwn() {
    QVERIFY(WriteBytes(Path("Demo.mid"), OneNoteMidiFile()));
    Frame().OnCommand(kCommandNew);
    TheSong().SetTicksPerQuarter(96);
    SequenceHeader header;
    header.endTick = 1920;
    QVERIFY(TheSong().AddSequence(header) != nullptr);
    QVERIFY(SaveSong(Path("old.qrl")));
    Edit();

    Scripted().AnswerMessage(MessageAnswer::No);
    Scripted().AnswerFile(Path("Demo.mid"));
    Frame().OnCommand(kCommandOpen);
    QCOMPARE(Scripted().messages.size(), size_t(1));  // the save question of the old song only
    QVERIFY(Scripted().fileRequests[0].moreFilters.join(QString()).contains(QStringLiteral("*.mid *.midi *.kar *.rmi")));
    QCOMPARE(SequenceCount(), 1);
    QVERIFY(!Edited());
    QCOMPARE(TheSong().GetTicksPerQuarter(), 480);
    QCOMPARE(SongFilePath(), QString());
    QCOMPARE(SongImportPath(), Path("Demo.mid"));
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    QCOMPARE(TheSong().GetModified(), 0);
    QVERIFY(QFileInfo(Path("old.qrl")).size() > 0);

    Edit();
    Scripted().AnswerFile(QString());
    Frame().OnCommand(kCommandSave);
    QCOMPARE(Scripted().fileRequests.back().title, QStringLiteral("Enregistrer sous..."));
    QCOMPARE(Scripted().fileRequests.back().defaultExtension, QStringLiteral("qrl"));

    // Importer of the same file into that song adds to it, as before.
    const int events = EventCount();
    Scripted().AnswerFile(Path("Demo.mid"));
    Frame().OnCommand(kCommandImport);
    QCOMPARE(EventCount(), 2 * events);
    QVERIFY(Edited());
  }

  void openLoadsAFileOrSaysItCannot() {
    Frame().OnCommand(kCommandNew);
    TheSong().SetTempo(960, 90);
    QVERIFY(SaveSong(Path("song.qrl")));
    Frame().OnCommand(kCommandCloseProject);

    Scripted().AnswerFile(Path("song.qrl"));
    Frame().OnCommand(kCommandOpen);
    QCOMPARE(Scripted().fileRequests[0].title, QStringLiteral("Ouvrir un fichier Sequence Quorla..."));
    QCOMPARE(Scripted().fileRequests[0].filterDescription, QStringLiteral("Fichier Sequence Quorla (*.qrl)"));
    QCOMPARE(Scripted().fileRequests[0].defaultExtension, QStringLiteral("qrl"));
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    QCOMPARE(TheSong().GetTempoAt(960), 90);
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  song.qrl "));
    QVERIFY(Scripted().messages.empty());

    QVERIFY(WriteBytes(Path("bad.qrl"), "not a song"));
    Scripted().AnswerFile(Path("bad.qrl"));
    Frame().OnCommand(kCommandOpen);  // the loaded song is unchanged: no save question
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages.back().text, kCannotOpen);
    QCOMPARE(int(Scripted().messages.back().icon), int(MessageIcon::Information));
    QCOMPARE(TheSong().GetProjectOpen(), 0);
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0"));
  }

  // New, Open, an import into a new song and a file named on the command line leave the
  // project open and unchanged: Save is grayed and quitting asks nothing.
  void songsJustOpenedAreUnchanged_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"new", "open", "import", "command-line mid", "command-line qrl"}) QTest::newRow(how) << how;
  }
  void songsJustOpenedAreUnchanged() {
    QFETCH(QString, how);
    QVERIFY(WriteBytes(Path("Demo.mid"), OneNoteMidiFile()));
    Frame().OnCommand(kCommandNew);
    SequenceHeader header;
    header.endTick = 1920;
    QVERIFY(TheSong().AddSequence(header) != nullptr);
    QVERIFY(SaveSong(Path("song.qrl")));
    Frame().OnCommand(kCommandCloseProject);
    if (how == "new") {
      Frame().OnCommand(kCommandNew);
    } else if (how == "open") {
      Scripted().AnswerFile(Path("song.qrl"));
      Frame().OnCommand(kCommandOpen);
    } else if (how == "import") {
      Scripted().AnswerFile(Path("Demo.mid"));
      Frame().OnCommand(kCommandImport);
    } else {
      OpenCommandLineFile(Frame(), Path(how.endsWith("mid") ? "Demo.mid" : "song.qrl"));
    }
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    QCOMPARE(TheSong().GetModified(), 0);
    QVERIFY(!Frame().Menu().Command(kCommandSave)->isEnabled());
    QCOMPARE(ConfirmDiscard(&Frame()), 1);  // what Quit, New and Open ask through
    QVERIFY(Scripted().messages.empty());
    // An import added to that song changes it.
    Scripted().AnswerFile(Path("Demo.mid"));
    Frame().OnCommand(kCommandImport);
    QCOMPARE(TheSong().GetModified(), how == "new" ? 0 : 1);
  }

  void importAddsWithoutAsking() {
    QVERIFY(WriteBytes(Path("Demo.mid"), OneNoteMidiFile()));
    Scripted().AnswerFile(Path("Demo.mid"));
    Frame().OnCommand(kCommandImport);
    QCOMPARE(Scripted().fileRequests[0].title, QStringLiteral("Importer un fichier Midi..."));
    QCOMPARE(Scripted().fileRequests[0].pattern, QStringLiteral("*.mid"));
    // Import needs no open project: it opens one itself and takes the title from the imported
    // file.
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  Demo.mid "));

    // A second import into the modified song keeps what is there and asks nothing; with
    // track 0 selected it goes to the track after the filled ones.
    Edit();
    QVERIFY(TheSong().SetSelectedTrack(0));
    Scripted().AnswerFile(Path("Demo.mid"));
    Frame().OnCommand(kCommandImport);
    QCOMPARE(SequenceCount(), 2);
    QCOMPARE(TheSong().GetLists()->sequenceHead->track, 0);
    // The first import filled track 0, so the second goes to 0 + 1 = 1.
    QCOMPARE(TheSong().GetLists()->sequenceTail->track, 1);
    QVERIFY(Edited());
    QVERIFY(Scripted().messages.empty());

    QVERIFY(WriteBytes(Path("broken.mid"), "MThd"));
    // Two answers for the two imports below, used in this order: the broken file, then a cancelled
    // dialog.
    Scripted().AnswerFile(Path("broken.mid"));
    Scripted().AnswerFile(QString());
    Frame().OnCommand(kCommandImport);
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text, kCannotOpen);
    Frame().OnCommand(kCommandImport);  // cancelled: nothing more
    QCOMPARE(Scripted().messages.size(), size_t(1));
  }

  // Annuler in the import dialog leaves an open song without sequences as it was: its changes,
  // its windows and its menus.
  void cancelledImportChangesNothing() {
    Frame().OnCommand(kCommandNew);
    Edit();
    // Taken after the edit, so the later comparison also covers the enabled Save.
    const QString menus = MenuState();
    Scripted().AnswerFile(QString());
    Frame().OnCommand(kCommandImport);
    QVERIFY(Edited());
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    QCOMPARE(TheSong().GetModified(), 1);
    QCOMPARE(MenuState(), menus);
    QVERIFY(TheShellHandles().arrangementWindow);
    QVERIFY(TheShellHandles().commandBlock);

    // A chosen file that fails after the reset closes the project cleanly instead of leaving
    // its windows over a song that is no longer open.
    QVERIFY(WriteBytes(Path("broken.mid"), "MThd"));
    Scripted().AnswerFile(Path("broken.mid"));
    Frame().OnCommand(kCommandImport);
    // The single message is the error. Even though the song was modified, import did not put the
    // save question before resetting it.
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text, kCannotOpen);  // the reason goes to the log only
    QCOMPARE(TheSong().GetProjectOpen(), 0);
    QCOMPARE(MenuState(), QStringLiteral("P----P -----"));
    QVERIFY(!TheShellHandles().arrangementWindow);
    QVERIFY(!TheShellHandles().commandBlock);
  }

  void commandLineFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: a native file saved here
    QTest::addColumn<bool>("opens");
    QTest::newRow("mid") << "a.mid" << OneNoteMidiFile() << true;
    QTest::newRow("MID upper case") << "B.MID" << OneNoteMidiFile() << true;
    QTest::newRow("Mid mixed case") << "c.Mid" << OneNoteMidiFile() << true;
    QTest::newRow("qrl") << "d.qrl" << QByteArray() << true;
    QTest::newRow("midi") << "h.midi" << OneNoteMidiFile() << true;
    QTest::newRow("kar") << "i.KAR" << OneNoteMidiFile() << true;
    QTest::newRow("rmi") << "j.rmi"
                         << QByteArray("RIFF\x2F\0\0\0RMIDdata\x23\0\0\0", 20) + OneNoteMidiFile() << true;
    QTest::newRow("midi file named otherwise") << "e.txt" << OneNoteMidiFile() << false;
    QTest::newRow("no extension") << "f" << OneNoteMidiFile() << false;
    QTest::newRow("damaged mid") << "g.mid" << QByteArray("MThd\0\0", 6) << false;
    QTest::newRow("missing file") << "missing.qrl" << QByteArray("-") << false;
  }
  void commandLineFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    const QString path = dir.filePath(name);
    if (content.isEmpty()) {
      QVERIFY(SaveSong(path));  // the reset song
      TheSong().Reset();
    } else if (content != "-") {
      QVERIFY(WriteBytes(path, content));
    }
    OpenCommandLineFile(Frame(), path);
    QCOMPARE(TheSong().GetProjectOpen(), opens ? 1 : 0);
    if (opens) {
      QVERIFY(Scripted().messages.empty());
      QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0  :  %1 ").arg(name));
    } else {
      QCOMPARE(Scripted().messages.size(), size_t(1));
      QCOMPARE(Scripted().messages[0].text, kCannotOpen);
      QCOMPARE(Scripted().messages[0].caption, QStringLiteral("Quorla 1.0"));
      QCOMPARE(Frame().windowTitle(), QStringLiteral("Quorla 1.0"));
    }
  }

  void importTarget_data() {
    QTest::addColumn<QList<int>>("tracksWithEvents");
    QTest::addColumn<QList<int>>("emptyTracks");     // sequences without events, after those
    QTest::addColumn<int>("currentEmptyTrack");      // -1: no current sequence
    QTest::addColumn<int>("selectedTrack");
    QTest::addColumn<int>("target");
    // The rows fix the order of the rules. An empty current sequence wins over the selected track,
    // here 5 over 3. Next comes a selected track other than 0. With track 0 selected, the first
    // empty sequence is taken, or else the track after the highest filled one.
    QTest::newRow("empty current sequence") << QList<int>{0} << QList<int>{5} << 5 << 3 << 5;
    QTest::newRow("no track selected: by channel") << QList<int>{0} << QList<int>{} << -1 << -1 << -1;
    QTest::newRow("selected track") << QList<int>{0} << QList<int>{} << -1 << 3 << 3;
    QTest::newRow("track 0 selected: after the filled tracks") << QList<int>{0, 1} << QList<int>{} << -1 << 0 << 2;
    QTest::newRow("first empty sequence") << QList<int>{2} << QList<int>{4} << -1 << 0 << 4;
    // The highest filled track counts, not the last one added: 6 and then 1 give 7, not 2.
    QTest::newRow("lower track does not lower") << QList<int>{6, 1} << QList<int>{} << -1 << 0 << 7;
    // The highest filled track is 15, and 15 + 1 = 16 would lie past the last track, so the target
    // falls back to -1.
    QTest::newRow("every track filled: by channel")
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} << QList<int>{} << -1 << 0 << -1;
  }
  void importTarget() {
    QFETCH(QList<int>, tracksWithEvents);
    QFETCH(QList<int>, emptyTracks);
    QFETCH(int, currentEmptyTrack);
    QFETCH(int, selectedTrack);
    QFETCH(int, target);
    CSong& song = TheSong();
    auto add = [&song](int track) {
      SequenceHeader header;
      header.track = track;
      header.endTick = 1920;
      return song.AddSequence(header);
    };
    // The note is what makes a track count as filled. The sequences added in the next loop get
    // none and stay empty.
    for (int track : tracksWithEvents) QVERIFY(song.AddNote(add(track)));
    for (int track : emptyTracks) {
      CSequence* sequence = add(track);
      if (track == currentEmptyTrack) song.SetCurrentSequence(sequence);
    }
    // Cleared explicitly, so these rows do not depend on which sequence is current after the
    // additions.
    if (currentEmptyTrack < 0) song.SetCurrentSequence(nullptr);
    QVERIFY(song.SetSelectedTrack(selectedTrack));
    // No row expects 9, so a right result shows that ComputeImportTarget() wrote the target, also
    // where it is -1.
    song.SetImportTargetTrack(9);
    ComputeImportTarget(song);
    QCOMPARE(song.GetImportTargetTrack(), target);
  }

  void formatDialogAnswers_data() {
    QTest::addColumn<int>("choice");  // index chosen, -1 to leave the preselection
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    // The code is the format plus one, which leaves 0 for a dialog that was cancelled or closed.
    QTest::newRow("format 0") << 0 << "1" << 1;
    QTest::newRow("format 1 preselected") << -1 << "1" << 2;
    QTest::newRow("annuler") << 0 << "2" << 0;
    QTest::newRow("closed") << 0 << "" << 0;
  }
  void formatDialogAnswers() {
    QFETCH(int, choice);
    QFETCH(QString, button);
    QFETCH(int, code);
    Scripted().AnswerModal([&](QDialog& dialog) {
      auto* formats = dialog.findChild<QComboBox*>(QStringLiteral("1006"));
      if (!formats || formats->count() != 2 || formats->currentIndex() != 1 ||
          formats->itemText(0) != QLatin1String(" Format 0") || formats->itemText(1) != QLatin1String(" Format 1")) {
        // The test macros leave a function with a plain return and so do not fit in a lambda that
        // returns an int. Wrong dialog contents are reported as -1 instead, which matches none of
        // the expected codes.
        return -1;
      }
      if (choice >= 0) formats->setCurrentIndex(choice);
      if (button.isEmpty()) {
        dialog.reject();
      } else {
        // click() runs the connected slots before it returns, so the result read below is already
        // set.
        dialog.findChild<QPushButton*>(button)->click();
      }
      return dialog.result();
    });
    QCOMPARE(ChooseMidiFormat(&Frame()), code);
    QCOMPARE(Scripted().modalDialogs.back(), QStringLiteral("MidiFormatDialog"));
  }

  void exportAsksFormatAndBeeps() {
    Frame().OnCommand(kCommandNew);
    const QString path = Path("out.mid");
    Scripted().AnswerFile(path);
    // Both queued answers must be used, so the format dialog opens although the path is already
    // chosen. Annuler there must still prevent the file and the beep.
    Scripted().AnswerModal([](QDialog&) { return 0; });  // Annuler
    Frame().OnCommand(kCommandExportMidi);
    QCOMPARE(Scripted().fileRequests[0].title, QStringLiteral("Exporter en fichier MIDI sous..."));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(Scripted().beeps, 0);

    Scripted().AnswerFile(path);
    Scripted().AnswerModal([](QDialog&) { return 1; });  // format 0
    Frame().OnCommand(kCommandExportMidi);
    QVERIFY(QFile::exists(path));
    QCOMPARE(Scripted().beeps, 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A Standard MIDI File starts with four bytes of chunk name and four of length, so the format
    // word is at offset 8. The length given to the expected array keeps its zero bytes.
    QCOMPARE(file.read(10).mid(8, 2), QByteArray("\0\0", 2));  // format word 0

    Scripted().AnswerFile(Path("no-such-folder/out.mid"));
    Scripted().AnswerModal([](QDialog&) { return 2; });
    Frame().OnCommand(kCommandExportMidi);
    QCOMPARE(Scripted().beeps, 1);  // no beep for a failed export, but a message
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text,
             QStringLiteral("Le fichier « %1 » n'a pas pu être exporté : dossier introuvable.")
                 .arg(Path("no-such-folder/out.mid")));
  }

  void pathsTooLongForTheSongAreRefused() {
    const QString longPath = dir.filePath(QString(300, QLatin1Char('x')) + QStringLiteral(".qrl"));
    Frame().OnCommand(kCommandNew);
    QCOMPARE(SaveSong(longPath), 0);
    // An empty path means that the song is still untitled: the refused name was not stored, not
    // even in part.
    QCOMPARE(TheSong().GetFilePath()[0], '\0');
  }

  // A termination request is answered like Quit: the save question for a modified song, also
  // when a dialog stood in the way (it is cancelled first); Annuler keeps everything.
  // A termination signal is a quit request: with a modified song it asks the save question,
  // and Cancel keeps the program running.
  void terminationSignalAsksTheSaveQuestionOfAModifiedSong() {
    Frame().show();
    Frame().OnCommand(kCommandNew);
    Edit();
    HandleQuitSignals(&Frame(), [] { AnswerQuitRequest(); });
    Scripted().AnswerMessage(MessageAnswer::Cancel);
    ::raise(SIGTERM);
    QTRY_COMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text, kSaveQuestion);
    QVERIFY(Frame().isVisible());
    QVERIFY(Edited());
  }

  // A termination request is answered like Quit: the save question for a modified song, also
  // when a dialog stood in the way (it is cancelled first); Annuler keeps everything.
  void quitRequestAsksTheSaveQuestion() {
    Frame().show();
    Frame().OnCommand(kCommandNew);
    Edit();
    Scripted().AnswerMessage(MessageAnswer::Cancel);
    AnswerQuitRequest();
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text, kSaveQuestion);
    QVERIFY(Frame().isVisible());

    Scripted().AnswerMessage(MessageAnswer::Cancel);
    // The dialog has the frame as parent but lives on the stack. It is destroyed when the test
    // returns, before cleanup() stops the fixture, so the frame never tries to delete it.
    QDialog inTheWay(&Frame());
    // exec() blocks, so the request has to come from a timer that fires inside the dialog's own
    // event loop.
    QTimer::singleShot(20, [] { AnswerQuitRequest(); });
    QCOMPARE(inTheWay.exec(), int(QDialog::Rejected));
    // The question may come only after exec() has returned, so this check keeps processing events
    // until the second message arrives or the time runs out.
    QTRY_COMPARE(Scripted().messages.size(), size_t(2));
    QCOMPARE(Scripted().messages[1].text, kSaveQuestion);
    QVERIFY(Frame().isVisible());
    QVERIFY(Edited());
  }
};

// Q_OBJECT stands in a .cpp file here, so the generated .moc file has to be included after the
// class; without it the test slots could not be found and linked.
QTEST_MAIN(ProjectCommandsTest)
#include "project_commands_test.moc"
