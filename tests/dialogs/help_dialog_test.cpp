// The help dialog: its menu of topics, the text it shows for each, stepping through them,
// and the help texts themselves.
#include <QAction>
#include <QFontMetricsF>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "dialogs/dialog_units.h"
#include "dialogs/help_dialog.h"
#include "resources/help_texts.h"
#include "ui/commands.h"
#include "ui/scripted_platform_services.h"
#include "tests/shell/shell_test_support.h"
#include "ui/text_encoding.h"

namespace {

// Rows stand in menu order with the introduction first. The menu test pairs menu item i with row i
// + 1, so moving a row or putting one before the introduction breaks that pairing. The spaces
// around the menu texts count, because they are compared exactly.
const struct Topic {
  int command;  // 0 = the introduction
  const char* menuText;
  // The heading in capitals that the page must open with. It need not repeat the menu text:
  // command 20012 offers moving or resizing, but its heading names only moving.
  const char* title;
} kTopics[] = {
    {0, nullptr, "INTRODUCTION."},
    {20010, " Séléctionner une séquence ", "SELECTIONNER UNE SEQUENCE."},
    {20011, " Créer une séquence ", "CREER UNE SEQUENCE."},
    {20012, " Déplacer ou redimensionner une séquence ", "DEPLACER UNE SEQUENCE."},
    {20013, " Supprimer une séquence ", "SUPPRIMER UNE SEQUENCE."},
    {20014, " Dupliquer une séquence ", "DUPLIQUER UNE SEQUENCE."},
    {20015, " Fusionner deux séquences ", "FUSIONNER DEUX SEQUENCES."},
    {20016, " Diviser une séquence ", "DIVISER UNE SEQUENCE."},
    {20017, " Editer le nom d'une séquence ", "EDITER LE NOM D'UNE SEQUENCE."},
    {20018, " Insérer un tempo ", "INSERER UN TEMPO."},
    {20019, " Modifier ou supprimer un tempo ", "MODIFIER LA VALEUR D'UN TEMPO."},
};

// Keeps the order of the actions, so comparing the result with a literal list catches a missing,
// an extra and a misplaced entry alike.
QStringList Texts(const QList<QAction*>& actions) {
  QStringList texts;
  for (const QAction* action : actions) texts << action->text();
  return texts;
}

// The count of dark pixels in a grab of the widget: text written in black on white.
int DarkPixels(QWidget* widget) {
  // Grabbing renders the widget itself, so the count does not depend on other windows that cover
  // it on the screen.
  const QImage image = widget->grab().toImage();
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    // qGray runs from 0 (black) to 255 (white). With the limit at 100, the dark body of a letter
    // counts and the pale smoothed edges do not.
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
  }
  return dark;
}

}  // namespace

// Qt Test runs each private slot as a test. The slots share no dialog, so the topic one of them
// leaves shown cannot affect the next.
class HelpDialogTest : public QObject {
  Q_OBJECT

private slots:
  void menuOffersEveryTopic() {
    HelpDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Conseil d'aide"));
    const QList<QAction*> top = dialog.MenuBar()->actions();
    QCOMPARE(Texts(top), (QStringList{QStringLiteral(" Sommaire "), QStringLiteral(" Précédent "),
                                      QStringLiteral(" Suivant ")}));
    // Action() must return the very objects in the menu bar, not copies. The other tests trigger
    // actions through it and so exercise what a menu click does.
    QCOMPARE(top[1], dialog.Action(kHelpPrevious));
    QCOMPARE(top[2], dialog.Action(kHelpNext));
    QMenu* contents = top[0]->menu();
    QVERIFY(contents != nullptr);
    const QList<QAction*> groups = contents->actions();
    QCOMPARE(Texts(groups), (QStringList{QStringLiteral(" Séquence "), QStringLiteral(" Tempo ")}));
    QList<QAction*> items = groups[0]->menu()->actions();
    QCOMPARE(items.size(), 8);
    // The two tempo items go behind the eight sequence items, giving one list that runs parallel
    // to the table: items[8] is matched with kTopics[9], command 20018.
    items += groups[1]->menu()->actions();
    QCOMPARE(items.size(), 10);
    for (int i = 0; i < 10; ++i) {
      const Topic& topic = kTopics[i + 1];
      QCOMPARE(items[i]->text(), QString::fromUtf8(topic.menuText));
      QCOMPARE(items[i]->property("commandId").toInt(), topic.command);
      QCOMPARE(items[i], dialog.Action(topic.command));
    }
  }

  void eachTopicShowsItsTextWhole() {
    HelpDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget* area = dialog.TextArea();
    QCOMPARE(dialog.CurrentTopic(), 0);
    // No pixel count is negative, so the first topic passes the comparison with its predecessor.
    int previousDark = -1;
    // Every character shown takes the same advance in the panel's font, so the texts' columns
    // line up whichever monospaced face the machine supplies.
    const QFontMetricsF metrics(area->font());
    const qreal cell = metrics.horizontalAdvance(QLatin1Char('W'));
    // W and i differ widely in a proportional face, so equal advances show that a monospaced one
    // was found.
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), cell);
    for (const Topic& topic : kTopics) {
      // The introduction is not triggered: a new dialog already shows it, which works only because
      // it is the first row.
      if (topic.command != 0) dialog.Action(topic.command)->trigger();
      QCOMPARE(dialog.CurrentTopic(), topic.command);
      // A topic's text number is its command plus 10000, so 20012 gives 30012. The introduction
      // stands apart at 30100.
      const int number = topic.command == 0 ? 30100 : topic.command + 10000;
      QCOMPARE(HelpDialog::TopicString(topic.command), number);
      const QString text = dialog.ShownText();
      QCOMPARE(text, HelpText(number));
      QVERIFY2(text.startsWith(QStringLiteral("n\t") + QString::fromUtf8(topic.title) + QLatin1Char('\n')),
               qPrintable(text.left(40)));
      // The whole text fits the panel in its own font.
      const QRect room = area->contentsRect();
      // Wrapping keeps to the room's width and lets the height grow, while a word too long to wrap
      // widens the result, so both sizes are checked. Tabs are expanded because every text has one
      // after its first letter.
      const QRect needed = QFontMetrics(area->font()).boundingRect(
          room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, text);
      QVERIFY2(needed.height() <= room.height() && needed.width() <= room.width(), topic.title);
      // And it is painted: a different text darkens a different number of pixels.
      const int dark = DarkPixels(area);
      // A blank panel would give a count near 0, which this limit rules out before topics are
      // compared.
      QVERIFY2(dark > 200, topic.title);
      for (const QChar c : text) {
        // Line breaks and tabs are not printable characters and have no cell of their own, so they
        // are left out.
        if (c.isPrint())
          QVERIFY2(metrics.horizontalAdvance(c) == cell, qPrintable(QStringLiteral("%1 in %2").arg(c).arg(topic.title)));
      }
      // Only neighbours in the table are compared; two topics further apart may happen to have
      // equal counts.
      QVERIFY(dark != previousDark);
      previousDark = dark;
    }
    QCOMPARE(area->palette().color(QPalette::Window), QColor(Qt::white));
  }

  void nextAndPreviousWalkRoundTheIntroduction() {
    HelpDialog dialog(nullptr);
    QList<int> forward;
    // Ten topics and the introduction make a ring of eleven pages, so eleven steps visit each once
    // and end where they began.
    for (int i = 0; i < 11; ++i) {
      dialog.Action(kHelpNext)->trigger();
      forward << dialog.CurrentTopic();
    }
    QCOMPARE(forward, (QList<int>{20010, 20011, 20012, 20013, 20014, 20015, 20016, 20017, 20018, 20019, 0}));
    QCOMPARE(dialog.ShownText(), HelpText(kHelpIntroductionString));

    QList<int> backward;
    // This walk starts from the introduction, where the forward walk ended, so its first step must
    // wrap to the last topic, 20019.
    for (int i = 0; i < 11; ++i) {
      dialog.Action(kHelpPrevious)->trigger();
      backward << dialog.CurrentTopic();
    }
    QCOMPARE(backward, (QList<int>{20019, 20018, 20017, 20016, 20015, 20014, 20013, 20012, 20011, 20010, 0}));

    // From a chosen topic the steps go on from it.
    dialog.Action(20015)->trigger();
    dialog.Action(kHelpNext)->trigger();
    QCOMPARE(dialog.CurrentTopic(), 20016);
    // One step back undoes the step to 20016 and the second passes the chosen 20015, ending on
    // 20014.
    dialog.Action(kHelpPrevious)->trigger();
    dialog.Action(kHelpPrevious)->trigger();
    QCOMPARE(dialog.CurrentTopic(), 20014);
    QCOMPARE(dialog.ShownText(), HelpText(30014));
    dialog.Action(20010)->trigger();
    // Going back from the first topic leads to the introduction, not straight round to 20019.
    dialog.Action(kHelpPrevious)->trigger();
    QCOMPARE(dialog.CurrentTopic(), 0);
    // Numbers that are no command leave the page as it is.
    dialog.Action(20018)->trigger();
    // 20009 and 20020 are the nearest numbers on either side of the topic range, where a wrong
    // bound would show first.
    for (int command : {20002, 20009, 20020, 2}) dialog.OnCommand(command);
    QCOMPARE(dialog.CurrentTopic(), 20018);
  }

  void layoutKeepsTheCloseButtonBelowTheText() {
    HelpDialog dialog(nullptr);
    // The expected size is worked out from the dialog's own font, so the test holds on machines
    // with different fonts. The width must match exactly; the height may exceed the template.
    const QRect templateRect =
        DialogUnits(dialog.font()).Rect(0, 0, HelpDialog::kWidthDialogUnits, HelpDialog::kHeightDialogUnits);
    const QSize client = dialog.Client()->size();
    QCOMPARE(client.width(), templateRect.width());
    QVERIFY(client.height() >= templateRect.height());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 for the first row below
    // it.
    QCOMPARE(dialog.Client()->y(), dialog.MenuBar()->geometry().bottom() + 1);
    QCOMPARE(dialog.height(), dialog.Client()->geometry().bottom() + 1);
    // The bottom 28 pixels are kept for the button. In a client 300 high the text fills rows 0 to
    // 271 and the button rows 275 to 296, with 3 rows free above and below it.
    QCOMPARE(dialog.TextArea()->geometry(), QRect(0, 0, client.width(), client.height() - 28));
    QCOMPARE(dialog.CloseButton()->geometry(), QRect(client.width() - 140, client.height() - 25, 120, 22));
    QCOMPARE(dialog.CloseButton()->text(), QStringLiteral("Fermer"));
  }

  void fermerAndTheCloseBoxEndTheDialog() {
    for (const bool useButton : {true, false}) {
      // RunHelpDialog is not handed this object, so it has to exist before the call. A fresh one
      // each round also keeps modalDialogs at a single entry.
      ScriptedPlatformServices platform;
      bool wasVisible = false;
      bool stillVisible = true;
      // The callback plays the user while the dialog is open, and what it returns is the outcome
      // of the modal run. The flags are copied out because the dialog is checked only after
      // RunHelpDialog has returned.
      platform.AnswerModal([&](QDialog& dialog) {
        dialog.show();
        wasVisible = dialog.isVisible();
        if (useButton) {
          QTest::mouseClick(static_cast<HelpDialog&>(dialog).CloseButton(), Qt::LeftButton);
        } else {
          dialog.close();
        }
        stillVisible = dialog.isVisible();
        return dialog.result();
      });
      // Both ways of closing give 0, the result of a rejected dialog.
      QCOMPARE(RunHelpDialog(nullptr), 0);
      QCOMPARE(platform.modalDialogs, std::vector<QString>{QStringLiteral("HelpDialog")});
      QVERIFY(wasVisible);
      QVERIFY(!stillVisible);
    }
  }

  void helpTextsFollowTheTableRules() {
    for (const Topic& topic : kTopics) {
      const int number = HelpDialog::TopicString(topic.command);
      const QString text = HelpText(number);
      // The limit counts QString's 16-bit units, so an accented letter counts as one.
      QVERIFY2(!text.isEmpty() && text.size() <= 1023, topic.title);
      // Only characters of the code page, so nothing turns into '?'.
      QCOMPARE(FromWindows1252(ToWindows1252(text)), text);
      // The introduction is exempt: only topic pages must have a line that starts with two
      // asterisks.
      if (topic.command != 0) {
        QVERIFY2(text.contains(QStringLiteral("\n** ")), topic.title);
      }
    }
    QVERIFY(HelpText(kHelpIntroductionString).contains(QStringLiteral("format 0")));
    QVERIFY(HelpText(30012).contains(QStringLiteral("REDIMENSIONNER UNE SEQUENCE.")));
    // These are numbers just outside the topic texts 30010 to 30019 and on either side of the
    // introduction's 30100, besides 0. An unknown number gives an empty text.
    for (int number : {0, 30009, 30020, 30099, 30101}) QCOMPARE(HelpText(number), QString());
  }

  void frameCommandOpensItOverTheFrame() {
    FrameFixture fixture;
    fixture.Start();
    QWidget* owner = nullptr;
    // -1 is no topic, so the check below fails if the callback never ran.
    int topic = -1;
    fixture.platform->AnswerModal([&](QDialog& dialog) {
      owner = dialog.parentWidget();
      topic = static_cast<HelpDialog&>(dialog).CurrentTopic();
      return 0;
    });
    fixture.frame->OnCommand(kCommandHelp);
    QCOMPARE(fixture.platform->modalDialogs, std::vector<QString>{QStringLiteral("HelpDialog")});
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(owner, static_cast<QWidget*>(fixture.frame));
    QCOMPARE(topic, int(HelpDialog::kIntroduction));
    fixture.Stop();
  }
};

QTEST_MAIN(HelpDialogTest)
#include "help_dialog_test.moc"
