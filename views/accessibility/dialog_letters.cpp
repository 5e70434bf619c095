#include "views/accessibility/dialog_letters.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

// The letter a text already gives with '&' ("&&" is a plain ampersand), or a null character.
QChar GivenLetter(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

bool Usable(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

// The place in text of the letter to mark: a free first letter of a word, else any free letter
// or digit, else an accented letter ("À :", a key of its own on a French keyboard); -1 when
// none is free.
int Choose(const QString& text, const QSet<QChar>& taken) {
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < text.size(); ++i) {
      const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
      const bool usable = pass < 2 ? Usable(text[i]) : text[i].isLetter() && text[i].unicode() < 256;
      if ((pass == 0 && !wordStart) || !usable || taken.contains(text[i].toLower())) continue;
      return i;
    }
  }
  return -1;
}

// The controls that can carry a letter, in the dialog's Tab order where they are in it.
struct Carrier {
  QWidget* widget;
  QString text;
  bool shown;  // a hidden one keeps its letter for when it shows again, and gets none
};

QList<Carrier> CarriersOf(QWidget* dialog) {
  QList<Carrier> carriers;
  auto add = [&](QWidget* w) {
    if (w->window() != dialog) return;
    for (const Carrier& c : carriers) {
      if (c.widget == w) return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (!button->text().trimmed().isEmpty()) carriers.append({w, button->text(), w->isVisibleTo(dialog)});
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->buddy() != nullptr && label->textFormat() != Qt::RichText && !label->text().trimmed().isEmpty()) {
        carriers.append({w, label->text(), w->isVisibleTo(dialog)});
      }
    }
  };
  // The labels stand where their fields stand in the Tab order.
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  QWidget* w = dialog;
  for (int guard = 0; guard < 1000; ++guard) {
    w = w->nextInFocusChain();
    if (w == nullptr || w == dialog) break;
    for (QLabel* label : labels) {
      if (label->buddy() == w) add(label);
    }
    add(w);
  }
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) add(button);
  for (QLabel* label : labels) add(label);
  return carriers;
}

void SetText(QWidget* widget, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  }
}

// Gives the letters again at the next turn after a label of the dialog changed its text.
class LetterKeeper final : public QObject {
public:
  explicit LetterKeeper(QWidget* owner) : QObject(owner), dialog(owner) {
    setObjectName(QStringLiteral("DialogLetters"));
    dialog->installEventFilter(this);
    // A label given a new text while hidden asks nothing of the layout: its showing tells.
    for (QLabel* label : dialog->findChildren<QLabel*>()) label->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A label's new text asks its parent's layout again, or repaints a dialog laid out by hand.
    const bool changed = watched == dialog ? event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show
                                           : event->type() == QEvent::Show;
    if (changed && !pending) {
      pending = true;
      QTimer::singleShot(0, this, [this] {
        pending = false;
        if (dialog) GiveDialogLetters(dialog);
      });
    }
    return false;
  }

private:
  QPointer<QWidget> dialog;
  bool pending = false;
};

}  // namespace

void GiveDialogLetters(QWidget* dialog) {
  if (dialog == nullptr) return;
  const QList<Carrier> carriers = CarriersOf(dialog);
  QSet<QChar> taken;
  for (const Carrier& c : carriers) {
    const QChar given = GivenLetter(c.text);
    if (!given.isNull()) taken.insert(given);
  }
  // The texts with the fewest letters choose first, so "OK" keeps a letter of its own.
  QList<Carrier> waiting;
  for (const Carrier& c : carriers) {
    if (c.shown && GivenLetter(c.text).isNull()) waiting.append(c);
  }
  auto letterCount = [](const QString& text) {
    QSet<QChar> letters;
    for (const QChar c : text) {
      if (Usable(c)) letters.insert(c.toLower());
    }
    return letters.size();
  };
  std::stable_sort(waiting.begin(), waiting.end(),
                   [&](const Carrier& a, const Carrier& b) { return letterCount(a.text) < letterCount(b.text); });
  for (const Carrier& c : waiting) {
    QString text = c.text;
    const int at = Choose(text, taken);
    if (at < 0) continue;
    taken.insert(text[at].toLower());
    text.insert(at, QLatin1Char('&'));
    SetText(c.widget, text);
  }
}

void KeepDialogLetters(QWidget* dialog) {
  if (dialog == nullptr || dialog->findChild<QObject*>(QStringLiteral("DialogLetters"), Qt::FindDirectChildrenOnly)) return;
  new LetterKeeper(dialog);
}
