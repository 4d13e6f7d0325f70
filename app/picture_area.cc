/*
 * Draws the frame first, then hands a painter on this widget to the stored callback; with none
 * set, the frame is all.
 */
#include "app/picture_area.h"

#include <QPainter>

namespace trellon {

PictureArea::PictureArea(QWidget* parent) : QFrame(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  QPalette black = palette();
  black.setColor(QPalette::WindowText, Qt::black);
  setPalette(black);
}

void PictureArea::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!paint_) return;
  QPainter painter(this);
  paint_(painter);
}

}  // namespace trellon
