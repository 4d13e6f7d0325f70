#include "evaluation/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace trellon {

namespace {

// The marks' sizes in thumbnail pixels: big enough to find at a glance at 240 px, small enough
// not to hide the walkway's end.
constexpr int kDiscRadius = 5;
constexpr int kCrossHalfLength = 7;
const cv::Scalar kDiscColour(0, 255, 0);  // green, as the dialog's estimate (blue, green, red)
const cv::Scalar kCrossColour = cv::Scalar::all(255);
// A dark rim under both marks keeps them readable on a bright sky.
const cv::Scalar kRimColour = cv::Scalar::all(0);

// A point far outside the picture is moved to just beyond the thumbnail's edge: the same pixels
// are drawn (none), and the arithmetic cannot overflow.
cv::Point ThumbnailPoint(const VanishingPoint& p, double scale, const cv::Size& size) {
  const auto place = [scale](int32_t v, int extent) {
    const double at = (static_cast<double>(v) + 0.5) * scale - 0.5;
    const double margin = 2.0 * kCrossHalfLength;
    return static_cast<int>(std::lround(std::clamp(at, -margin, extent + margin)));
  };
  return cv::Point(place(p.x, size.width), place(p.y, size.height));
}

void DrawCross(cv::Mat* image, cv::Point at, const cv::Scalar& colour, int thickness) {
  const cv::Point dx(kCrossHalfLength, 0), dy(0, kCrossHalfLength);
  cv::line(*image, at - dx, at + dx, colour, thickness, cv::LINE_8);
  cv::line(*image, at - dy, at + dy, colour, thickness, cv::LINE_8);
}

std::string DataUri(const char* type, const char* extension, const cv::Mat& image,
                    const std::vector<int>& parameters) {
  std::vector<uint8_t> bytes;
  try {
    if (image.empty() || !cv::imencode(extension, image, bytes, parameters)) return "";
  } catch (const cv::Exception&) {
    return "";
  }
  return std::string("data:") + type + ";base64," + Base64(std::string(bytes.begin(), bytes.end()));
}

}  // namespace

cv::Size ThumbnailSize(int width, int height, int maxWidth) {
  const int w = std::max(1, std::min(width, maxWidth));
  const double scale = width > 0 ? static_cast<double>(w) / width : 1.0;
  const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
  return cv::Size(w, h);
}

cv::Mat MakeThumbnail(const cv::Mat& picture, int maxWidth, const ThumbnailMarks& marks) {
  const cv::Size size = ThumbnailSize(picture.cols, picture.rows, maxWidth);
  cv::Mat scaled;
  cv::resize(picture, scaled, size, 0, 0, cv::INTER_AREA);
  cv::Mat thumbnail;
  if (scaled.channels() == 1) {
    cv::cvtColor(scaled, thumbnail, cv::COLOR_GRAY2BGR);
  } else if (scaled.channels() == 4) {
    cv::cvtColor(scaled, thumbnail, cv::COLOR_BGRA2BGR);
  } else {
    thumbnail = scaled;
  }
  const double scale = static_cast<double>(size.width) / std::max(1, picture.cols);
  // Rims first, then the disc, then the cross's white lines: a close estimate leaves both marks
  // readable, the green around the white.
  std::optional<cv::Point> cross, disc;
  if (marks.groundTruth) cross = ThumbnailPoint(*marks.groundTruth, scale, size);
  if (marks.estimate) disc = ThumbnailPoint(*marks.estimate, scale, size);
  if (cross) DrawCross(&thumbnail, *cross, kRimColour, 3);
  if (disc) {
    cv::circle(thumbnail, *disc, kDiscRadius + 1, kRimColour, cv::FILLED, cv::LINE_AA);
    cv::circle(thumbnail, *disc, kDiscRadius, kDiscColour, cv::FILLED, cv::LINE_AA);
  }
  if (cross) DrawCross(&thumbnail, *cross, kCrossColour, 1);
  return thumbnail;
}

std::string JpegDataUri(const cv::Mat& image, int quality) {
  return DataUri("image/jpeg", ".jpg", image,
                 {cv::IMWRITE_JPEG_QUALITY, quality, cv::IMWRITE_JPEG_OPTIMIZE, 1});
}

std::string PngDataUri(const cv::Mat& image) { return DataUri("image/png", ".png", image, {}); }

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 |
                       static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    text += kDigits[n >> 18 & 63];
    text += kDigits[n >> 12 & 63];
    text += kDigits[n >> 6 & 63];
    text += kDigits[n & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    text += kDigits[n >> 18 & 63];
    text += kDigits[n >> 12 & 63];
    text += rest == 2 ? kDigits[n >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace trellon
