// Build-time tool: writes the program's icon and its song-file icon, drawn by the program's own
// code, as PNG files of every launcher size into a hicolor tree:
//   quorla_icon_tool FOLDER APPLICATION_ID DOCUMENT_ICON_NAME
// gives FOLDER/<n>x<n>/apps/APPLICATION_ID.png and FOLDER/<n>x<n>/mimetypes/DOCUMENT_ICON_NAME.png.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "resources/program_icon.h"

namespace {

const int kSizes[] = {16, 32, 48, 64, 128, 256};

// A page with a folded corner, the program's icon on its lower half.
QImage MakeDocumentIconPicture(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double unit = size / 32.0;
  const QRectF page(4 * unit, 1 * unit, 24 * unit, 30 * unit);
  const double fold = 7 * unit;
  QPainterPath outline;
  outline.moveTo(page.left(), page.top());
  outline.lineTo(page.right() - fold, page.top());
  outline.lineTo(page.right(), page.top() + fold);
  outline.lineTo(page.right(), page.bottom());
  outline.lineTo(page.left(), page.bottom());
  outline.closeSubpath();
  p.setPen(QPen(QColor(0, 64, 112), qMax(1.0, unit)));
  p.setBrush(Qt::white);
  p.drawPath(outline);
  QPainterPath corner;
  corner.moveTo(page.right() - fold, page.top());
  corner.lineTo(page.right() - fold, page.top() + fold);
  corner.lineTo(page.right(), page.top() + fold);
  p.setBrush(QColor(207, 239, 255));
  p.drawPath(corner);
  const int picture = qRound(18 * unit);
  p.drawImage(QPointF((size - picture) / 2.0, page.bottom() - picture - 2 * unit), MakeProgramIconPicture(picture));
  return image;
}

bool Write(const QImage& image, const QString& folder, const QString& name) {
  if (!QDir().mkpath(folder)) return false;
  return image.save(folder + u'/' + name + QStringLiteral(".png"), "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER APPLICATION_ID DOCUMENT_ICON_NAME\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  const QString application = QString::fromLocal8Bit(argv[2]);
  const QString document = QString::fromLocal8Bit(argv[3]);
  for (const int size : kSizes) {
    const QString folder = root + QStringLiteral("/%1x%1").arg(size);
    if (!Write(MakeProgramIconPicture(size), folder + QStringLiteral("/apps"), application) ||
        !Write(MakeDocumentIconPicture(size), folder + QStringLiteral("/mimetypes"), document)) {
      std::fprintf(stderr, "%s: cannot write the icons under %s\n", argv[0], argv[1]);
      return 1;
    }
  }
  return 0;
}
