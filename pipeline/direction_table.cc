/*
 * Resets the direction table when the picture size changes.
 */
#include "pipeline/direction_table.h"

#include <cstdint>
#include <limits>

namespace trellon {

namespace {
constexpr size_t kMaxEntries = size_t{1} << 24;  // 64 MB of floats
}  // namespace

void DirectionTable::Fit(int width, int rows) {
  if (width == width_ && rows == rows_) return;
  width_ = width;
  rows_ = rows;
  // dx runs from 1 - width to width - 1, so width 5 needs 9 entries per row.
  stride_ = width > 0 ? 2 * static_cast<size_t>(width) - 1 : 0;
  table_.clear();
  const size_t entries = stride_ * static_cast<size_t>(rows > 0 ? rows : 0);
  if (entries > 0 && entries <= kMaxEntries) {
    table_.assign(entries, std::numeric_limits<float>::quiet_NaN());
  }
  // clear() alone would keep the old size's memory.
  table_.shrink_to_fit();
}

}  // namespace trellon
