// Thumbnails for the HTML pages: a picture scaled down to a given width (never enlarged), with the
// estimate as a filled green disc and the ground truth as a white cross drawn in at the
// thumbnail's scale, so both stay visible however small the thumbnail is. Points are in the
// picture's pixels (x from the left, y from the top, the pixel's centre at (x + 0.5, y + 0.5)).
// The thumbnail goes into the page as a data: JPEG.
#ifndef TRELLON_EVALUATION_THUMBNAIL_H_
#define TRELLON_EVALUATION_THUMBNAIL_H_

#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "pipeline/vanishing_point.h"

namespace trellon {

struct ThumbnailMarks {
  std::optional<VanishingPoint> estimate;     // none: no estimate, no disc
  std::optional<VanishingPoint> groundTruth;  // none: no cross
};

// The thumbnail's size for a `width` x `height` picture: `maxWidth` wide at most, the aspect kept,
// at least 1 x 1.
cv::Size ThumbnailSize(int width, int height, int maxWidth);

// `picture` (8-bit, 1, 3 or 4 channels) scaled to ThumbnailSize with area averaging, as 8-bit
// colour with the marks drawn in.
cv::Mat MakeThumbnail(const cv::Mat& picture, int maxWidth, const ThumbnailMarks& marks);

// JPEG qualities (0 to 100) of the pages' thumbnails, with optimised Huffman tables: good enough
// to judge a walkway's lines at a glance. A compare page holds each picture once per method, so
// its thumbnails are encoded smaller: for 400 real road photographs at 240 pixels the batch page
// takes about 4 MB and a page comparing three methods about 10 MB.
inline constexpr int kThumbnailQuality = 75;
inline constexpr int kCompareThumbnailQuality = 65;

// "data:image/jpeg;base64,..." of `image` (8-bit colour); empty when it cannot be encoded.
std::string JpegDataUri(const cv::Mat& image, int quality = kThumbnailQuality);
// "data:image/png;base64,..." of `image`; empty when it cannot be encoded.
std::string PngDataUri(const cv::Mat& image);

// RFC 4648 base64 with padding.
std::string Base64(const std::string& bytes);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_THUMBNAIL_H_
