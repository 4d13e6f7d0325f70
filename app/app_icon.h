// The application icon (resource 128), drawn by code at start: a walkway converging on a green
// vanishing point under a dark sky.
#ifndef TRELLON_APP_APP_ICON_H_
#define TRELLON_APP_APP_ICON_H_

#include <QIcon>

namespace trellon {

QIcon DrawAppIcon();

}  // namespace trellon

#endif  // TRELLON_APP_APP_ICON_H_
