// Dialog units to pixels. The dialog's layout is given in dialog units of its 9 pt font, measured
// the way dialog templates measure them: the horizontal base unit is the font's average width of
// the 52 Latin letters (rounded), the vertical one its line height; a horizontal dialog unit is a
// quarter of the first, a vertical one an eighth of the second (integer division, truncating).
// One converter, made from the dialog's font, places every control and the dialog itself.
#ifndef TRELLON_APP_PLATFORM_DIALOG_UNITS_H_
#define TRELLON_APP_PLATFORM_DIALOG_UNITS_H_

#include <QFont>
#include <QRect>

namespace trellon {

class DialogUnits {
 public:
  DialogUnits(int baseWidth, int baseHeight) : baseWidth_(baseWidth), baseHeight_(baseHeight) {}
  static DialogUnits Of(const QFont& font);

  int ToPixelsX(int x) const { return x * baseWidth_ / 4; }
  int ToPixelsY(int y) const { return y * baseHeight_ / 8; }
  // A rectangle in dialog units (x, y, width, height) in pixels.
  QRect ToPixels(const QRect& units) const {
    return QRect(ToPixelsX(units.x()), ToPixelsY(units.y()), ToPixelsX(units.width()),
                 ToPixelsY(units.height()));
  }
  int baseWidth() const { return baseWidth_; }
  int baseHeight() const { return baseHeight_; }

 private:
  int baseWidth_;
  int baseHeight_;
};

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_DIALOG_UNITS_H_
