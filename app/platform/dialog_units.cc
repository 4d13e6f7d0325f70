#include "app/platform/dialog_units.h"

#include <QFontMetrics>

namespace trellon {

DialogUnits DialogUnits::Of(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average of 52 letters, rounded to the nearest pixel.
  return DialogUnits((letters / 26 + 1) / 2, metrics.height());
}

}  // namespace trellon
