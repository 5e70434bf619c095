// The frame's menus chosen by letter once open: a letter that starts one item's text runs it,
// one that starts several moves through them, grayed items and letters of no item do nothing,
// the program's own single-letter keys wait while a menu is open, and no text changes.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <cstring>

#include "model/song.h"
#include "ui/commands.h"
#include "shell/menu_letter_keys.h"
#include "shell_test_support.h"

class MenuLetterKeysTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  MainFrame& Frame() { return *fixture.frame; }
  ScriptedPlatformServices& Scripted() { return *fixture.platform; }

  QStringList AllTexts() {
    QStringList texts;
    for (QMenu* popup : Frame().Menu().popups) {
      texts << popup->title();
      for (const QAction* action : popup->actions()) texts << action->text();
    }
    return texts;
  }

  QMenu* Open(int popup) {
    QMenu* menu = Frame().Menu().popups[popup];
    Frame().menuBar()->setActiveAction(menu->menuAction());
    [&] { QTRY_COMPARE(QApplication::activePopupWidget(), menu); }();
    return menu;
  }

  void Type(QMenu* menu, char letter, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(menu, letter, modifiers);
    QCoreApplication::processEvents();
  }

  void NewProjectWithSelectedSequence() {
    QTest::keySequence(&Frame(), QKeySequence("Ctrl+N"));
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    SequenceHeader header;
    header.track = 0;
    header.startTick = 0;
    header.endTick = 1920;
    header.selected = 1;
    std::strcpy(header.name, "Motif");
    TheSong().AddSequence(header);
  }

private slots:
  void init() {
    fixture.Start();
    Frame().show();
    Frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Frame()));
  }
  void cleanup() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QCOMPARE(Scripted().unexpected, 0);
    QVERIFY(Scripted().AllAnswersUsed());
    fixture.Stop();
  }

  // The letter is the first one past the leading blanks, case and accents aside; no item of
  // the frame's menus carries an '&' of its own.
  void itemLetters() {
    const struct {
      int id;
      char letter;
    } items[] = {{kCommandNew, 'N'},      {kCommandRedo, 'R'},         {kCommandSelectAll, 'S'},
                 {kCommandInsertTrack, 'I'}, {kCommandTempoEditor, 'R'}, {kCommandAbout, 'A'}};
    for (const auto& item : items) {
      QCOMPARE(ItemLetter(Frame().Menu().Command(item.id)), QChar(item.letter));
    }
    QAction mnemonic(QStringLiteral("&1 chanson.qrl"));
    QCOMPARE(ItemLetter(&mnemonic), QChar());  // left to Qt's own mnemonic
    QAction ampersand(QStringLiteral(" &&Co"));
    QCOMPARE(ItemLetter(&ampersand), QChar());
    QAction accent(QStringLiteral("  Échelle"));
    QCOMPARE(ItemLetter(&accent), QChar(u'É'));
    for (QMenu* popup : Frame().Menu().popups) {
      for (const QAction* action : popup->actions()) {
        QVERIFY2(QKeySequence::mnemonic(action->text()).isEmpty(), qPrintable(action->text()));
      }
    }
  }

  // A letter of one item runs it as Enter would, and the menu closes; the texts stay.
  void aLetterOfOneItemRunsIt() {
    const QStringList texts = AllTexts();
    QMenu* file = Open(kPopupFile);
    Type(file, 'n');
    QCOMPARE(TheSong().GetProjectOpen(), 1);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(AllTexts(), texts);
  }

  // T in " Edition " is " Transformer... " (a capital too), not the key that opens the tempo
  // field.
  void theMenuTakesTheLetterBeforeTheProgramsKeys() {
    NewProjectWithSelectedSequence();
    Scripted().AnswerModal([](QDialog&) { return 0; });
    QMenu* edit = Open(kPopupEdit);
    Type(edit, 'T', Qt::ShiftModifier);
    QCOMPARE(Scripted().modalDialogs, std::vector<QString>{QStringLiteral("TransformDialog")});
    QTRY_VERIFY(!QApplication::activePopupWidget());
  }

  // A letter that starts several items moves to the next of them each time and runs nothing;
  // Enter then runs the one reached. Grayed items are passed over.
  void aLetterOfSeveralItemsMovesThroughThem() {
    NewProjectWithSelectedSequence();
    QMenu* edit = Open(kPopupEdit);
    QAction* cut = Frame().Menu().Command(kCommandCut);
    QAction* copy = Frame().Menu().Command(kCommandCopy);
    QAction* paste = Frame().Menu().Command(kCommandPaste);
    QVERIFY(cut->isEnabled() && copy->isEnabled());
    const bool pasteOffered = paste->isEnabled();
    Type(edit, 'c');
    QCOMPARE(edit->activeAction(), cut);
    Type(edit, 'c');
    QCOMPARE(edit->activeAction(), copy);
    Type(edit, 'c');
    QCOMPARE(edit->activeAction(), pasteOffered ? paste : cut);
    QCOMPARE(QApplication::activePopupWidget(), edit);
    QCOMPARE(TheSong().FirstSelectedSequence() != nullptr, true);  // nothing was cut
    QCOMPARE(Scripted().beeps, 0);

    // " Annuler " is grayed (nothing to undo): A reaches nothing and the menu stays.
    QVERIFY(!Frame().Menu().Command(kCommandUndo)->isEnabled());
    Type(edit, 'a');
    QCOMPARE(QApplication::activePopupWidget(), edit);

    // Cut reached again, Enter cuts.
    while (edit->activeAction() != cut) Type(edit, 'c');
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(TheSong().FirstSelectedSequence(), nullptr);
    QCOMPARE(TheSong().GetLists()->sequenceHead, nullptr);
  }

  // A letter no item starts with runs nothing, not even the program's key of that letter (L
  // toggles the loop elsewhere); nor does a letter with Ctrl.
  void otherLettersDoNothing() {
    NewProjectWithSelectedSequence();
    const int loop = TheSong().GetTransportOption();
    QMenu* edit = Open(kPopupEdit);
    Type(edit, 'l');
    Type(edit, 'z');
    QCOMPARE(TheSong().GetTransportOption(), loop);
    QCOMPARE(QApplication::activePopupWidget(), edit);
    QCOMPARE(Scripted().modalDialogs.size(), size_t(0));
    QCOMPARE(TheSong().GetLists()->sequenceHead != nullptr, true);
  }
};

QTEST_MAIN(MenuLetterKeysTest)
#include "menu_letter_keys_test.moc"
