// Where a new window goes beside the dialog: in the room to the right of it and below it on the
// screen's work area, never over the dialog while that room can hold the window. Rectangles are
// outer (frame) rectangles in screen pixels.
#ifndef TRELLON_APP_PLATFORM_WINDOW_PLACEMENT_H_
#define TRELLON_APP_PLATFORM_WINDOW_PLACEMENT_H_

#include <QRect>
#include <QSize>
#include <vector>

namespace trellon {

// The top-left corner for a window of `size`, given the windows placed before it in the order
// they appeared:
// 1. the first free spot, in reading order, to the right of or below the dialog or the placed
//    windows, that fits the work area and overlaps neither the dialog nor a placed window;
// 2. else a cascade, `step` pixels a stage to the right and down (again from the room's left edge
//    where its right edge stops it), in the room to the right of the dialog (below it when the
//    window fits only there), at the first stage no placed window starts at: windows overlap one
//    another, each title bar and more in sight, but not the dialog;
// 3. else (no room beside the dialog holds the window) the same cascade from the dialog's top-right
//    corner, pushed back into the work area as far as it goes.
QPoint PlaceBesideDialog(const QRect& workArea, const QRect& dialog,
                         const std::vector<QRect>& placed, const QSize& size, int step);

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_WINDOW_PLACEMENT_H_
