#pragma once
// The one pop-up value label shown beside the pointer while something is dragged (a position in
// the arrangement, a tempo, a volume or balance). It stays where it was first shown, follows the
// text's width on each update and goes away by itself 2 s after the last update.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimerEvent;

class ValueTip;

// The label's pop-up window (objectName "ToolTipClassSpecialBrelu1"). It never takes the
// keyboard focus and destroys itself when its 50 ms step count passes 40.
class ValueTipWindow final : public QWidget {
  Q_OBJECT
public:
  ValueTipWindow(ValueTip& tip, QWidget* owner);
  ~ValueTipWindow() override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  ValueTip& tip;
  int timerId = 0;
};

class ValueTip {
public:
  static constexpr int kTextCapacity = 80;  // 79 characters and the terminating zero
  static constexpr int kStepMs = 50;
  static constexpr int kLifeSteps = 40;
  static constexpr int kHeight = 20;

  ValueTip() = default;
  ~ValueTip();
  ValueTip(const ValueTip&) = delete;
  ValueTip& operator=(const ValueTip&) = delete;

  // Shows the label for owner at (x, y) of the owner's client area: its corner lies 20 pixels
  // right of and 20 pixels above that point. Replaces a label already shown.
  void ShowTip(QWidget* owner, int x, int y, const QString& text);
  // Changes the text and restarts the 2 s lifetime; shows the label again at the remembered
  // point when it had already gone.
  void UpdateTip(const QString& text);

  // The label window, or null while none is shown.
  QWidget* Window() const { return window.data(); }
  QString Text() const { return text; }
  QPoint Point() const { return point; }
  int Counter() const { return counter; }
  // Width for the current text: its length times the font's average character width, plus 20.
  int MeasureWidth() const;

private:
  friend class ValueTipWindow;
  void CreateWindow();
  void SetText(const QString& value);
  void Place();
  // One 50 ms step of the window's timer; true when the label has lived its time.
  bool Step();

  QPointer<ValueTipWindow> window;
  QPointer<QWidget> owner;
  QPoint point;  // top-left corner in screen pixels
  QString text;
  int counter = 0;
};

// The process-wide label.
ValueTip& TheValueTip();
