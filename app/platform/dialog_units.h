// Dialog units to pixels. The dialog's layout is given in dialog units of its 9 pt font; one
// conversion, used for every control and for the dialog itself: the font's average character is
// taken as 6 x 13 pixels, a horizontal unit is a quarter of its width and a vertical unit an eighth
// of its height (integer division, truncating).
#ifndef TRELLON_APP_PLATFORM_DIALOG_UNITS_H_
#define TRELLON_APP_PLATFORM_DIALOG_UNITS_H_

#include <QRect>

namespace trellon {

inline constexpr int kBaseUnitWidth = 6;    // pixels of the average character
inline constexpr int kBaseUnitHeight = 13;  // pixels of a line of the dialog font

inline int HorizontalUnitsToPixels(int x) { return x * kBaseUnitWidth / 4; }
inline int VerticalUnitsToPixels(int y) { return y * kBaseUnitHeight / 8; }

// A rectangle in dialog units (x, y, width, height) in pixels.
inline QRect DialogUnitsToPixels(const QRect& units) {
  return QRect(HorizontalUnitsToPixels(units.x()), VerticalUnitsToPixels(units.y()),
               HorizontalUnitsToPixels(units.width()), VerticalUnitsToPixels(units.height()));
}

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_DIALOG_UNITS_H_
