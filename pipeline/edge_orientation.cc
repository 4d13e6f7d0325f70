// Both forms compute the derivatives themselves, from a table of the scaled intensities, with the
// same float additions in the same order as the library's 3x3 filter: the kernel's non-zero
// entries in row-major order, summed from 0. The products with 1 and 2 are exact, so whether the
// library fuses them into multiply-adds cannot change a value. edge_orientation_test.cc checks
// both forms against the library's filter (edge_orientation_oracle.cc) bit for bit.
#include "pipeline/edge_orientation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pipeline/angles.h"

namespace trellon {

namespace {

// 1/255 as the single-precision value the intensity scaling uses.
constexpr float kIntensityScale = 1.0f / 255.0f;
// Inspection display: degrees to gray, 180 degrees shows as mid-grey.
constexpr double kPhaseDisplayScale = 0.002777777777777778;

// The scaled intensity of every 8-bit value: float(n) * float(1/255), as the library's conversion
// of 8-bit to float with that scale computes it.
const std::array<float, 256>& Intensities() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t;
    for (int n = 0; n < 256; ++n) t[n] = static_cast<float>(n) * kIntensityScale;
    return t;
  }();
  return table;
}

// The correlation with K1 (horizontal change, the negated Sobel x derivative) and with K2
// (vertical change, the negated Sobel y derivative) at one pixel, from the scaled intensities of
// its 3x3 neighbourhood: a[0..2] the row above, a[3..5] its own row, a[6..8] the row below.
struct Derivatives {
  float p, q;
};

inline Derivatives DerivativesOf(const float a[9]) {
  float p = 0;
  p += a[0];
  p += -a[2];
  p += 2 * a[3];
  p += -2 * a[5];
  p += a[6];
  p += -a[8];
  float q = 0;
  q += a[0];
  q += 2 * a[1];
  q += a[2];
  q += -a[6];
  q += -2 * a[7];
  q += -a[8];
  return {p, q};
}

// The direction along the edge, the gradient turned by 90 degrees, folded into 0..180.
inline float OrientationOf(const Derivatives& d) {
  const float r = static_cast<float>(std::atan2(double(d.p), -double(d.q)));
  const float degrees = static_cast<float>(double(r) * 180.0 / kPi);
  return degrees >= 0 ? degrees : degrees + 180.0f;
}

// The orientation at (x, y), 1 <= x <= W - 2 and 1 <= y <= H - 2, of the 8-bit input.
inline float OrientationAt(const cv::Mat& input, int x, int y) {
  const std::array<float, 256>& intensity = Intensities();
  float a[9];
  for (int j = 0; j < 3; ++j) {
    const uchar* row = input.ptr<uchar>(y - 1 + j) + x - 1;
    for (int i = 0; i < 3; ++i) a[3 * j + i] = intensity[row[i]];
  }
  return OrientationOf(DerivativesOf(a));
}

void SavePhaseBitmap(const cv::Mat& orientation, Inspection* inspection) {
  cv::Mat scaled = orientation.clone();
  scaled *= kPhaseDisplayScale;
  cv::Mat gray;
  scaled.convertTo(gray, CV_8U, 255.0);  // rounds to nearest and saturates, as OpenCV 2.4 did
  inspection->Save("phase.bmp", gray);
}

}  // namespace

int ComputeOrientation(const cv::Mat& input, cv::Mat* output, Inspection* inspection) {
  if (output == nullptr) return 1;
  if (inspection == nullptr) inspection = &NoInspection();
  const int width = input.cols;
  const int height = input.rows;
  output->create(height, width, CV_32FC1);
  if (output->empty()) return 1;

  // Pixels without a full neighbourhood get 0, a valid orientation that the consistency filter may
  // look up near the border (and then clears with its frame).
  output->row(0).setTo(0);
  output->row(height - 1).setTo(0);
  output->col(0).setTo(0);
  output->col(width - 1).setTo(0);

  for (int y = 1; y < height - 1; ++y) {
    float* out = output->ptr<float>(y);
    for (int x = 1; x < width - 1; ++x) out[x] = OrientationAt(input, x, y);
  }

  if (inspection->Enabled()) SavePhaseBitmap(*output, inspection);
  return 1;
}

int ComputeOrientationAtEdges(const cv::Mat& input, const cv::Mat& edges, cv::Mat* output) {
  const int width = input.cols;
  const int height = input.rows;
  output->create(height, width, CV_32FC1);
  output->setTo(0);
  if (edges.size() != input.size() || edges.type() != CV_8UC1) return 1;
  for (int y = 1; y < height - 1; ++y) {
    const uchar* edge = edges.ptr<uchar>(y);
    const uchar* edgeAbove = edges.ptr<uchar>(y - 1);  // one step up and left: (x - 1, y - 1)
    float* out = output->ptr<float>(y);
    int x = 1;
    // Eight pixels at a time: edges are a few percent of the picture.
    for (; x + 8 <= width - 1; x += 8) {
      uint64_t here, before;
      std::memcpy(&here, edge + x, 8);
      std::memcpy(&before, edgeAbove + x - 1, 8);
      if ((here | before) == 0) continue;
      for (int i = x; i < x + 8; ++i) {
        if ((edge[i] | edgeAbove[i - 1]) != 0) out[i] = OrientationAt(input, i, y);
      }
    }
    for (; x < width - 1; ++x) {
      if ((edge[x] | edgeAbove[x - 1]) != 0) out[x] = OrientationAt(input, x, y);
    }
  }
  return 1;
}

}  // namespace trellon
