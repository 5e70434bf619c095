#include "views/editors/value_tip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

namespace {
const QColor kTipBackground(243, 240, 203);
}

ValueTipWindow::ValueTipWindow(ValueTip& owningTip, QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      tip(owningTip) {
  setObjectName(QStringLiteral("ToolTipClassSpecialBrelu1"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The label sits where the user clicks next: clicks go through it to the window below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setAutoFillBackground(false);
  tip.window = this;
  timerId = startTimer(ValueTip::kStepMs, Qt::PreciseTimer);
  tip.counter = 0;
  tip.Place();
  // The creation counts as the first step, so a label never updated lives 40 steps.
  tip.Step();
}

ValueTipWindow::~ValueTipWindow() {
  if (timerId != 0) killTimer(timerId);
  if (tip.window == this) {
    tip.counter = 0;
    tip.window = nullptr;
  }
}

void ValueTipWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect outer = rect();
  painter.fillRect(outer, kTipBackground);
  // Thin black border around the label.
  painter.setPen(Qt::black);
  painter.drawRect(outer.adjusted(0, 0, -1, -1));
  painter.setFont(QApplication::font());
  painter.drawText(outer.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, tip.text);
}

void ValueTipWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timerId) {
    QWidget::timerEvent(event);
    return;
  }
  if (!tip.Step()) return;
  // Lived its time: stop counting, detach from the tip at once and go.
  killTimer(timerId);
  timerId = 0;
  tip.counter = 0;
  tip.window = nullptr;
  hide();
  deleteLater();
}

ValueTip::~ValueTip() {
  // At process exit the application may already be gone, and with it every window.
  if (window && QCoreApplication::instance()) delete window.data();
}

void ValueTip::SetText(const QString& value) { text = value.left(kTextCapacity - 1); }

int ValueTip::MeasureWidth() const {
  const QFontMetrics metrics(QApplication::font());
  return static_cast<int>(text.size()) * metrics.averageCharWidth() + 20;
}

void ValueTip::Place() {
  if (!window) return;
  window->setGeometry(point.x(), point.y(), MeasureWidth(), kHeight);
}

bool ValueTip::Step() {
  ++counter;
  return counter > kLifeSteps;
}

void ValueTip::CreateWindow() {
  // The window binds itself to this tip, sizes itself from the text and counts its first step.
  auto* created = new ValueTipWindow(*this, owner.data());
  created->show();
  if (owner) owner->setFocus(Qt::OtherFocusReason);
}

void ValueTip::ShowTip(QWidget* ownerWidget, int x, int y, const QString& value) {
  if (window) delete window.data();
  owner = ownerWidget;
  const QPoint screen = ownerWidget ? ownerWidget->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  point = QPoint(screen.x() + 20, screen.y() - 20);
  SetText(value);
  CreateWindow();
}

void ValueTip::UpdateTip(const QString& value) {
  SetText(value);
  counter = 0;
  if (window) {
    Place();
    window->update();
    return;
  }
  CreateWindow();
}

ValueTip& TheValueTip() {
  static ValueTip tip;
  return tip;
}
