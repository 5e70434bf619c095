/*
 * Paints the mixer's pictures with QPainter into opaque RGB32 images. MakeMixerPicture picks the
 * painter for a number and draws afresh at each call, while MixerPicture keeps one copy of each
 * for the process and hands out references. Sizes, the knob's centre and the switch's state
 * offsets come from the header, so a change there moves the drawing too, but many inner
 * coordinates are plain numbers fitted to the present sizes.
 */
#include "resources/mixer_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kPanelGrey(192, 192, 192);

// The fader's slot with a scale of 13 marks beside it, longer every fourth one.
QImage MakeFaderScale() {
  QImage image(kFaderScaleWidth, kFaderScaleHeight, QImage::Format_RGB32);
  image.fill(kPanelGrey);
  QPainter p(&image);
  // Slot, centred on x 12, from y 6 to y 152: dark inside, light lower-right rim.
  p.fillRect(10, 6, 5, 147, QColor(20, 20, 20));
  p.setPen(QColor(96, 96, 96));
  p.drawLine(9, 5, 15, 5);
  p.drawLine(9, 5, 9, 153);
  p.setPen(Qt::white);
  p.drawLine(15, 6, 15, 153);
  p.drawLine(10, 153, 15, 153);
  p.setPen(QColor(54, 54, 54));
  for (int mark = 0; mark <= 12; ++mark) {
    // Marks run from y 7 to 7 + 12 * 12 = 151, within the slot's rows 6 to 152.
    const int y = 7 + mark * 12;
    // Marks 0, 4, 8 and 12 get length 6. On the right they end at x 24, the last column of the
    // 25-pixel picture, so a longer mark would be cut off.
    const int length = mark % 4 == 0 ? 6 : 3;
    p.drawLine(7 - length, y, 6, y);
    p.drawLine(18, y, 18 + length, y);
  }
  return image;
}

// The cap seen from the front: a bevelled block with grip lines and a white index line.
QImage MakeFaderKnob() {
  QImage image(kFaderKnobWidth, kFaderKnobHeight, QImage::Format_RGB32);
  image.fill(QColor(40, 40, 40));
  QPainter p(&image);
  p.fillRect(1, 1, kFaderKnobWidth - 2, kFaderKnobHeight - 2, QColor(120, 120, 128));
  p.setPen(QColor(200, 200, 208));
  p.drawLine(1, 1, kFaderKnobWidth - 2, 1);
  p.drawLine(1, 1, 1, kFaderKnobHeight - 2);
  p.setPen(QColor(70, 70, 76));
  p.drawLine(2, kFaderKnobHeight - 2, kFaderKnobWidth - 2, kFaderKnobHeight - 2);
  p.drawLine(kFaderKnobWidth - 2, 2, kFaderKnobWidth - 2, kFaderKnobHeight - 2);
  for (int y = 6; y < kFaderKnobHeight - 5; y += 4) {
    // The loop yields 6, 10, 14, 18, 22, 26, 30 and 34; skipping 18 and 22 keeps space around the
    // index line on 19 and 20, the two middle rows of 40.
    if (y >= 18 && y <= 22) continue;
    p.setPen(QColor(80, 80, 86));
    p.drawLine(4, y, kFaderKnobWidth - 5, y);
  }
  p.setPen(Qt::white);
  p.drawLine(3, 19, kFaderKnobWidth - 4, 19);
  p.drawLine(3, 20, kFaderKnobWidth - 4, 20);
  return image;
}

// A round knob of radius 14 on the panel's grey, with scale dots from 2.5 to -0.5 radians
// (the pointer's travel) around it.
QImage MakeKnob() {
  QImage image(kKnobWidth, kKnobHeight, QImage::Format_RGB32);
  image.fill(kPanelGrey);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // With antialiasing a whole coordinate is a pixel's corner, so the added half puts the centre in
  // the middle of pixel (22, 19).
  const QPointF centre(kKnobCentreX + 0.5, kKnobCentreY + 0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(54, 54, 54));
  for (int mark = 0; mark <= 10; ++mark) {
    const double a = 2.5 - mark * 0.3;
    // The sine is negated because y grows downwards: mark 0 at 2.5 radians lands near (8, 9),
    // upper left, and mark 10 at -0.5 near (38, 28), lower right.
    const QPointF dot = centre + QPointF(18 * std::cos(a), -18 * std::sin(a));
    p.drawEllipse(dot, 1.2, 1.2);
  }
  QRadialGradient face(centre - QPointF(4, 4), 18);
  face.setColorAt(0, QColor(245, 245, 245));
  face.setColorAt(1, QColor(150, 150, 155));
  p.setBrush(face);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.drawEllipse(centre, 14, 14);
  p.setPen(QPen(QColor(120, 120, 125), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, 10, 10);
  return image;
}

// A flat push switch with a light strip in its middle.
void DrawSwitch(QPainter& p, int top, QColor light) {
  const int w = kBalanceSwitchWidth, h = kBalanceSwitchHeight;
  p.fillRect(0, top, w, h, QColor(150, 150, 150));
  p.setPen(Qt::white);
  p.drawLine(0, top, w - 1, top);
  p.drawLine(0, top, 0, top + h - 1);
  p.setPen(QColor(54, 54, 54));
  p.drawLine(0, top + h - 1, w - 1, top + h - 1);
  p.drawLine(w - 1, top, w - 1, top + h - 1);
  p.fillRect(4, top + 4, w - 8, h - 8, light);
  p.setPen(QColor(40, 40, 40));
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline covers one pixel more than the given size: 23 by 8 reaches x 26 and row
  // top + 11, just outside the light strip.
  p.drawRect(3, top + 3, w - 7, h - 7);
}

QImage MakeBalanceSwitch() {
  QImage image(kBalanceSwitchWidth, 2 * kBalanceSwitchHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  DrawSwitch(p, kBalanceSwitchOnY, QColor(40, 230, 40));
  DrawSwitch(p, kBalanceSwitchOffY, QColor(110, 110, 110));
  return image;
}

}  // namespace

QImage MakeMixerPicture(int resourceId) {
  switch (resourceId) {
    case kFaderScalePicture: return MakeFaderScale();
    case kFaderKnobPicture: return MakeFaderKnob();
    case kBalanceKnobPicture: return MakeKnob();
    case kBalanceSwitchPicture: return MakeBalanceSwitch();
    default: return QImage();
  }
}

// The first call makes all the pictures, whichever number it asks for. The references stay valid
// until static objects are destroyed at exit.
const QImage& MixerPicture(int resourceId) {
  static const QImage scale = MakeMixerPicture(kFaderScalePicture);
  static const QImage cap = MakeMixerPicture(kFaderKnobPicture);
  static const QImage knob = MakeMixerPicture(kBalanceKnobPicture);
  static const QImage toggle = MakeMixerPicture(kBalanceSwitchPicture);
  static const QImage none;
  switch (resourceId) {
    case kFaderScalePicture: return scale;
    case kFaderKnobPicture: return cap;
    case kBalanceKnobPicture: return knob;
    case kBalanceSwitchPicture: return toggle;
    default: return none;
  }
}
