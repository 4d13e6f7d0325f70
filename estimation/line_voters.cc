/*
 * Gathers the set pixels of a line mask into weighted voters. A first pass moves each pixel into
 * working coordinates, rescales its direction and adds it to the slot for its grid cell and
 * direction class. A second pass over the touched slots writes their means and zeroes them. The
 * slot table and coordinate tables are members reused from call to call, so one object cannot
 * serve two calls at once.
 */
#include "estimation/line_voters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "texture/texture_estimator.h"

namespace trellon {

namespace {

constexpr float kPi = 3.14159265f;
// Directions within this many degrees of one another, in the same cell, make one voter.
constexpr float kMergeClassDegrees = 15.0f;
constexpr int kMergeClasses = static_cast<int>(180.0f / kMergeClassDegrees);
constexpr int kCellColumns = kTextureWorkingWidth / kTextureGridStep;
constexpr int kCellRows = kTextureWorkingHeight / kTextureGridStep;

}  // namespace

void LineVoters::Collect(const cv::Mat& longLine, const cv::Mat& orientation,
                         std::vector<TextureVoter>* voters) {
  // Cleared ahead of the checks, so refused maps leave an empty list and not an earlier call's
  // voters.
  voters->clear();
  if (longLine.empty() || longLine.type() != CV_8UC1 || orientation.type() != CV_32FC1 ||
      orientation.size() != longLine.size()) {
    return;
  }
  const cv::Size size = longLine.size();
  const float sx = static_cast<float>(kTextureWorkingWidth) / size.width;
  const float sy = static_cast<float>(kTextureWorkingHeight) / size.height;
  const float weight = std::sqrt(sx * sy);
  const bool evenScale = sx == sy;
  // The size is the same on every call: the first creates zeroed slots, later ones change nothing.
  slots_.resize(static_cast<size_t>(kCellColumns) * kCellRows * kMergeClasses);
  columnX_.resize(size.width);
  rowY_.resize(size.height);
  for (int x = 0; x < size.width; ++x) {
    columnX_[x] = TextureEstimator::WorkingPoint(cv::Point2f(static_cast<float>(x), 0), size).x;
  }
  for (int y = 0; y < size.height; ++y) {
    rowY_[y] = TextureEstimator::WorkingPoint(cv::Point2f(0, static_cast<float>(y)), size).y;
  }
  used_.clear();
  for (int y = 0; y < size.height; ++y) {
    const uchar* line = longLine.ptr<uchar>(y);
    const float* direction = orientation.ptr<float>(y);
    const float wy = rowY_[y];
    // The nearest grid row; any point above the grid (rounded to below 0) goes to row 0.
    const int cellRow =
        std::clamp(static_cast<int>(std::floor(wy + 0.5f)) / kTextureGridStep, 0, kCellRows - 1);
    for (int x = 0; x < size.width; ++x) {
      // Long lines cover a few hundredths of a picture: skip the empty stretches 8 bytes at once.
      uint64_t eight = 0;
      while (x + 8 <= size.width && (std::memcpy(&eight, line + x, 8), eight == 0)) x += 8;
      // An empty row of 640 ends the skip at x = 640, where line[x] would read past the row.
      if (x >= size.width) break;
      if (line[x] == 0) continue;
      const float wx = columnX_[x];
      // The direction stretched by the two scale factors; unchanged when they are equal.
      float degrees = direction[x];
      if (!evenScale) {
        // With sx = 0.5 and sy = 0.375, 45 degrees becomes about 36.9 and moves from class 3 to
        // class 2.
        const float radians = degrees * kPi / 180.0f;
        degrees = std::atan2(std::sin(radians) * sy, std::cos(radians) * sx) * 180.0f / kPi;
        if (degrees < 0) degrees += 180.0f;
      }
      if (degrees >= 180.0f) degrees -= 180.0f;
      const int cellColumn = std::clamp(static_cast<int>(std::floor(wx + 0.5f)) / kTextureGridStep,
                                        0, kCellColumns - 1);
      // No class spans the 0/180 seam, so plain means work: 2 and 178 degrees fall in classes 0
      // and 11.
      const int merge = std::min(kMergeClasses - 1, static_cast<int>(degrees / kMergeClassDegrees));
      const int index = (cellRow * kCellColumns + cellColumn) * kMergeClasses + merge;
      Slot& slot = slots_[index];
      // Must precede the increment: zero weight marks a slot's first pixel, so its index is listed
      // once.
      if (slot.weight == 0) used_.push_back(index);
      slot.x += wx;
      slot.y += wy;
      slot.direction += degrees;
      slot.weight += 1;
    }
  }
  voters->reserve(used_.size());
  for (const int index : used_) {
    Slot& slot = slots_[index];
    voters->push_back({slot.x / slot.weight, slot.y / slot.weight, slot.direction / slot.weight,
                       slot.weight * weight});
    // A leftover weight would keep this slot off the next call's list and lose its pixels.
    slot = Slot{};
  }
}

}  // namespace trellon
