#include "app/platform/window_placement.h"

#include <algorithm>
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

}  // namespace

QPoint PlaceBesideDialog(const QRect& workArea, const QRect& dialog,
                         const std::vector<QRect>& placed, const QSize& size, int step) {
  if (const std::optional<QPoint> spot = FreeSpot(workArea, dialog, placed, size)) return *spot;
  step = std::max(1, step);
  for (const QRect& room : RoomsBeside(workArea, dialog)) {
    if (room.width() < size.width() || room.height() < size.height()) continue;
    const int stages =
        1 + std::min((room.width() - size.width()) / step, (room.height() - size.height()) / step);
    for (int stage = 0; stage < stages; ++stage) {
      const QPoint at = room.topLeft() + QPoint(stage, stage) * step;
      const bool taken = std::any_of(placed.begin(), placed.end(),
                                     [&](const QRect& rect) { return rect.topLeft() == at; });
      if (!taken) return at;
    }
    // Every stage taken: start the cascade again from the top.
    return room.topLeft() + QPoint(1, 1) * step * static_cast<int>(placed.size() % stages);
  }
  const int x =
      std::max(workArea.left(), std::min(dialog.right() + 1, workArea.right() + 1 - size.width()));
  const int y =
      std::max(workArea.top(), std::min(dialog.top(), workArea.bottom() + 1 - size.height()));
  return QPoint(x, y);
}

}  // namespace trellon
