#include "surface/surface_estimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace trellon {

namespace {

constexpr int kW = kSurfaceWorkingWidth;
constexpr int kH = kSurfaceWorkingHeight;
// The bottom edge of the working picture, where the borders' base points lie.
constexpr float kBase = kH - 0.5f;

// The patch of ground just ahead: kPatchRows at the bottom, the evenest of kPatchCount patches
// kPatchWidth wide whose centres spread over the middle kPatchSpan of the width. Low enough to be
// the ground just ahead on every set, narrow enough to stay on a path a fifth of the width wide;
// the walker may walk beside the middle of a path, or the camera look a little across it, and a
// patch half on the lawn would take grass for the surface.
constexpr int kPatchRows = 8;
constexpr int kPatchWidth = kW / 5;
constexpr int kPatchCount = 5;
constexpr float kPatchSpan = 0.4f;
// The least spreads of the features, the like distance, the narrowest base and the apex's fade are
// SurfaceOptions'.
// The base points: every kBaseStep working pixels from a picture's width left of it to a width
// right of it, so borders may leave the picture by its sides.
constexpr float kBaseStep = 4.0f;
// The coarse search reads every kCoarseRowStep-th row.
constexpr int kCoarseRowStep = 2;
constexpr float kBaseFrom = -kW, kBaseTo = 2.0f * kW;
constexpr int kBases = static_cast<int>((kBaseTo - kBaseFrom) / kBaseStep) + 1;
// The fine search around the coarse best: apexes and base points within this of it, at this step.
constexpr float kFineReach = 2.0f, kFineStep = 0.5f, kFineBaseReach = 4.0f;
// The rows nearest the apex count less, rising to full weight over apexFade of the triangle's
// height: there the path is a few pixels wide, mixed with what lies beside it and hidden by what
// stands at the far end of it, and would otherwise hold the apex below the borders' crossing.
// How far beside a border (working pixels) its two sides are compared for the confidence.
constexpr float kBorderReach = 2.0f;

float Median(std::vector<float>* values) {
  auto middle = values->begin() + static_cast<std::ptrdiff_t>(values->size() / 2);
  std::nth_element(values->begin(), middle, values->end());
  return *middle;
}

// The median and the robust spread (1.4826 times the median absolute deviation) of one feature
// over the patch.
std::pair<float, float> PatchStatistics(const cv::Mat& feature, float minSpread, int left) {
  std::vector<float> values;
  for (int y = kH - kPatchRows; y < kH; ++y) {
    const float* row = feature.ptr<float>(y);
    values.insert(values.end(), row + left, row + left + kPatchWidth);
  }
  const float median = Median(&values);
  for (float& value : values) value = std::abs(value - median);
  return {median, std::max(minSpread, 1.4826f * Median(&values))};
}

// The sum of likeness left of the line from `apex` to (base, kBase) over the rows below the apex,
// each row weighed by the apex fade, read from the rows' running sums (row y: kW + 1 sums, sum k
// the likeness of columns 0..k-1) and interpolated between columns.
float SumLeftOf(const cv::Mat& rowSums, const cv::Mat& likeness, cv::Point2f apex, float base,
                float apexFade) {
  const int first = static_cast<int>(std::floor(apex.y)) + 1;
  const float slope = (base - apex.x) / (kBase - apex.y);
  const float fadeRows = apexFade * (kBase - apex.y);
  float sum = 0;
  for (int y = std::max(0, first); y < kH; ++y) {
    const float below = static_cast<float>(y) - apex.y;
    const float u = apex.x + slope * below + 0.5f;
    if (u <= 0) continue;
    const float weight = std::min(1.0f, below / fadeRows);
    const float* sums = rowSums.ptr<float>(y);
    if (u >= kW) {
      sum += weight * sums[kW];
      continue;
    }
    const int k = static_cast<int>(u);
    sum += weight * (sums[k] + (u - static_cast<float>(k)) * likeness.ptr<float>(y)[k]);
  }
  return sum;
}

struct Triangle {
  cv::Point2f apex;
  float left = 0, right = 0;  // base points
  float score = -std::numeric_limits<float>::infinity();
};

// Every row's running sums read at every kTableStep working pixels from kBaseFrom to kBaseTo,
// clamped to the row's ends: the coarse search reads its sums from here without interpolating.
constexpr float kTableStep = 0.5f;
constexpr int kTableColumns = static_cast<int>((kBaseTo - kBaseFrom) / kTableStep) + 1;

void TabulateRowSums(const cv::Mat& rowSums, const cv::Mat& likeness, cv::Mat* table) {
  table->create(kH, kTableColumns, CV_32F);
  for (int y = 0; y < kH; ++y) {
    const float* sums = rowSums.ptr<float>(y);
    const float* like = likeness.ptr<float>(y);
    float* out = table->ptr<float>(y);
    for (int j = 0; j < kTableColumns; ++j) {
      const float u = kBaseFrom + kTableStep * static_cast<float>(j) + 0.5f;
      if (u <= 0) {
        out[j] = 0;
      } else if (u >= kW) {
        out[j] = sums[kW];
      } else {
        const int k = static_cast<int>(u);
        out[j] = sums[k] + (u - static_cast<float>(k)) * like[k];
      }
    }
  }
}

// SumLeftOf for every coarse base point at once, every `rowStep`-th row, the sums read from the
// table at the nearest of its points. Row by row the base points' crossings are evenly spaced, so
// the inner loop is a strided read.
void CoarseSumsLeftOf(const cv::Mat& table, cv::Point2f apex, int rowStep, float apexFade,
                      float* sums) {
  // The rows' share of the work, once per apex; then base by base over the rows, each base's sum
  // added in the rows' order.
  std::array<const float*, kH> rows{};
  std::array<float, kH> firsts{}, strides{}, weights{};
  int count = 0;
  const float fadeRows = apexFade * (kBase - apex.y);
  for (int y = static_cast<int>(std::floor(apex.y)) + 1; y < kH; y += rowStep, ++count) {
    const float below = static_cast<float>(y) - apex.y;
    const float t = below / (kBase - apex.y);
    weights[count] = std::min(1.0f, below / fadeRows) * static_cast<float>(rowStep);
    // The crossing of base i at u = apex.x + (base_i - apex.x) t, in table columns.
    firsts[count] = (apex.x + (kBaseFrom - apex.x) * t - kBaseFrom) / kTableStep + 0.5f;
    strides[count] = kBaseStep * t / kTableStep;
    rows[count] = table.ptr<float>(y);
  }
  const auto read = [&](int r, int i) {
    return weights[r] * rows[r][static_cast<int>(firsts[r] + strides[r] * static_cast<float>(i))];
  };
  // Four bases at a time: four sums in flight instead of one chain of additions.
  constexpr int kLanes = 4;
  int i = 0;
  for (; i + kLanes <= kBases; i += kLanes) {
    float lane[kLanes] = {};
    for (int r = 0; r < count; ++r) {
      for (int k = 0; k < kLanes; ++k) lane[k] += read(r, i + k);
    }
    for (int k = 0; k < kLanes; ++k) sums[i + k] = lane[k];
  }
  for (; i < kBases; ++i) {
    float sum = 0;
    for (int r = 0; r < count; ++r) sum += read(r, i);
    sums[i] = sum;
  }
}

// The best pair of base points among `bases` (ascending) with their sums left of the borders from
// `apex`: the largest sum right of the left border less right of the right one, the borders at
// least `minBase` apart at the base.
Triangle BestBorders(cv::Point2f apex, const float* bases, const float* sums, int count,
                     float minBase) {
  Triangle best;
  best.apex = apex;
  int lowest = -1;  // the least sum among the bases at least minBase left of base j
  int i = 0;
  for (int j = 0; j < count; ++j) {
    for (; i < count && bases[i] <= bases[j] - minBase; ++i) {
      if (lowest < 0 || sums[i] < sums[lowest]) lowest = i;
    }
    if (lowest < 0) continue;
    const float score = sums[j] - sums[lowest];
    if (score > best.score) {
      best.score = score;
      best.left = bases[lowest];
      best.right = bases[j];
    }
  }
  return best;
}

// The likeness step across one border: mean just inside less mean just outside, halved; `inside`
// +1 when the surface lies right of the border. 0 when too little of the border is in the picture.
float BorderContrast(const cv::Mat& likeness, cv::Point2f apex, float base, float inside) {
  const float slope = (base - apex.x) / (kBase - apex.y);
  float in = 0, out = 0;
  int count = 0;
  for (int y = std::max(0, static_cast<int>(std::floor(apex.y)) + 1); y < kH; ++y) {
    const float x = apex.x + slope * (static_cast<float>(y) - apex.y);
    const int xin = static_cast<int>(std::lround(x + inside * kBorderReach));
    const int xout = static_cast<int>(std::lround(x - inside * kBorderReach));
    if (xin < 0 || xin >= kW || xout < 0 || xout >= kW) continue;
    in += likeness.at<float>(y, xin);
    out += likeness.at<float>(y, xout);
    ++count;
  }
  constexpr int kMinRows = 6;
  return count < kMinRows ? 0.0f : (in - out) / (2.0f * static_cast<float>(count));
}

}  // namespace

cv::Point2f SurfaceApex(int column, int row) {
  return cv::Point2f(static_cast<float>(column * kSurfaceApexStep) + 0.5f,
                     static_cast<float>(row * kSurfaceApexStep));
}

float SurfaceScoreAt(const cv::Mat& apexScore, cv::Point2f p) {
  if (apexScore.empty()) return 0;
  const float gx =
      std::clamp((p.x - 0.5f) / kSurfaceApexStep, 0.0f, static_cast<float>(apexScore.cols - 1));
  const float gy = std::clamp(p.y / kSurfaceApexStep, 0.0f, static_cast<float>(apexScore.rows - 1));
  const int x0 = std::min(static_cast<int>(gx), apexScore.cols - 2);
  const int y0 = std::min(static_cast<int>(gy), apexScore.rows - 2);
  const float fx = gx - static_cast<float>(x0), fy = gy - static_cast<float>(y0);
  const auto at = [&](int y, int x) { return apexScore.at<float>(y, x); };
  return (1 - fy) * ((1 - fx) * at(y0, x0) + fx * at(y0, x0 + 1)) +
         fy * ((1 - fx) * at(y0 + 1, x0) + fx * at(y0 + 1, x0 + 1));
}

SurfaceEstimator::SurfaceEstimator(const SurfaceOptions& options) : options_(options) {
  // OpenCV makes its tables for the conversion to Lab on the first one of the process (about
  // 80 ms, every other estimate waiting meanwhile): made with the first estimator, so that no
  // estimate's time holds them.
  static const bool tablesMade = [] {
    const cv::Mat one(1, 1, CV_32FC3, cv::Scalar::all(0.5));
    cv::Mat lab;
    cv::cvtColor(one, lab, cv::COLOR_BGR2Lab);
    return true;
  }();
  (void)tablesMade;
}

cv::Point2f SurfaceEstimator::WorkingPoint(cv::Point2f p, cv::Size size) {
  return cv::Point2f((p.x + 0.5f) * kW / static_cast<float>(size.width) - 0.5f,
                     (p.y + 0.5f) * kH / static_cast<float>(size.height) - 0.5f);
}

cv::Point2f SurfaceEstimator::PicturePoint(cv::Point2f p, cv::Size size) {
  return cv::Point2f((p.x + 0.5f) * static_cast<float>(size.width) / kW - 0.5f,
                     (p.y + 0.5f) * static_cast<float>(size.height) / kH - 0.5f);
}

SurfaceEstimate SurfaceEstimator::Estimate(const cv::Mat& picture, const cv::Mat& prepared) {
  SurfaceEstimate estimate;
  likeness_.release();
  apexScore_.release();
  if (picture.empty() || picture.type() != CV_8UC3) return estimate;
  if (picture.cols < kW || picture.rows < kH) return estimate;
  StageClock clock;

  // Through the prepared size when the picture is larger (the texture estimator's shrunk picture
  // serves the fused method as it is), then to twice the working size: colour and roughness there,
  // averaged into the working picture, since the roughness of grass and gravel is finer than a
  // working pixel.
  const cv::Size preparedSize(kSurfacePreparedWidth, kSurfacePreparedHeight);
  const cv::Mat* shrunk = &picture;
  if (picture.cols >= preparedSize.width && picture.rows >= preparedSize.height &&
      picture.size() != preparedSize) {
    if (prepared.size() == preparedSize && prepared.type() == CV_8UC3) {
      shrunk = &prepared;
    } else {
      cv::resize(picture, prepared_, preparedSize, 0, 0, cv::INTER_AREA);
      shrunk = &prepared_;
    }
  }
  cv::resize(*shrunk, small_, cv::Size(2 * kW, 2 * kH), 0, 0, cv::INTER_AREA);
  small_.convertTo(lab_, CV_32FC3, 1.0 / 255.0);
  cv::cvtColor(lab_, lab_, cv::COLOR_BGR2Lab);
  std::array<cv::Mat, 4> features;
  cv::Mat channels[3];
  cv::split(lab_, channels);
  cv::Mat dx, dy, roughness;
  cv::Sobel(channels[0], dx, CV_32F, 1, 0, 1);
  cv::Sobel(channels[0], dy, CV_32F, 0, 1, 1);
  roughness = cv::abs(dx) + cv::abs(dy);
  for (int c = 0; c < 3; ++c) {
    cv::resize(channels[c], features[c], cv::Size(kW, kH), 0, 0, cv::INTER_AREA);
  }
  cv::resize(roughness, features[3], cv::Size(kW, kH), 0, 0, cv::INTER_AREA);

  const float minSpreads[4] = {options_.minSpreadLightness, options_.minSpreadChroma,
                               options_.minSpreadChroma, options_.minSpreadRoughness};
  float medians[4], spreads[4];
  // The evenest patch: the least sum of its features' spreads, each in its least spread.
  float evenest = std::numeric_limits<float>::infinity();
  for (int p = 0; p < kPatchCount; ++p) {
    const float centre = 0.5f - kPatchSpan / 2 +
                         kPatchSpan * static_cast<float>(p) / static_cast<float>(kPatchCount - 1);
    const int left = std::clamp(static_cast<int>(std::lround(centre * kW - kPatchWidth / 2.0f)), 0,
                                kW - kPatchWidth);
    float m[4], sp[4], unevenness = 0;
    for (int c = 0; c < 4; ++c) {
      std::tie(m[c], sp[c]) = PatchStatistics(features[c], minSpreads[c], left);
      unevenness += sp[c] / minSpreads[c];
    }
    if (unevenness < evenest) {
      evenest = unevenness;
      std::copy(m, m + 4, medians);
      std::copy(sp, sp + 4, spreads);
    }
  }
  likeness_.create(kH, kW, CV_32F);
  rowSums_.create(kH, kW + 1, CV_32F);
  for (int y = 0; y < kH; ++y) {
    float* like = likeness_.ptr<float>(y);
    float* sums = rowSums_.ptr<float>(y);
    sums[0] = 0;
    for (int x = 0; x < kW; ++x) {
      float d2 = 0;
      for (int c = 0; c < 4; ++c) {
        const float d = (features[c].ptr<float>(y)[x] - medians[c]) / spreads[c];
        d2 += d * d;
      }
      like[x] = std::clamp(1.0f - std::sqrt(d2) / options_.likeDistance, -1.0f, 1.0f);
      sums[x + 1] = sums[x] + like[x];
    }
  }

  estimate.stages[0].ms = clock.Lap();

  // Coarse: every apex of the grid, every base point, every other row. By default the narrowest
  // base is a tenth of the width, 8 working pixels.
  const float minBase = static_cast<float>(kW) * options_.minBaseShare;
  TabulateRowSums(rowSums_, likeness_, &table_);
  std::array<float, kBases> bases{};
  for (int i = 0; i < kBases; ++i) bases[i] = kBaseFrom + kBaseStep * static_cast<float>(i);
  std::array<float, kBases> sums{};
  apexScore_.create(kSurfaceApexRows, kSurfaceApexColumns, CV_32F);
  Triangle best;
  for (int r = 0; r < kSurfaceApexRows; ++r) {
    for (int c = 0; c < kSurfaceApexColumns; ++c) {
      const cv::Point2f apex = SurfaceApex(c, r);
      CoarseSumsLeftOf(table_, apex, kCoarseRowStep, options_.apexFade, sums.data());
      const Triangle t = BestBorders(apex, bases.data(), sums.data(), kBases, minBase);
      apexScore_.at<float>(r, c) = t.score;
      if (t.score > best.score) best = t;
    }
  }
  if (!(best.score > 0)) {
    apexScore_.release();
    estimate.stages[1].ms = clock.Lap();
    return estimate;
  }
  apexScore_ /= best.score;

  // Fine: apexes and base points around the coarse best, every row. The two borders' bases are
  // searched apart, each near its own coarse base.
  constexpr int kFineBases = static_cast<int>(2 * kFineBaseReach / kFineStep) + 1;
  constexpr size_t kBothFineBases = 2 * static_cast<size_t>(kFineBases);
  std::array<float, kBothFineBases> fineBases{};
  std::array<float, kBothFineBases> fineSums{};
  for (int i = 0; i < kFineBases; ++i) {
    const float offset = -kFineBaseReach + kFineStep * static_cast<float>(i);
    fineBases[i] = best.left + offset;
    fineBases[kFineBases + i] = best.right + offset;
  }
  std::sort(fineBases.begin(), fineBases.end());
  Triangle fine = best;
  fine.score = -std::numeric_limits<float>::infinity();
  const cv::Point2f coarseApex = best.apex;
  for (float oy = -kFineReach; oy <= kFineReach; oy += kFineStep) {
    for (float ox = -kFineReach; ox <= kFineReach; ox += kFineStep) {
      const cv::Point2f apex(coarseApex.x + ox, std::max(0.0f, coarseApex.y + oy));
      for (int i = 0; i < 2 * kFineBases; ++i) {
        fineSums[i] = SumLeftOf(rowSums_, likeness_, apex, fineBases[i], options_.apexFade);
      }
      const Triangle t =
          BestBorders(apex, fineBases.data(), fineSums.data(), 2 * kFineBases, minBase);
      if (t.score > fine.score) fine = t;
    }
  }

  const float leftContrast = BorderContrast(likeness_, fine.apex, fine.left, 1.0f);
  const float rightContrast = BorderContrast(likeness_, fine.apex, fine.right, -1.0f);
  estimate.confidence = std::max(0.0f, std::min(leftContrast, rightContrast));
  estimate.found = estimate.confidence >= options_.minConfidence;
  if (estimate.found) {
    estimate.point = PicturePoint(fine.apex, picture.size());
    const auto border = [&](float base) {
      const cv::Point2f bottom = PicturePoint(cv::Point2f(base, kBase), picture.size());
      return cv::Vec4f(estimate.point.x, estimate.point.y, bottom.x,
                       static_cast<float>(picture.rows) - 0.5f);
    };
    estimate.leftBorder = border(fine.left);
    estimate.rightBorder = border(fine.right);
  }
  estimate.stages[1].ms = clock.Lap();
  return estimate;
}

}  // namespace trellon
