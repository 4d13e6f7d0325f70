// The picture area (control 1000): a black-framed static whose painting the dialog does. It paints
// opaquely (no background first, so a frame repaints without flicker): the dialog draws every
// pixel of it.
#ifndef TRELLON_APP_PICTURE_AREA_H_
#define TRELLON_APP_PICTURE_AREA_H_

#include <QFrame>
#include <functional>

class QPainter;

namespace trellon {

class PictureArea : public QFrame {
 public:
  explicit PictureArea(QWidget* parent = nullptr);
  void SetPainter(std::function<void(QPainter&)> paint) { paint_ = std::move(paint); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(QPainter&)> paint_;
};

}  // namespace trellon

#endif  // TRELLON_APP_PICTURE_AREA_H_
