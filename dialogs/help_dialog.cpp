/*
 * Builds and runs a fixed-size window that shows one help text at a time under its own menu bar. A
 * menu action calls OnCommand with its number, OnCommand settles which topic that means, and
 * ShowTopic looks the text up and hands it to the painted panel. The current topic is the place
 * from which the previous and next commands step. The constructor measures the text of every topic
 * to fix the height, so changing topics never resizes the window. Widgets and actions are found
 * again by object names built from their numbers, so names and lookups must change together.
 */
#include "dialogs/help_dialog.h"
#include "dialogs/dialog_units.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "resources/help_texts.h"
#include "ui/platform_services.h"

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
// The text area leaves this many pixels of the client area below it for "Fermer".
constexpr int kBelowText = 28;

// The sunken white panel the help text is written in, in the fixed-pitch font.
class HelpTextArea final : public QFrame {
public:
  // HeightFor measures with this font and frame, so both are set before the dialog asks for a
  // height.
  explicit HelpTextArea(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
  }

  void SetText(const QString& value) {
    text = value;
    update();
  }
  const QString& Text() const { return text; }

  // The height the panel needs to show `value` whole at `width` pixels.
  int HeightFor(const QString& value, int width) const {
    // The frame takes room on both sides, so the text wraps in what is left and the frame is added
    // back to the height. The room is 1 << 20 pixels high so that the width alone limits the text.
    // With a frame of 1 and a width of 400, the text wraps at 398, and 300 pixels of text need
    // 302.
    const int frame = 2 * frameWidth();
    const QRect room(0, 0, std::max(1, width - frame), 1 << 20);
    return QFontMetrics(font()).boundingRect(room, kTextFlags, value).height() + frame;
  }

protected:
  // The text is drawn with the flags HeightFor measured with; other flags could wrap it
  // differently and the computed height would no longer fit.
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), kTextFlags, text);
  }

private:
  QString text;
};

// The cast is unchecked, so it must be given the widget that TextArea finds. HelpTextArea has no
// Q_OBJECT of its own, which rules out qobject_cast.
HelpTextArea* AsTextArea(QWidget* widget) { return static_cast<HelpTextArea*>(widget); }

struct TopicItem {
  int command;
  const char* text;
};

// The numbers run on without a gap into kTempoTopics, because OnCommand steps by one. A further
// topic also needs a text at its number plus 10000, a place among the topics the constructor
// measures, and a new kHelpLastTopic.
const TopicItem kSequenceTopics[] = {
    {20010, " Séléctionner une séquence "},
    {20011, " Créer une séquence "},
    {20012, " Déplacer ou redimensionner une séquence "},
    {20013, " Supprimer une séquence "},
    {20014, " Dupliquer une séquence "},
    {20015, " Fusionner deux séquences "},
    {20016, " Diviser une séquence "},
    {20017, " Editer le nom d'une séquence "},
};
const TopicItem kTempoTopics[] = {
    {20018, " Insérer un tempo "},
    {20019, " Modifier ou supprimer un tempo "},
};

}  // namespace

// Topic 20010 gives string 30010. The introduction is topic 0, for which the sum would give 10000,
// so it has a case of its own.
int HelpDialog::TopicString(int topic) {
  return topic == kIntroduction ? kHelpIntroductionString : topic + 10000;
}

HelpDialog::HelpDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("HelpDialog"));
  setWindowTitle(QStringLiteral("Conseil d'aide"));
  setFont(QApplication::font());
  const DialogUnits units(font());

  menuBar = new QMenuBar(this);
  // The bar must stay inside the window, since its height is part of the layout computed below.
  menuBar->setNativeMenuBar(false);
  auto addCommand = [this](QWidget* menu, int command, const char* text) {
    // Adding an action to a menu does not pass ownership, so the menu is made its parent and
    // deletes it.
    auto* action = new QAction(QString::fromUtf8(text), menu);
    action->setObjectName(QStringLiteral("command%1").arg(command));
    action->setProperty("commandId", command);
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    menu->addAction(action);
  };
  QMenu* contents = menuBar->addMenu(QStringLiteral(" Sommaire "));
  QMenu* sequences = contents->addMenu(QStringLiteral(" Séquence "));
  for (const TopicItem& item : kSequenceTopics) addCommand(sequences, item.command, item.text);
  QMenu* tempos = contents->addMenu(QStringLiteral(" Tempo "));
  for (const TopicItem& item : kTempoTopics) addCommand(tempos, item.command, item.text);
  addCommand(menuBar, kHelpPrevious, " Précédent ");
  addCommand(menuBar, kHelpNext, " Suivant ");

  // The client area lies below the menu bar, as a dialog with a menu has it.
  client = new QWidget(this);
  auto* area = new HelpTextArea(client);
  area->setObjectName(QStringLiteral("control%1").arg(kHelpTextArea));
  area->setProperty("childId", kHelpTextArea);

  closeButton = new QPushButton(QStringLiteral("Fermer"), client);
  closeButton->setObjectName(QStringLiteral("control%1").arg(kHelpClose));
  closeButton->setProperty("childId", kHelpClose);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  // Every text is shown whole: where the fixed-pitch font needs more lines than the
  // template's height gives, the dialog grows downwards.
  const QSize templateSize = units.Rect(0, 0, kWidthDialogUnits, kHeightDialogUnits).size();
  const int width = templateSize.width();
  int textHeight = templateSize.height() - kBelowText;
  const int topics[] = {kIntroduction, 20010, 20011, 20012, 20013, 20014, 20015, 20016, 20017, 20018, 20019};
  // Starts from the template's height and can only grow, up to the tallest text at this fixed
  // width.
  for (int topic : topics) textHeight = std::max(textHeight, area->HeightFor(HelpText(TopicString(topic)), width));
  const int height = textHeight + kBelowText;

  const int menuHeight = menuBar->sizeHint().height();
  menuBar->setGeometry(0, 0, width, menuHeight);
  client->setGeometry(0, menuHeight, width, height);
  area->setGeometry(0, 0, width, height - kBelowText);
  closeButton->setGeometry(width - 140, height - 25, 120, 22);
  setFixedSize(width, menuHeight + height);

  ShowTopic(kIntroduction);
}

// The search goes down through the submenus, where the topic actions live; an unknown number gives
// null.
QAction* HelpDialog::Action(int command) const {
  return findChild<QAction*>(QStringLiteral("command%1").arg(command));
}

QWidget* HelpDialog::TextArea() const {
  return client->findChild<QWidget*>(QStringLiteral("control%1").arg(kHelpTextArea), Qt::FindDirectChildrenOnly);
}

QString HelpDialog::ShownText() const { return AsTextArea(TextArea())->Text(); }

void HelpDialog::ShowTopic(int topic) {
  currentTopic = topic;
  // The string table's buffer holds 1023 characters.
  AsTextArea(TextArea())->SetText(HelpText(TopicString(topic)).left(1023));
}

void HelpDialog::OnCommand(int command) {
  // The previous and next commands, 20000 and 20001, lie below the topic range and so fall through
  // to their own branches.
  if (command >= kHelpFirstTopic && command <= kHelpLastTopic) {
    ShowTopic(command);
  } else if (command == kHelpPrevious) {
    if (currentTopic == kIntroduction) {
      ShowTopic(kHelpLastTopic);
    } else {
      ShowTopic(currentTopic - 1 < kHelpFirstTopic ? kIntroduction : currentTopic - 1);
    }
  } else if (command == kHelpNext) {
    if (currentTopic == kIntroduction) {
      ShowTopic(kHelpFirstTopic);
    } else {
      // From 20019 the next number, 20020, is past the end, so the introduction follows, and
      // another step leads to 20010.
      ShowTopic(currentTopic + 1 > kHelpLastTopic ? kIntroduction : currentTopic + 1);
    }
  }
}

int RunHelpDialog(QWidget* owner) {
  HelpDialog dialog(owner);
  return Platform().RunModal(dialog);
}
