/*
 * Describes one vector picture in a fixed 32 by 32 coordinate space and renders it separately for
 * each icon size, so no size is a rescaled copy of another bitmap.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace trellon {

namespace {

QPixmap DrawAtSize(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Everything drawn below uses the 32-unit space. At size 48 the factor is 1.5, so the dot
  // centred at (16, 10) lands on pixel position (24, 15).
  painter.scale(size / 32.0, size / 32.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(28, 40, 64));
  painter.drawRoundedRect(QRectF(0, 0, 32, 32), 5, 5);
  // The walkway: a trapezoid from the bottom edge up to the horizon.
  QPainterPath walkway;
  walkway.moveTo(6, 32);
  walkway.lineTo(14.5, 13);
  walkway.lineTo(17.5, 13);
  walkway.lineTo(26, 32);
  walkway.closeSubpath();
  painter.setBrush(QColor(150, 150, 140));
  painter.drawPath(walkway);
  // Its edges extended to where they meet.
  painter.setPen(QPen(QColor(235, 235, 235), 1.4));
  painter.drawLine(QPointF(6, 32), QPointF(16, 10));
  painter.drawLine(QPointF(26, 32), QPointF(16, 10));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 220, 0));
  painter.drawEllipse(QPointF(16, 10), 3.5, 3.5);
  return pixmap;
}

}  // namespace

QIcon DrawAppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(DrawAtSize(size));
  return icon;
}

}  // namespace trellon
