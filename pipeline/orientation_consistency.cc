#include "pipeline/orientation_consistency.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

#include "pipeline/trig_tables.h"

namespace trellon {

namespace {

// The rectangle of one orientation: unit vectors along (c1, s1) and across (c2, s2) the edge.
struct RectAxes {
  float c1, s1, c2, s2;
};

// Table indices of the along and across directions; false when the orientation lies past the
// tables (or is NaN).
bool AxisIndices(float theta0, int* k, int* k2) {
  const float theta = theta0 < 0 ? 0.0f : theta0;
  if (!(theta < static_cast<float>(kTrigTableSize))) return false;
  float theta2 = theta + 90.0f;
  if (theta2 >= 360.0f) theta2 -= 360.0f;
  *k = static_cast<int>(theta);
  *k2 = static_cast<int>(theta2);
  return true;
}

void UnitVector(int k, float* c, float* s) {
  const float c0 = DegreeTables().cosine[k];
  const float s0 = DegreeTables().sine[k];
  const float sum = static_cast<float>(double(c0) * c0 + double(s0) * s0);
  const float norm = static_cast<float>(std::sqrt(double(sum)));
  *c = c0 / norm;
  *s = s0 / norm;
}

RectAxes AxesOf(int k, int k2) {
  RectAxes axes;
  UnitVector(k, &axes.c1, &axes.s1);
  UnitVector(k2, &axes.c2, &axes.s2);
  return axes;
}

// The one place the rectangle test is computed, for both forms of the filter.
bool InsideRect(float dx, float dy, const RectAxes& axes, float a, float b) {
  const float along = std::fabs(static_cast<float>(double(dx) * axes.c1 + double(dy) * axes.s1));
  const float across = std::fabs(static_cast<float>(double(dx) * axes.c2 + double(dy) * axes.s2));
  return along <= 0.5f * b && across <= 0.5f * a;
}

// Half-size of the square window that holds the whole rectangle.
int WindowRadius(float a, float b) {
  const float sum = static_cast<float>(double(a) * a + double(b) * b);
  const float root = static_cast<float>(std::sqrt(double(sum)));
  const float half = static_cast<float>(double(root) * 0.5);
  return static_cast<int>(std::nearbyint(0.5 + double(half)));
}

// Decides the fate of edge pixel (x, y) from its count and orientation sum.
bool Consistent(int count, float sum) {
  if (count <= 1) return false;
  return !(sum / static_cast<float>(count) > kMaxMeanOrientationDifference);
}

bool SameSizeInputs(const cv::Mat& orientation, const cv::Mat& edges, const cv::Mat& filtered) {
  return !edges.empty() && orientation.type() == CV_32FC1 && edges.type() == CV_8UC1 &&
         filtered.type() == CV_8UC1 && orientation.size() == edges.size() &&
         filtered.size() == edges.size();
}

// The frame along the four sides that the filter always clears, as a rectangle of kept pixels.
cv::Rect KeptRect(const cv::Size& size, float b) {
  const int m = static_cast<int>(b);
  const int w = static_cast<int>(static_cast<float>(size.width) - 2.0f * b);
  const int h = static_cast<int>(static_cast<float>(size.height) - 2.0f * b);
  return cv::Rect(m, m, w, h);
}

// Window offsets inside the rectangle of one (k, k2) pair, in the window's row-major order so that
// the orientation differences are summed in the same order as the straightforward scan.
// Each offset also as a distance in elements within the edge and orientation images.
struct OffsetMask {
  std::vector<cv::Point> offsets;
  std::vector<ptrdiff_t> edgeSteps;
  std::vector<ptrdiff_t> angleSteps;
};

void BuildMask(int k, int k2, int radius, float a, float b, const cv::Mat& edges,
               const cv::Mat& orientation, OffsetMask* mask) {
  const RectAxes axes = AxesOf(k, k2);
  mask->offsets.clear();
  mask->edgeSteps.clear();
  mask->angleSteps.clear();
  for (int dj = -radius; dj < radius; ++dj) {
    for (int di = -radius; di < radius; ++di) {
      // Same float differences as InOrientedRect forms from whole pixel positions.
      if (InsideRect(static_cast<float>(di), static_cast<float>(dj), axes, a, b)) {
        mask->offsets.emplace_back(di, dj);
        mask->edgeSteps.push_back(dj * static_cast<ptrdiff_t>(edges.step1()) + di);
        mask->angleSteps.push_back(dj * static_cast<ptrdiff_t>(orientation.step1()) + di);
      }
    }
  }
}

}  // namespace

int InOrientedRect(const cv::Point2f& q, const cv::Point2f& p, float theta0, float a, float b) {
  int k = 0, k2 = 0;
  if (!AxisIndices(theta0, &k, &k2)) return 0;
  return InsideRect(q.x - p.x, q.y - p.y, AxesOf(k, k2), a, b) ? 1 : 0;
}

int ClearOutsideRect(cv::Mat* image, int x, int y, int w, int h) {
  const int width = image->cols;
  const int height = image->rows;
  const long long left = std::clamp<long long>(x, 0, width);
  const long long right = std::clamp<long long>(static_cast<long long>(x) + w, left, width);
  const long long top = std::clamp<long long>(y, 0, height);
  const long long bottom = std::clamp<long long>(static_cast<long long>(y) + h, top, height);
  for (int j = 0; j < height; ++j) {
    uchar* row = image->ptr<uchar>(j);
    if (j < top || j >= bottom || left == right) {
      std::fill(row, row + width, uchar{0});
      continue;
    }
    std::fill(row, row + left, uchar{0});
    std::fill(row + right, row + width, uchar{0});
  }
  return 1;
}

namespace {

// Rows filtered together by one thread: few enough that the bands share the work out evenly.
constexpr int kBandRows = 16;

// The mask of one (k, k2) pair, built by the first thread of the call that meets the pair.
struct SharedMask {
  std::once_flag built;
  OffsetMask mask;
};

// What one thread of the filter works with alone.
struct FilterSlot {
  OffsetMask spare;  // for a pair outside the pattern of the shared masks, should one ever occur
  std::vector<float> differences;
};

// The filter's decision for the edge pixels of rows [top, bottom) inside `kept`. `masks`: two
// per whole degree, since k2 is k + 90 or k + 91 (modulo 360).
void FilterRows(const cv::Mat& orientation, const cv::Mat& edges, cv::Mat* filtered, float a,
                float b, const cv::Rect& kept, int top, int bottom, std::vector<SharedMask>* masks,
                FilterSlot* own) {
  const int width = edges.cols;
  const int height = edges.rows;
  const int radius = WindowRadius(a, b);
  std::vector<float>& differences = own->differences;
  for (int y = top; y < bottom; ++y) {
    const uchar* edgeRow = edges.ptr<uchar>(y);
    uchar* outRow = filtered->ptr<uchar>(y);
    const bool rowInside = y - radius >= 0 && y + radius <= height;
    for (int x = kept.x; x < kept.x + kept.width; ++x) {
      if (edgeRow[x] == 0) continue;
      const float theta0 = orientation.at<float>(y, x);
      int k = 0, k2 = 0;
      if (!AxisIndices(theta0, &k, &k2)) {
        outRow[x] = 0;  // no rectangle holds even the pixel itself: count 0
        continue;
      }
      const int turn = ((k2 - k - 90) % 360 + 360) % 360;
      OffsetMask* mask = &own->spare;
      if (turn <= 1) {
        SharedMask& shared = (*masks)[2 * k + turn];
        mask = &shared.mask;
        std::call_once(shared.built,
                       [&] { BuildMask(k, k2, radius, a, b, edges, orientation, mask); });
      } else {
        BuildMask(k, k2, radius, a, b, edges, orientation, mask);
      }

      int count = 0;
      float sum = 0;
      if (rowInside && x - radius >= 0 && x + radius <= width) {
        const uchar* edgeAt = edgeRow + x;
        const float* angleAt = orientation.ptr<float>(y) + x;
        const size_t n = mask->edgeSteps.size();
        const ptrdiff_t* edgeSteps = mask->edgeSteps.data();
        const ptrdiff_t* angleSteps = mask->angleSteps.data();
        // The edge neighbours' differences are gathered without branches first and then summed
        // in the window's order: the same additions as the straightforward scan, in a chain only
        // as long as the neighbours that count.
        differences.resize(n);
        float* gathered = differences.data();
        for (size_t m = 0; m < n; ++m) {
          gathered[count] = std::fabs(angleAt[angleSteps[m]] - theta0);
          count += edgeAt[edgeSteps[m]] != 0 ? 1 : 0;
        }
        for (int m = 0; m < count; ++m) sum += gathered[m];
      } else {
        for (const cv::Point& o : mask->offsets) {
          const int i = x + o.x;
          const int j = y + o.y;
          if (i < 0 || i >= width || j < 0 || j >= height) continue;
          if (edges.ptr<uchar>(j)[i] == 0) continue;
          ++count;
          sum += std::fabs(orientation.ptr<float>(j)[i] - theta0);
        }
      }
      if (!Consistent(count, sum)) outRow[x] = 0;
    }
  }
}

}  // namespace

// Bit-identical to the straightforward form (every window position of every edge pixel tested
// with InOrientedRect, orientation_consistency_oracle.cc): the rectangle depends only on the pixel
// offset and the pair of whole-degree table indices, so each pair's offsets are found once per
// call (per thread). Pixels in the frame are skipped, since the frame is cleared whatever they
// hold. Each pixel's fate reads only the input maps and writes only its own output pixel, so bands
// of rows may go to different threads.
int FilterByOrientationConsistency(const cv::Mat& orientation, const cv::Mat& edges,
                                   cv::Mat* filtered, float a, float b, ThreadTeam* team) {
  if (!SameSizeInputs(orientation, edges, *filtered)) return 0;
  const cv::Rect kept = KeptRect(edges.size(), b) & cv::Rect(0, 0, edges.cols, edges.rows);
  const int bands = (kept.height + kBandRows - 1) / kBandRows;
  // An output that is the edge map itself is read as it is cleared: one thread, row by row.
  const bool apart = filtered->data != edges.data;
  const int slots = team != nullptr && apart ? team->threadsNow() : 1;
  std::vector<SharedMask> masks(size_t{2} * kTrigTableSize);
  std::vector<FilterSlot> own(static_cast<size_t>(bands > 1 ? slots : 1));
  const auto band = [&](int i, int slot) {
    const int top = kept.y + i * kBandRows;
    FilterRows(orientation, edges, filtered, a, b, kept, top,
               std::min(top + kBandRows, kept.y + kept.height), &masks, &own[slot]);
  };
  if (own.size() > 1) {
    team->ForEach(bands, band);
  } else {
    for (int i = 0; i < bands; ++i) band(i, 0);
  }
  const cv::Rect frame = KeptRect(edges.size(), b);
  ClearOutsideRect(filtered, frame.x, frame.y, frame.width, frame.height);
  return 0;
}

}  // namespace trellon
