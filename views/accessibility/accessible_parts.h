#pragma once
// A custom-painted widget whose parts (a transport button, a track's lane, a sequence) a screen
// reader sees as objects of their own. The widget's interface describes each part on demand by
// a key that stays the same while the part exists, so an object a reader holds never shows a
// stale copy: once its part is gone (a deleted sequence, a lane scrolled away) it is invalid.
// The parts come before the widget's own child widgets.
#include <QAccessibleWidget>
#include <QStringList>
#include <algorithm>
#include <unordered_map>
#include <vector>

class PartsAccessible : public QAccessibleWidget {
public:
  PartsAccessible(QWidget* widget, QAccessible::Role role, const QString& name = QString());
  ~PartsAccessible() override;
  // The painted widget.
  QWidget* View() const { return widget(); }

  // What the widget shows now.
  virtual int PartCount() const = 0;
  virtual quintptr PartKey(int index) const = 0;
  // The index of the part with this key, -1 once it is gone. The default searches.
  virtual int PartIndex(quintptr key) const;
  virtual QAccessible::Role PartRole(quintptr key) const = 0;
  virtual QString PartText(quintptr key, QAccessible::Text kind) const = 0;
  virtual QAccessible::State PartState(quintptr key) const;
  // In the widget's coordinates.
  virtual QRect PartRect(quintptr key) const = 0;
  virtual QStringList PartActions(quintptr) const { return {}; }
  virtual void DoPartAction(quintptr, const QString&) {}
  // A part with a number (a fader, the tempo) offers the value interface.
  virtual bool PartHasValue(quintptr) const { return false; }
  virtual int PartValue(quintptr) const { return 0; }
  virtual int PartMinimum(quintptr) const { return 0; }
  virtual int PartMaximum(quintptr) const { return 0; }
  virtual void SetPartValue(quintptr, int) {}
  // A display (a position, the tempo) offers its text, PartText(key, Value), to be read.
  virtual bool PartHasText(quintptr) const { return false; }

  // The interface of a part, made once and kept while this one lives (or until Forget).
  QAccessibleInterface* PartInterface(quintptr key) const;
  // Drops the interfaces of parts that are no longer shown.
  void ForgetGoneParts() const;
  // Announcements to the screen reader: a part's state, value or name changed, or it took the focus.
  void AnnounceState(quintptr key, QAccessible::State changed) const;
  void AnnounceValue(quintptr key) const;
  void AnnounceName(quintptr key) const;
  void AnnounceFocus(quintptr key) const;
  void AnnounceSelection(quintptr key) const;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

protected:
  // A list made only of parts leaves out the widget's own children (a focus mark).
  bool listsChildWidgets = true;

  // For a view whose parts are gathered from the song (sequences, notes, tempos): the list kept
  // must be gathered again once the event loop turned or input arrived since (every edit starts
  // from input), so a key found in it always names a live object. The owner gathers, then calls
  // Gathered(); the objects of parts gone are dropped at the next turn, never in the middle of
  // a question the reader is asking.
  bool GatherAgain() const;
  void Gathered() const;

private:
  mutable std::unordered_map<quintptr, QAccessible::Id> parts;
  mutable bool gathered = false;
  mutable bool sweepPending = false;
  mutable unsigned gatheredAtInput = 0;
};

// Counts the user's input (keys, buttons, the wheel, drops): the parts' lists are gathered again
// after any. The application's watcher calls it.
void NoteInput();
unsigned InputCount();

// Sends a left-button press and release at a point of widget, as a click there does: the
// parts' actions go through the same code as the mouse.
void ClickWidgetAt(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The accessible interface of a widget, cast to the parts interface, or null.
PartsAccessible* PartsOf(QWidget* widget);

// Parts that are the items a view shows (its notes, tempos, sequences in view), keyed by their
// address: the key of the index-th one (0 outside the list), and the index of a key (−1 when the
// item is no longer shown).
template <typename Item>
quintptr KeyOfShown(const std::vector<Item*>& shown, int index) {
  return index >= 0 && static_cast<size_t>(index) < shown.size() ? reinterpret_cast<quintptr>(shown[index]) : 0;
}
template <typename Item>
int IndexOfShown(const std::vector<Item*>& shown, quintptr key) {
  const auto found = std::find(shown.begin(), shown.end(), reinterpret_cast<Item*>(key));
  return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
}
