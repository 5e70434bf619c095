#include "views/accessibility/alt_underlines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QWidget>

namespace {

bool altHeld = false;

bool InDialog(const QWidget* widget) {
  return widget != nullptr && qobject_cast<const QDialog*>(widget->window()) != nullptr;
}

// The application's own style, asked everything but whether to underline a dialog's letters.
// The frame's menu bar and menus keep theirs underlined, as they always were.
class AltUnderlineStyle final : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_UnderlineShortcut && !altHeld && InDialog(widget)) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Only the widgets of the dialogs that draw a letter are repainted: Alt+arrows move the editors'
// cursors, and their views are not to be redrawn for it.
bool DrawsLetters(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
         qobject_cast<const QGroupBox*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr;
}

void RepaintLetters() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !InDialog(top)) continue;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
      if (widget->isVisible() && DrawsLetters(widget)) widget->update();
    }
  }
}

void SetAltHeld(bool held) {
  if (held == altHeld) return;
  altHeld = held;
  RepaintLetters();
}

class AltWatcher final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The Alt key's own press may or may not carry its modifier, depending on the platform.
        if (key->key() == Qt::Key_Alt) {
          SetAltHeld(event->type() == QEvent::KeyPress);
        } else {
          SetAltHeld(key->modifiers().testFlag(Qt::AltModifier));
        }
        break;
      }
      case QEvent::MouseButtonPress:
        // An Alt whose release this program never saw.
        SetAltHeld(static_cast<const QMouseEvent*>(event)->modifiers().testFlag(Qt::AltModifier));
        break;
      case QEvent::ApplicationDeactivate: SetAltHeld(false); break;
      case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
          SetAltHeld(false);
        break;
      case QEvent::WindowDeactivate:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) SetAltHeld(false);
        break;
      default: break;
    }
    return false;
  }
};

}  // namespace

void UnderlineLettersWhileAltHeld(QApplication& application) {
  // A style of the same kind as the one in use, so everything else is drawn as before.
  QStyle* base = QStyleFactory::create(application.style()->name());
  QApplication::setStyle(new AltUnderlineStyle(base));
  application.installEventFilter(new AltWatcher(&application));
}
