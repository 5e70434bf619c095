/*
 * Lets one painted widget appear to a screen reader as a parent whose children are not widgets.
 * PartsAccessible is that parent: it knows its parts by key and makes a PartItem for a key when
 * first asked, registers it with Qt and keeps its id in parts. An item stores only owner and key
 * and puts each question to the owner. GatherAgain() tells whether gathered parts are stale, by
 * the shared input count, and Gathered() marks them fresh and queues a sweep that drops items
 * whose keys are gone.
 */
#include "views/accessibility/accessible_parts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

// One part as the screen reader sees it: everything it says is asked of the owner at the time.
class PartItem final : public QAccessibleInterface,
                       public QAccessibleActionInterface,
                       public QAccessibleValueInterface,
                       public QAccessibleTextInterface {
public:
  PartItem(const PartsAccessible* owner, quintptr key) : owner(owner), key(key) {}

  // Qt may still hold an item after its part has vanished; the item then answers as invalid
  // because the owner no longer lists its key.
  bool isValid() const override { return owner->isValid() && owner->PartIndex(key) >= 0; }
  // No QObject stands behind a part, and indexOfChild() relies on this null to tell parts from
  // child widgets.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return owner->window(); }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return const_cast<PartsAccessible*>(owner); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override { return isValid() ? owner->PartText(key, kind) : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    // PartRect() is in the widget's coordinates; only the corner needs translating to the screen.
    const QRect local = owner->PartRect(key);
    return QRect(owner->View()->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return owner->PartRole(key); }
  QAccessible::State state() const override {
    if (!isValid()) {
      QAccessible::State gone;
      gone.invalid = true;
      return gone;
    }
    QAccessible::State state = owner->PartState(key);
    // Clips the part to the widget: in a widget 100 pixels wide, a part starting at x = 120 leaves
    // an empty rectangle and is reported as off screen.
    const QRect shown = owner->PartRect(key) & owner->View()->rect();
    if (shown.isEmpty() || !owner->View()->isVisible()) {
      state.invisible = true;
      state.offscreen = true;
    }
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    // Value and text are offered only for parts that have them; null tells Qt the interface is not
    // supported.
    if (type == QAccessible::ValueInterface && owner->PartHasValue(key)) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface && owner->PartHasText(key)) return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
  }

  // Actions.
  QStringList actionNames() const override { return isValid() ? owner->PartActions(key) : QStringList(); }
  void doAction(const QString& name) override {
    // Checked against the actions of this moment, so a name listed earlier but no longer offered
    // does nothing.
    if (isValid() && owner->PartActions(key).contains(name)) const_cast<PartsAccessible*>(owner)->DoPartAction(key, name);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // Value.
  QVariant currentValue() const override { return owner->PartValue(key); }
  void setCurrentValue(const QVariant& value) override {
    if (isValid()) const_cast<PartsAccessible*>(owner)->SetPartValue(key, value.toInt());
  }
  QVariant maximumValue() const override { return owner->PartMaximum(key); }
  QVariant minimumValue() const override { return owner->PartMinimum(key); }
  QVariant minimumStepSize() const override { return 1; }

  // Text: the display's whole text, read only, without a caret or selection.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // The end is exclusive: 2 to 5 gives the three characters from index 2.
  QString text(int start, int end) const override { return Shown().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QRect characterRect(int) const override { return rect(); }
  int offsetAtPoint(const QPoint&) const override { return 0; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

private:
  // Goes through the checked text(), so a vanished part reads as empty.
  QString Shown() const { return text(QAccessible::Value); }

  const PartsAccessible* owner;
  quintptr key;
};

}  // namespace

namespace {
// Shared by all views: input anywhere makes the parts of each one stale.
unsigned inputCount = 0;
}  // namespace

void NoteInput() { ++inputCount; }
unsigned InputCount() { return inputCount; }

// Parts gathered at count 7 hold while the count is 7 and are stale at 8.
bool PartsAccessible::GatherAgain() const { return !gathered || gatheredAtInput != inputCount; }

void PartsAccessible::Gathered() const {
  gathered = true;
  gatheredAtInput = inputCount;
  // Several gatherings before the sweep runs share that one sweep.
  if (sweepPending) return;
  sweepPending = true;
  // Runs once control is back in the event loop. With the widget as context, Qt drops the call if
  // the widget is destroyed first.
  QTimer::singleShot(0, widget(), [this] {
    sweepPending = false;
    ForgetGoneParts();  // may gather afresh after input; that asks for the next sweep
    // Makes the next query gather anew even without input, so changes from other causes are
    // noticed too.
    gathered = false;
  });
}

PartsAccessible::PartsAccessible(QWidget* widget, QAccessible::Role role, const QString& name)
    : QAccessibleWidget(widget, role, name) {}

PartsAccessible::~PartsAccessible() {
  // Registered items belong to Qt's cache and are freed through their ids; left there, they would
  // point to a dead owner.
  for (const auto& [key, id] : parts) QAccessible::deleteAccessibleInterface(id);
}

// Searches in index order and stops at the first match, so keys must be unique among the parts.
// Indexes may shift between calls; the key is what identifies a part.
int PartsAccessible::PartIndex(quintptr key) const {
  const int count = PartCount();
  for (int i = 0; i < count; ++i) {
    if (PartKey(i) == key) return i;
  }
  return -1;
}

QAccessible::State PartsAccessible::PartState(quintptr) const {
  QAccessible::State state;
  return state;
}

// Gives the same item for a key as long as it stays in parts, so a screen reader can go on
// recognising a part whose index has moved.
QAccessibleInterface* PartsAccessible::PartInterface(quintptr key) const {
  const auto found = parts.find(key);
  if (found != parts.end()) return QAccessible::accessibleInterface(found->second);
  auto* item = new PartItem(this, key);
  parts.emplace(key, QAccessible::registerAccessibleInterface(item));
  return item;
}

void PartsAccessible::ForgetGoneParts() const {
  // Keys are collected first because erasing inside the loop would invalidate the iterator it
  // stands on.
  std::vector<quintptr> gone;
  for (const auto& [key, id] : parts) {
    if (PartIndex(key) < 0) gone.push_back(key);
  }
  for (quintptr key : gone) {
    QAccessible::deleteAccessibleInterface(parts[key]);
    parts.erase(key);
  }
}

void PartsAccessible::AnnounceState(quintptr key, QAccessible::State changed) const {
  // With no assistive client active, no item is made and no event is sent.
  if (!QAccessible::isActive()) return;
  // The flags in changed say which states changed, not their new values; those are read from the
  // item's state().
  QAccessibleStateChangeEvent event(PartInterface(key), changed);
  QAccessible::updateAccessibility(&event);
}

void PartsAccessible::AnnounceValue(quintptr key) const {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(PartInterface(key), PartValue(key));
  QAccessible::updateAccessibility(&event);
}

void PartsAccessible::AnnounceName(quintptr key) const {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(PartInterface(key), QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void PartsAccessible::AnnounceFocus(quintptr key) const {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(PartInterface(key), QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

void PartsAccessible::AnnounceSelection(quintptr key) const {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(PartInterface(key), QAccessible::SelectionAdd);
  QAccessible::updateAccessibility(&event);
}

// Parts come first, then child widgets if listed: with 5 parts and 2 widgets, indexes 0 to 4 are
// parts and 5 and 6 widgets. child() and indexOfChild() keep the same order.
int PartsAccessible::childCount() const {
  return PartCount() + (listsChildWidgets ? QAccessibleWidget::childCount() : 0);
}

QAccessibleInterface* PartsAccessible::child(int index) const {
  const int count = PartCount();
  if (index < 0) return nullptr;
  if (index < count) return PartInterface(PartKey(index));
  return listsChildWidgets ? QAccessibleWidget::child(index - count) : nullptr;
}

int PartsAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  // Only a part has no object and this parent. The map holds ids, so each is resolved and compared
  // by pointer to find the key.
  if (child->object() == nullptr && child->parent() == this) {
    for (const auto& [key, id] : parts) {
      if (QAccessible::accessibleInterface(id) == child) return PartIndex(key);
    }
    return -1;
  }
  const int index = listsChildWidgets ? QAccessibleWidget::indexOfChild(child) : -1;
  // Not found must stay -1: with 5 parts, adding the count would give 4, the last part.
  return index < 0 ? -1 : PartCount() + index;
}

// Takes screen coordinates. Where parts overlap the lowest index wins, and parts come before child
// widgets.
QAccessibleInterface* PartsAccessible::childAt(int x, int y) const {
  const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
  const int count = PartCount();
  for (int i = 0; i < count; ++i) {
    if (PartRect(PartKey(i)).contains(local)) return PartInterface(PartKey(i));
  }
  return listsChildWidgets ? QAccessibleWidget::childAt(x, y) : nullptr;
}

// Acts out a full left click. sendEvent returns after delivery, so the events can live on the
// stack, and the application's filter sees them and counts them as input. The release reports no
// button held, as after a real click.
void ClickWidgetAt(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers) {
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(widget, &release);
}

// Makes the widget's interface if there is none yet. The result is null when that interface is of
// another kind, so callers must check it.
PartsAccessible* PartsOf(QWidget* widget) {
  return dynamic_cast<PartsAccessible*>(QAccessible::queryAccessibleInterface(widget));
}
