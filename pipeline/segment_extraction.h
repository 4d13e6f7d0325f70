// Segment extraction: runs the line segment detector on the smoothed gray picture, draws the long
// segments by orientation class onto the colour copy and writes the segment inspection bitmaps.
// Nothing it finds reaches the vote.
#ifndef TRELLON_PIPELINE_SEGMENT_EXTRACTION_H_
#define TRELLON_PIPELINE_SEGMENT_EXTRACTION_H_

#include <opencv2/core.hpp>

#include "pipeline/edge_options.h"
#include "pipeline/inspection.h"

struct LineSegment;  // the detector's output record (lsd/detector.h)

namespace trellon {

// `gray`: 8-bit 1-channel; `colour`: 8-bit 3-channel of the same size, the long segments drawn
// into it. Saves "LSD.bmp", "LSD black.bmp" and "Filtered LSD black.bmp" into `inspection` when it
// is enabled (null: no inspection). The detector's parameters are those of `options` (valid).
// Returns 1.
int DetectAndDrawSegments(const cv::Mat& gray, cv::Mat* colour, Inspection* inspection,
                          const EdgeOptions& options = EdgeOptions());

// The same in two halves, so that the detector can run on a thread of its own beside the picture's
// other steps: DetectSegments touches nothing but its arguments, SaveSegmentBitmaps hands the
// bitmaps to the inspection (and lets its windows redraw) on the caller's thread.
struct SegmentBitmaps {
  cv::Mat fullMap;      // 8-bit, every segment black on white: "LSD black.bmp"
  cv::Mat filteredMap;  // 8-bit, the segments of 20 pixels and more: "Filtered LSD black.bmp"
};
// Draws the segments of `gray` into `colour` and, unless `bitmaps` is null, makes the two maps.
void DetectSegments(const cv::Mat& gray, cv::Mat* colour, SegmentBitmaps* bitmaps,
                    const EdgeOptions& options = EdgeOptions());
// Saves `colour` as "LSD.bmp" and the two maps, when the inspection is enabled and the maps exist.
void SaveSegmentBitmaps(const cv::Mat& colour, const SegmentBitmaps& bitmaps,
                        Inspection* inspection);

// The drawing steps, one segment at a time.
// Colour of a segment by its orientation in degrees, already folded into [0, 180).
cv::Scalar SegmentColour(float degrees);
// Draws one detected segment: into `full_map` always, into `filtered_map` from 20 pixels on and in
// its class colour into `colour` from 35 pixels on. Either map may be null. End points are rounded
// half to even.
void DrawSegment(const LineSegment& segment, cv::Mat* colour, cv::Mat* full_map,
                 cv::Mat* filtered_map);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_SEGMENT_EXTRACTION_H_
