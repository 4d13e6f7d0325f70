// The crossing of the long lines that aim at an estimate: the point nearest to all of them, their
// lengths weighing, held a little toward the estimate, found again around each new point a few
// times. Lines are straight to the pixel over their whole length, so where several of them meet
// they place the vanishing point more finely than either method's grid or vote, whose errors of a
// pixel or two are most of what is left once the two agree. Lines that miss the estimate by more
// than a reach aim elsewhere and are left out; a crossing that runs off farther than a bound, or
// of lines too alike in direction to cross at one place, is not taken.
#ifndef TRELLON_ESTIMATION_LINE_CROSSING_H_
#define TRELLON_ESTIMATION_LINE_CROSSING_H_

#include <opencv2/core.hpp>
#include <vector>

#include "pipeline/line_extension.h"

namespace trellon {

// A line takes part when it passes at most this far from the current point (share of the picture
// diagonal): about the two methods' own spread where they agree, wide enough to gather a
// walkway's edges and narrow enough to leave out a kerb or a rail that aims elsewhere.
constexpr double kCrossingReach = 0.01;
// The lines are gathered again around each new point this many times; the point settles after
// two or three.
constexpr int kCrossingRounds = 3;
// A crossing farther than this from where it started (share of the diagonal) is a meeting of
// other lines than the estimate's, and the estimate stays.
constexpr double kCrossingMostMove = 0.02;
// The estimate's own pull on the crossing, as a share of the lines' weight: the methods' point is
// evidence too, and a few short lines (a small picture's) should not carry it off alone.
constexpr double kCrossingStartPull = 0.1;
// The least ratio of the weaker to the stronger direction of the lines' spread: below it the lines
// are nearly parallel and their crossing slides along them.
constexpr double kCrossingLeastSpread = 1e-4;

// The crossing near `start` (picture pixels) of the valid `lines` that reach below it (the
// ground's lines, as the edge vote counts them), in picture pixels; the lines' coordinates less
// `linesFrame` are picture pixels. `start` when fewer than two lines take part, their spread is
// too thin or the crossing moves too far. `diagonal`: the picture's, in pixels. `crossing`, when
// given (for showing them), receives the lines that met there (x0, y0, x1, y1 in picture pixels),
// none when the start stayed.
cv::Point2f LineCrossingNear(cv::Point2f start, const std::vector<LineRecord>& lines,
                             cv::Point2f linesFrame, double diagonal,
                             std::vector<cv::Vec4f>* crossing = nullptr);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_LINE_CROSSING_H_
