// Orientation-consistency filter: keeps an edge pixel only when the edge pixels in a small
// rectangle laid along its own orientation have, on average, nearly the same orientation; then
// clears a frame along the four sides of the edge map.
//
// Conventions: orientations in degrees 0..180, measured from the +x axis (right) toward the +y axis
// (down); they are used in whole degrees, truncated (44.9 uses the rectangle of 44 degrees).
#ifndef TRELLON_PIPELINE_ORIENTATION_CONSISTENCY_H_
#define TRELLON_PIPELINE_ORIENTATION_CONSISTENCY_H_

#include <opencv2/core.hpp>

#include "pipeline/thread_team.h"

namespace trellon {

// An edge pixel keeps its place when the mean absolute orientation difference to the edge pixels
// of its rectangle is at most this many degrees (and at least one other edge pixel lies there).
inline constexpr float kMaxMeanOrientationDifference = 17.0f;

// 1 when `q` lies in the rectangle of length `b` along `theta0` (degrees) and width `a` across it,
// centred on `p`; 0 otherwise. A negative orientation counts as 0; one whose table index would
// pass 360 (or NaN) lies outside every rectangle.
int InOrientedRect(const cv::Point2f& q, const cv::Point2f& p, float theta0, float a, float b);

// Sets to 0 every pixel of `image` (8-bit, 1 channel) outside the rectangle of left column x, top
// row y, width w and height h. The rectangle may reach past the image or be empty. Returns 1.
int ClearOutsideRect(cv::Mat* image, int x, int y, int w, int h);

// `orientation`: 32-bit float; `edges`: 8-bit, non-zero on edge pixels; `filtered`: 8-bit copy of
// `edges` whose inconsistent pixels and frame of width `b` are set to 0. All three of one size;
// images that do not fit are left alone. Rectangle width `a`, length `b`. The rows are spread over
// `team` (null: the caller's thread alone), with the same result. Returns 0.
int FilterByOrientationConsistency(const cv::Mat& orientation, const cv::Mat& edges,
                                   cv::Mat* filtered, float a, float b, ThreadTeam* team = nullptr);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_ORIENTATION_CONSISTENCY_H_
