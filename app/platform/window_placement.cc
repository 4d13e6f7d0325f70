#include "app/platform/window_placement.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace trellon {

namespace {

bool OverlapsAny(const QRect& rect, const std::vector<QRect>& others) {
  return std::any_of(others.begin(), others.end(),
                     [&](const QRect& other) { return rect.intersects(other); });
}

// The work area's parts that do not touch the dialog: the column to its right, the row below it.
std::vector<QRect> RoomsBeside(const QRect& workArea, const QRect& dialog) {
  return {QRect(QPoint(dialog.right() + 1, workArea.top()), workArea.bottomRight()),
          QRect(QPoint(workArea.left(), dialog.bottom() + 1), workArea.bottomRight())};
}

std::optional<QPoint> FreeSpot(const QRect& workArea, const QRect& dialog,
                               const std::vector<QRect>& placed, const QSize& size) {
  std::vector<QPoint> corners = {QPoint(dialog.right() + 1, workArea.top()),
                                 QPoint(workArea.left(), dialog.bottom() + 1)};
  for (const QRect& rect : placed) {
    corners.emplace_back(rect.right() + 1, rect.top());
    corners.emplace_back(rect.left(), rect.bottom() + 1);
  }
  std::sort(corners.begin(), corners.end(), [](const QPoint& a, const QPoint& b) {
    return std::make_tuple(a.y(), a.x()) < std::make_tuple(b.y(), b.x());
  });
  for (const QPoint& corner : corners) {
    const QRect rect(corner, size);
    if (workArea.contains(rect) && !rect.intersects(dialog) && !OverlapsAny(rect, placed)) {
      return corner;
    }
  }
  return std::nullopt;
}

// A cascade down `room`, `step` pixels a stage to the right and down; where the room's right edge
// stops it, the next stage starts again at its left edge, one step lower still (and the other way
// round in a room wider than high), so that no window lies straight below the one before,
// hiding all of it but its title bar. The first stage no placed window starts near, or, every
// stage taken, the stage after as many as there are windows; none when `size` does not fit.
std::optional<QPoint> Cascade(const QRect& room, const std::vector<QRect>& placed,
                              const QSize& size, int step) {
  if (room.width() < size.width() || room.height() < size.height()) return std::nullopt;
  const int across = (room.width() - size.width()) / step;
  const int down = (room.height() - size.height()) / step;
  const int stages = 1 + std::max(across, down);
  auto stageAt = [&](int stage) {
    return room.topLeft() + QPoint(stage % (across + 1), stage % (down + 1)) * step;
  };
  for (int stage = 0; stage < stages; ++stage) {
    const QPoint at = stageAt(stage);
    // Taken also by a window of another size that starts a few pixels off: its title bar is there.
    const bool taken = std::any_of(placed.begin(), placed.end(), [&](const QRect& rect) {
      return std::abs(rect.left() - at.x()) < step && std::abs(rect.top() - at.y()) < step;
    });
    if (!taken) return at;
  }
  return stageAt(static_cast<int>(placed.size() % stages));
}

}  // namespace

QPoint PlaceBesideDialog(const QRect& workArea, const QRect& dialog,
                         const std::vector<QRect>& placed, const QSize& size, int step) {
  if (const std::optional<QPoint> spot = FreeSpot(workArea, dialog, placed, size)) return *spot;
  step = std::max(1, step);
  for (const QRect& room : RoomsBeside(workArea, dialog)) {
    if (const std::optional<QPoint> at = Cascade(room, placed, size, step)) return *at;
  }
  // No room beside the dialog: over its right part, as far right as the work area allows.
  const QPoint start(
      std::max(workArea.left(), std::min(dialog.right() + 1, workArea.right() + 1 - size.width())),
      std::max(workArea.top(), std::min(dialog.top(), workArea.bottom() + 1 - size.height())));
  return Cascade(QRect(start, workArea.bottomRight()), placed, size, step).value_or(start);
}

}  // namespace trellon
