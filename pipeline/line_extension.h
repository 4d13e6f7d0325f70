// Line extension and density maps: long edge components of the cleaned edge map become straight
// lines, extended upward to the top row, counted per pixel in the line-density map.
// Coordinates: the component positions are those of the flood-fill mask, one greater in x and y
// than the image position (x + 1, y + 1); every later use keeps them as they are.
#ifndef TRELLON_PIPELINE_LINE_EXTENSION_H_
#define TRELLON_PIPELINE_LINE_EXTENSION_H_

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "pipeline/edge_options.h"
#include "pipeline/inspection.h"

namespace trellon {

// LineRecord's end points, like the component point lists, lie in the flood fill's frame: one pixel
// right of and below the picture's own pixels.
inline const cv::Point2f kLineRecordFrame(1, 1);

struct LineRecord {
  int32_t valid = 0;
  float length = 0;
  float a = 0;  // y1 - y0
  float b = 0;  // x0 - x1
  float c = 0;  // y1 * x0 - x1 * y0
  float slope = 0;
  int32_t bottomRow = 0;
  float x0 = 0, y0 = 0;
  float x1 = 0, y1 = 0;
  float direction = 0;  // degrees from the first to the second end point, 0 <= direction < 360
};

// Fills `record` from two end points and returns 1; coincident end points leave it untouched, 0.
int MakeLineRecord(LineRecord* record, int bottomRow, float x0, float y0, float x1, float y1);

// Adds 1 to every pixel of the record's line from row 0 down to bottomRow. `image`: 32-bit float,
// 1 channel. Returns 0 and changes nothing for an invalid record.
int AddLineToDensity(cv::Mat* image, const LineRecord& record, int bottomRow);

// Takes the 8-connected component at `seed` out of `scan` (8-bit, 1 channel): the pixels within 2
// of the seed's value are set to 0 and marked 255 in `mask` ((W + 2) x (H + 2), 8-bit) at
// (x + 1, y + 1); pixels already marked are not taken. Returns the pixel count and sets `box` to
// the bounding box in image coordinates. The same as cv::floodFill with (255 << 8) | 8 |
// FLOODFILL_FIXED_RANGE and differences 2, but without that call's full pass over the mask, and
// leaving the mask's border as it is. `stack` is working memory kept between calls.
int FillEdgeComponent(cv::Mat* scan, cv::Mat* mask, cv::Point seed, cv::Rect* box,
                      std::vector<cv::Point>* stack);

// From `consistentEdgeImage` (8-bit, 1 channel) makes `longLineImage` (8-bit, 255 on the pixels of
// the kept long components at their mask positions) and `densityImage` (32-bit float, kept lines
// through each pixel), both of its size and reusing their buffers when they already fit; refills
// `componentPoints` (N x 2 CV_32F mask positions per long component, released once handled) and
// `lines` (the records of the kept components, in the order they were found). Prints the
// component count and shows its maps when the debug switch is on, and saves "line seg.bmp",
// through `inspection` (null: none). A missing or multi-channel input changes nothing. Components
// of more than `shortComponentArea` pixels are long.
void ExtendLines(const cv::Mat& consistentEdgeImage, Inspection* inspection, cv::Mat* longLineImage,
                 cv::Mat* densityImage, std::vector<cv::Mat>* componentPoints,
                 std::vector<LineRecord>* lines,
                 int shortComponentArea = EdgeOptions().shortComponentArea);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_LINE_EXTENSION_H_
