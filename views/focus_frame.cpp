/*
 * Draws a one-pixel dotted rectangle along the widget's edge, hidden until its owner shows it.
 */
#include "views/focus_frame.h"

#include <QPainter>
#include <QPen>

FocusFrame::FocusFrame(QWidget* parent, Look look) : QWidget(parent), look(look) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FocusFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(look == Look::kBlack ? Qt::black : Qt::white, 1, Qt::DotLine));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (look == Look::kTwoTone) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // The black dots run one pixel inside the white ones.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}
