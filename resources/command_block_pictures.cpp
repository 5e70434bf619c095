/*
 * Paints the command block at rest and its lit pieces from the same two tables, kButtons and
 * kSwitches, which give each control a place in either picture. CommandBlockPicture chooses
 * MakePanel or MakeLitPieces by number, and both draw through DrawButton and DrawSwitch with a
 * different Look. A lit piece therefore has exactly the size of the control it covers. Nothing is
 * cached: each valid call paints a new image.
 */
#include "resources/command_block_pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

enum class Glyph { GoToStart, Rewind, Stop, Play, Forward, Record };
enum class Look { AtRest, Lit };

// These sizes are tied to the picture sizes in the header: the last lit switch ends at 248 + 42 =
// 290 across and 19 + 16 = 35 down. Changing one means moving the places in both tables.
constexpr int kButtonWidth = 39;
constexpr int kButtonHeight = 32;
constexpr int kSwitchWidth = 42;
constexpr int kSwitchHeight = 16;

const QColor kPanelColour(58, 62, 70);
const QColor kPanelLight(96, 102, 112);
const QColor kPanelShadow(30, 32, 36);
const QColor kDisplayColour(12, 20, 10);
const QColor kDisplayEdge(70, 90, 60);
const QColor kButtonFace(196, 198, 204);
const QColor kButtonLitFace(168, 172, 180);
const QColor kGlyphAtRest(40, 40, 44);

// Play and record have their own lit colours; the other glyphs share the blue.
QColor LitGlyphColour(Glyph glyph) {
  switch (glyph) {
    case Glyph::Play: return QColor(0, 170, 40);
    case Glyph::Record: return QColor(220, 20, 20);
    default: return QColor(0, 90, 210);
  }
}

// A raised bevel at rest, a sunken one when lit.
void DrawBevel(QPainter& painter, const QRect& box, Look look, const QColor& face) {
  painter.fillRect(box, face);
  const QColor topLeft = look == Look::AtRest ? face.lighter(135) : face.darker(160);
  const QColor bottomRight = look == Look::AtRest ? face.darker(160) : face.lighter(135);
  painter.setPen(topLeft);
  painter.drawLine(box.topLeft(), box.topRight());
  painter.drawLine(box.topLeft(), box.bottomLeft());
  // Drawn second, so the top right and bottom left corner pixels take this colour. QRect corners
  // lie inside the box, so the edges don't spill over its size.
  painter.setPen(bottomRight);
  painter.drawLine(box.bottomLeft(), box.bottomRight());
  painter.drawLine(box.topRight(), box.bottomRight());
}

// The side of the base on which the tip lies sets the direction: a tipX below baseX points left,
// one above it points right.
QPolygonF Triangle(double tipX, double baseX, double centreY, double halfHeight) {
  QPolygonF triangle;
  triangle << QPointF(tipX, centreY) << QPointF(baseX, centreY - halfHeight)
           << QPointF(baseX, centreY + halfHeight);
  return triangle;
}

// Offsets are in pixels from the centre. The painter is left without pen or brush, so whatever is
// drawn next must set its own.
void DrawGlyph(QPainter& painter, Glyph glyph, const QPointF& centre, const QColor& colour) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  const double x = centre.x();
  const double y = centre.y();
  switch (glyph) {
    case Glyph::GoToStart:
      painter.drawRect(QRectF(x - 9, y - 7, 3, 14));
      painter.drawPolygon(Triangle(x - 6, x + 1, y, 7));
      painter.drawPolygon(Triangle(x + 1, x + 8, y, 7));
      break;
    case Glyph::Rewind:
      painter.drawPolygon(Triangle(x - 8, x, y, 7));
      painter.drawPolygon(Triangle(x, x + 8, y, 7));
      break;
    case Glyph::Stop:
      painter.drawRect(QRectF(x - 6, y - 6, 12, 12));
      break;
    case Glyph::Play:
      painter.drawPolygon(Triangle(x + 7, x - 5, y, 8));
      break;
    case Glyph::Forward:
      painter.drawPolygon(Triangle(x, x - 8, y, 7));
      painter.drawPolygon(Triangle(x + 8, x, y, 7));
      break;
    case Glyph::Record:
      painter.drawEllipse(centre, 7, 7);
      break;
  }
  painter.setBrush(Qt::NoBrush);
}

void DrawButton(QPainter& painter, const QPoint& origin, Glyph glyph, Look look) {
  const QRect box(origin, QSize(kButtonWidth, kButtonHeight));
  // Smoothing is off for the bevel, whose one-pixel edges would blur, and on for the sloping and
  // round glyphs. It is off again on return.
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawBevel(painter, box, look, look == Look::AtRest ? kButtonFace : kButtonLitFace);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // A pressed button's glyph sits one pixel lower and to the right, as if pushed in.
  const QPointF shift = look == Look::Lit ? QPointF(1, 1) : QPointF(0, 0);
  // Play at rest on the panel centres on (130 + 19.5, 56 + 16) = (149.5, 72). Lit, it centres on
  // (124 + 19.5 + 1, 1 + 16 + 1) = (144.5, 18).
  const QPointF centre = QPointF(origin) + QPointF(kButtonWidth / 2.0, kButtonHeight / 2.0) + shift;
  DrawGlyph(painter, glyph, centre, look == Look::AtRest ? kGlyphAtRest : LitGlyphColour(glyph));
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void DrawSwitch(QPainter& painter, const QPoint& origin, const QString& label, Look look) {
  const QRect box(origin, QSize(kSwitchWidth, kSwitchHeight));
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawBevel(painter, box, look, look == Look::AtRest ? QColor(84, 88, 96) : QColor(70, 150, 40));
  QFont font;
  // A size in pixels keeps the label within the 16-pixel box whatever the screen's point scaling.
  font.setPixelSize(10);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(look == Look::AtRest ? QColor(190, 192, 198) : QColor(235, 255, 200));
  // Moving only the left edge by one pixel shifts the centred label half a pixel to the right.
  painter.drawText(box.adjusted(1, 0, 0, 0), Qt::AlignCenter, label);
}

// The top left corner of one button in each picture. Both rows advance by 41, the 39-pixel button
// plus a gap of 2.
struct ButtonPlace {
  Glyph glyph;
  QPoint onPanel;
  QPoint inLitPicture;
};

// Left to right on the panel; the lit picture keeps the same order.
const ButtonPlace kButtons[] = {
    {Glyph::GoToStart, {7, 56}, {1, 1}},  {Glyph::Rewind, {48, 56}, {42, 1}},
    {Glyph::Stop, {89, 56}, {83, 1}},     {Glyph::Play, {130, 56}, {124, 1}},
    {Glyph::Forward, {171, 56}, {165, 1}}, {Glyph::Record, {212, 56}, {206, 1}},
};

struct SwitchPlace {
  const char* label;
  QPoint onPanel;
  QPoint inLitPicture;
};

// The labels are read as Latin-1, so plain ASCII is the simple choice for a new one. On the panel
// the lower switch ends at 23 + 16 = 39, above the groove at 51.
const SwitchPlace kSwitches[] = {
    {"Boucle", {209, 3}, {248, 0}},
    {"Clic", {209, 23}, {248, 19}},
};

QImage MakePanel() {
  QImage image(kCommandBlockPanelWidth, kCommandBlockPanelHeight, QImage::Format_RGB32);
  image.fill(kPanelColour);
  QPainter painter(&image);
  // Outer bevel of the whole panel.
  painter.setPen(kPanelLight);
  painter.drawLine(0, 0, kCommandBlockPanelWidth - 1, 0);
  painter.drawLine(0, 0, 0, kCommandBlockPanelHeight - 1);
  painter.setPen(kPanelShadow);
  painter.drawLine(0, kCommandBlockPanelHeight - 1, kCommandBlockPanelWidth - 1, kCommandBlockPanelHeight - 1);
  painter.drawLine(kCommandBlockPanelWidth - 1, 0, kCommandBlockPanelWidth - 1, kCommandBlockPanelHeight - 1);

  // The display: start and end positions on the left, play position, tempo and signature on the right.
  const QRect display(4, 1, 195, 45);
  painter.fillRect(display, kDisplayColour);
  painter.setPen(kDisplayEdge);
  // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
  // shrunken rectangle keeps it on the edge of the filled area.
  painter.drawRect(display.adjusted(0, 0, -1, -1));
  painter.drawLine(95, 4, 95, 42);
  painter.drawLine(145, 27, 145, 38);

  // A groove between the display and the transport buttons.
  painter.setPen(kPanelShadow);
  // A dark line directly above a light one reads as a cut into the surface.
  painter.drawLine(4, 51, 250, 51);
  painter.setPen(kPanelLight);
  painter.drawLine(4, 52, 250, 52);

  for (const ButtonPlace& button : kButtons) DrawButton(painter, button.onPanel, button.glyph, Look::AtRest);
  for (const SwitchPlace& item : kSwitches)
    DrawSwitch(painter, item.onPanel, QString::fromLatin1(item.label), Look::AtRest);
  return image;
}

// The gaps between pieces keep the panel colour.
QImage MakeLitPieces() {
  QImage image(kCommandBlockLitWidth, kCommandBlockLitHeight, QImage::Format_RGB32);
  image.fill(kPanelColour);
  QPainter painter(&image);
  for (const ButtonPlace& button : kButtons) DrawButton(painter, button.inLitPicture, button.glyph, Look::Lit);
  for (const SwitchPlace& item : kSwitches)
    DrawSwitch(painter, item.inLitPicture, QString::fromLatin1(item.label), Look::Lit);
  return image;
}

}  // namespace

QImage CommandBlockPicture(int resourceId) {
  switch (resourceId) {
    case kCommandBlockPanelPicture: return MakePanel();
    case kCommandBlockLitPicture: return MakeLitPieces();
    default: return QImage();
  }
}
