/*
 * Draws raw pixel blocks, solid rectangles and icons through one QPainter. Both block methods wrap
 * the caller's memory in a QImage through View and draw nothing when that image is null. A
 * positive height in the description marks rows stored bottom-up, which are mirrored by a painter
 * transform. Save and restore keep that transform and the drawing modes from reaching later calls.
 */
#include "app/platform/drawing_context.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QVector>

namespace trellon {

QImage DrawingContext::View(const uint8_t* rows, int scanCount, int stride,
                            const BitmapDescription& description) {
  const int width = description.width;
  switch (description.bitsPerPixel) {
    case 8: {
      QImage view(rows, width, scanCount, stride, QImage::Format_Indexed8);
      QVector<QRgb> table(256);
      for (int i = 0; i < 256; ++i) {
        const auto& entry = description.colourTable[i];
        // Table entries are stored blue, green, red, so the indices run backwards.
        table[i] = qRgb(entry[2], entry[1], entry[0]);
      }
      view.setColorTable(table);
      return view;
    }
    case 24:
      // The image refers to the caller's rows, which must stay valid until drawing is done.
      return QImage(rows, width, scanCount, stride, QImage::Format_BGR888);
    case 32:
      // Blue, green, red, fourth byte in memory is Qt's 0xffRRGGBB on a little-endian machine.
      return QImage(rows, width, scanCount, stride, QImage::Format_RGB32);
    default:
      return QImage();
  }
}

void DrawingContext::CopyPixelBlock(int x, int y, int w, int h, int sx, int sy, int firstScan,
                                    int scanCount, const uint8_t* rows, int stride,
                                    const BitmapDescription& description) {
  if (rows == nullptr || w <= 0 || h <= 0 || scanCount <= 0) return;
  const QImage view = View(rows, scanCount, stride, description);
  if (view.isNull()) return;
  // Rows of the source rectangle within the supplied scan lines.
  const QRect source(sx, sy - firstScan, w, h);
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  if (description.height > 0) {
    // Bottom-up block: its first stored row is the bottom row on screen.
    painter_.translate(x, y + h);
    painter_.scale(1, -1);
    painter_.drawImage(QPoint(0, 0), view, source);
  } else {
    painter_.drawImage(QPoint(x, y), view, source);
  }
  painter_.restore();
}

void DrawingContext::StretchPixelBlock(const QRect& destination, const QRect& source,
                                       const uint8_t* pixels, int stride,
                                       const BitmapDescription& description) {
  // The sign gives only the row order: -480 means 480 rows, top row first.
  const int rowCount = description.height < 0 ? -description.height : description.height;
  if (pixels == nullptr || rowCount == 0) return;
  const QImage view = View(pixels, rowCount, stride, description);
  if (view.isNull()) return;
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, stretchMode_ == kStretchHalftone);
  if (description.height > 0) {
    // Mirrors the destination onto itself: for y = 10 and height 20 the shift is 40, so edge 10
    // maps to 30 and 30 to 10.
    painter_.translate(0, destination.y() * 2 + destination.height());
    painter_.scale(1, -1);
  }
  painter_.drawImage(destination, view, source);
  painter_.restore();
}

void DrawingContext::FillSolid(const QRect& rect, int red, int green, int blue) {
  painter_.fillRect(rect, QColor(red, green, blue));
}

void DrawingContext::DrawIcon(int x, int y, const QIcon& icon, int size) {
  icon.paint(&painter_, QRect(x, y, size, size));
}

}  // namespace trellon
