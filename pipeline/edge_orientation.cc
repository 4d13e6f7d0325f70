// Both forms compute the derivatives themselves, from a table of the scaled intensities, with the
// same float additions in the same order as the library's 3x3 filter: the kernel's non-zero
// entries in row-major order, summed from 0. The products with 1 and 2 are exact, so whether the
// library fuses them into multiply-adds cannot change a value. The angles come from
// OrientationsFromDerivatives, libm's rounding computed several pixels at a time.
// pipeline_identity_test.cc checks both forms against the library's filter and libm
// (edge_orientation_oracle.cc) bit for bit.
#include "pipeline/edge_orientation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pipeline/angles.h"
#include "pipeline/derivative_angles.h"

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
inline void DerivativesAt(const cv::Mat& input, int x, int y, float* p, float* q) {
  const std::array<float, 256>& intensity = Intensities();
  float a[9];
  for (int j = 0; j < 3; ++j) {
    const uchar* row = input.ptr<uchar>(y - 1 + j) + x - 1;
    for (int i = 0; i < 3; ++i) a[3 * j + i] = intensity[row[i]];
  }
  float sum = 0;
  sum += a[0];
  sum += -a[2];
  sum += 2 * a[3];
  sum += -2 * a[5];
  sum += a[6];
  sum += -a[8];
  *p = sum;
  sum = 0;
  sum += a[0];
  sum += 2 * a[1];
  sum += a[2];
  sum += -a[6];
  sum += -2 * a[7];
  sum += -a[8];
  *q = sum;
}

// The same for the inner pixels 1..W - 2 of row y, into p[1..W - 2] and q[1..W - 2], eight pixels
// per step: the additions of each pixel are those above, in the same order.
void DerivativeRow(const cv::Mat& input, int y, float* above, float* row, float* below, float* p,
                   float* q) {
  const std::array<float, 256>& intensity = Intensities();
  const int width = input.cols;
  const uchar* source[3] = {input.ptr<uchar>(y - 1), input.ptr<uchar>(y), input.ptr<uchar>(y + 1)};
  float* scaled[3] = {above, row, below};
  for (int j = 0; j < 3; ++j) {
    for (int x = 0; x < width; ++x) scaled[j][x] = intensity[source[j][x]];
  }
  typedef float Eight __attribute__((vector_size(8 * sizeof(float))));
  int x = 1;
  for (; x + 8 <= width - 1; x += 8) {
    Eight a0, a1, a2, a3, a5, a6, a7, a8;
    std::memcpy(&a0, above + x - 1, sizeof a0);
    std::memcpy(&a1, above + x, sizeof a1);
    std::memcpy(&a2, above + x + 1, sizeof a2);
    std::memcpy(&a3, row + x - 1, sizeof a3);
    std::memcpy(&a5, row + x + 1, sizeof a5);
    std::memcpy(&a6, below + x - 1, sizeof a6);
    std::memcpy(&a7, below + x, sizeof a7);
    std::memcpy(&a8, below + x + 1, sizeof a8);
    Eight sum = Eight{};
    sum += a0;
    sum += -a2;
    sum += 2 * a3;
    sum += -2 * a5;
    sum += a6;
    sum += -a8;
    std::memcpy(p + x, &sum, sizeof sum);
    sum = Eight{};
    sum += a0;
    sum += 2 * a1;
    sum += a2;
    sum += -a6;
    sum += -2 * a7;
    sum += -a8;
    std::memcpy(q + x, &sum, sizeof sum);
  }
  for (; x < width - 1; ++x) DerivativesAt(input, x, y, p + x, q + x);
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

  if (width > 2) {
    std::vector<float> rows(5 * static_cast<size_t>(width));
    float* above = rows.data();
    float* row = above + width;
    float* below = row + width;
    float* p = below + width;
    float* q = p + width;
    for (int y = 1; y < height - 1; ++y) {
      DerivativeRow(input, y, above, row, below, p, q);
      OrientationsFromDerivatives(p + 1, q + 1, width - 2, output->ptr<float>(y) + 1);
    }
  }

  if (inspection->Enabled()) SavePhaseBitmap(*output, inspection);
  return 1;
}

int ComputeOrientationAtEdges(const cv::Mat& input, const cv::Mat& edges, cv::Mat* output) {
  const int width = input.cols;
  const int height = input.rows;
  output->create(height, width, CV_32FC1);
  output->setTo(0);
  if (edges.size() != input.size() || edges.type() != CV_8UC1 || width < 3) return 1;
  // Per row: the columns to compute, their derivatives, then their orientations all together.
  std::vector<int> columns(width);
  std::vector<float> p(width), q(width), orientations(width);
  for (int y = 1; y < height - 1; ++y) {
    const uchar* edge = edges.ptr<uchar>(y);
    const uchar* edgeAbove = edges.ptr<uchar>(y - 1);  // one step up and left: (x - 1, y - 1)
    int n = 0;
    int x = 1;
    // Eight pixels at a time: edges are a few percent of the picture.
    for (; x + 8 <= width - 1; x += 8) {
      uint64_t here, before;
      std::memcpy(&here, edge + x, 8);
      std::memcpy(&before, edgeAbove + x - 1, 8);
      if ((here | before) == 0) continue;
      for (int i = x; i < x + 8; ++i) {
        if ((edge[i] | edgeAbove[i - 1]) != 0) columns[n++] = i;
      }
    }
    for (; x < width - 1; ++x) {
      if ((edge[x] | edgeAbove[x - 1]) != 0) columns[n++] = x;
    }
    if (n == 0) continue;
    for (int k = 0; k < n; ++k) DerivativesAt(input, columns[k], y, &p[k], &q[k]);
    OrientationsFromDerivatives(p.data(), q.data(), n, orientations.data());
    float* out = output->ptr<float>(y);
    for (int k = 0; k < n; ++k) out[columns[k]] = orientations[k];
  }
  return 1;
}

}  // namespace trellon
