#include "shell/menu_letter_keys.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QString>

namespace {

// The letter without its accent and case, so " Éditer " and "e" meet.
QChar Folded(QChar letter) {
  const QString bare = QString(letter).normalized(QString::NormalizationForm_D);
  return bare.isEmpty() ? letter : bare.at(0).toCaseFolded();
}

// The letter a key types, when it is a plain letter (Shift allowed), else a null character.
QChar TypedLetter(const QKeyEvent& key) {
  if ((key.modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) != Qt::NoModifier) return QChar();
  const QString text = key.text();
  if (text.size() != 1 || !text.at(0).isLetter()) return QChar();
  return Folded(text.at(0));
}

QList<QAction*> ItemsOf(const QMenu& menu, QChar letter) {
  QList<QAction*> items;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || !action->isVisible() || !action->isEnabled()) continue;
    const QChar first = ItemLetter(action);
    if (!first.isNull() && Folded(first) == letter) items.append(action);
  }
  return items;
}

class MenuLetterKeys final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr) return false;
    const QChar letter = TypedLetter(*static_cast<QKeyEvent*>(event));
    if (letter.isNull()) return false;
    const QList<QAction*> items = ItemsOf(*menu, letter);
    if (items.isEmpty()) return false;
    // Claimed before any shortcut of the program takes the key (T, L, Q … act elsewhere).
    if (type == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (items.size() == 1) {
      menu->setActiveAction(items.first());
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(menu, &enter);
    } else {
      const qsizetype at = items.indexOf(menu->activeAction());
      menu->setActiveAction(items.at(at < 0 ? 0 : (at + 1) % items.size()));
    }
    return true;
  }
};

}  // namespace

QChar ItemLetter(const QAction* action) {
  if (action == nullptr) return QChar();
  const QString text = action->text();
  // A single '&' marks a mnemonic ("&&" shows an '&'): Qt chooses such an item by it.
  if (!QKeySequence::mnemonic(text).isEmpty()) return QChar();
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  if (i >= text.size()) return QChar();
  return text.at(i).isLetter() ? text.at(i) : QChar();
}

void ChooseItemsByLetter(QMenu* menu) {
  if (menu == nullptr) return;
  menu->installEventFilter(new MenuLetterKeys(menu));
}
