// The block scoring of the vote, included once by each file that compiles a form of it
// (vote_blocks.cc, vote_blocks_avx2.cc), after that file has included vote_blocks.h and chosen
// its instruction set, so no include guard. It includes nothing itself: the library code it calls
// was compiled, outside the chosen instruction set, where vote_blocks.h included it.
// TRELLON_VOTE_BLOCKS_AVX2 is 1 in the AVX2 form.
//
// Candidate rows go in blocks of kLanes. For each support point the wedge's column bounds in all
// rows of a block are computed together, lane by lane in vectors of doubles (the same operations
// as one row at a time, so the same values; the project builds with -ffp-contract=off so that no
// compiler fuses them differently); the per-row bookkeeping that follows is scalar.

namespace trellon::vote_blocks {
namespace {

// A point one column right of a candidate and fewer rows below it than this has a direction
// below 90 degrees; straight below (same column) the direction rounds to 90.00002.
constexpr int kMaxRowsForSideRule = 100000;

// Whether an edge of orientation `phi` points along direction `theta`, both in degrees, compared
// modulo 180 in single precision, within `supportAngle`.
inline bool PointsAlong(float phi, float theta, float supportAngle) {
  float d1 = std::fabs(phi - theta);
  float d2 = std::fabs(phi - (theta + 180));
  if (d1 > 180) d1 = 360 - d1;
  if (d2 > 180) d2 = 360 - d2;
  return std::min(d1, d2) <= supportAngle;
}

// The column px - dy * cot in every lane, clamped into low..high and rounded down (floor) or up
// (ceil): std::clamp(std::floor(v), low, high) lane by lane. Clamping first gives the same, since
// the bounds are whole numbers, and keeps the conversion to int in range. Each lane is computed
// with the same double operations as one row at a time would use (a multiplication, then a
// subtraction, never fused: the project builds with -ffp-contract=off), four lanes per
// instruction with AVX, two with SSE2, one elsewhere.
enum class Rounding { kFloor, kCeil };

template <Rounding rounding>
inline void ColumnBounds(double px, const double dy[kLanes], double cot, double low, double high,
                         int32_t out[kLanes]) {
#if TRELLON_VOTE_BLOCKS_AVX2 || defined(__AVX__)
  const __m256d x = _mm256_set1_pd(px), c = _mm256_set1_pd(cot);
  const __m256d lo = _mm256_set1_pd(low), hi = _mm256_set1_pd(high);
  for (int k = 0; k < kLanes; k += 4) {
    __m256d v = _mm256_sub_pd(x, _mm256_mul_pd(_mm256_load_pd(dy + k), c));
    v = _mm256_min_pd(_mm256_max_pd(v, lo), hi);
    v = rounding == Rounding::kFloor ? _mm256_floor_pd(v) : _mm256_ceil_pd(v);
    _mm_store_si128(reinterpret_cast<__m128i*>(out + k), _mm256_cvttpd_epi32(v));
  }
#elif defined(__SSE2__)
  const __m128d x = _mm_set1_pd(px), c = _mm_set1_pd(cot);
  const __m128d lo = _mm_set1_pd(low), hi = _mm_set1_pd(high);
  for (int k = 0; k < kLanes; k += 2) {
    __m128d v = _mm_sub_pd(x, _mm_mul_pd(_mm_load_pd(dy + k), c));
    v = _mm_min_pd(_mm_max_pd(v, lo), hi);
    // Truncation toward zero, then one step down (floor) or up (ceil) where it went the wrong way.
    const __m128i truncated = _mm_cvttpd_epi32(v);
    const __m128d back = _mm_cvtepi32_pd(truncated);
    const __m128d wrong =
        rounding == Rounding::kFloor ? _mm_cmpgt_pd(back, v) : _mm_cmplt_pd(back, v);
    // The two 64-bit masks (all ones: -1) as the two low 32-bit lanes.
    const __m128i step = _mm_shuffle_epi32(_mm_castpd_si128(wrong), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i rounded = rounding == Rounding::kFloor ? _mm_add_epi32(truncated, step)
                                                         : _mm_sub_epi32(truncated, step);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), rounded);
  }
#else
  for (int k = 0; k < kLanes; ++k) {
    const double v = px - dy[k] * cot;
    const double r = rounding == Rounding::kFloor ? std::floor(v) : std::ceil(v);
    out[k] = static_cast<int32_t>(std::clamp(r, low, high));
  }
#endif
}

// The column bounds of one wedge interval in every lane: the widened wedge's outer columns and
// the shrunk wedge's sure columns.
struct alignas(64) WedgeColumns {
  int32_t outerLow[kLanes], outerHigh[kLanes], sureLow[kLanes], sureHigh[kLanes];
};

// Up to kLanes candidate rows and the support sums of their columns, in a thread's BlockMemory.
class RowBlock {
 public:
  // Starts a block of rows, ascending; their candidates' columns from `candidates`.
  RowBlock(const BlockJob& job)
      : width_(job.width),
        reach_(job.reach),
        supportAngle_(job.supportAngle),
        directions_(job.directions),
        count_(job.count),
        next_(job.memory->next.data()),
        right_(job.memory->right.data()),
        left_(job.memory->left.data()) {
    const Candidates& candidates = *job.candidates;
    for (int k = 0; k < kLanes; ++k) {
      y_[k] = job.rows[std::min(k, count_ - 1)];
    }
    std::fill(right_, right_ + Offset(count_), 0u);
    std::fill(left_, left_ + Offset(count_), 0u);
    for (int k = 0; k < count_; ++k) {
      // next[x]: the first candidate column at x or right of it; width when there is none.
      int* next = Next(k);
      int x = width_;
      next[width_] = width_;
      const int begin = candidates.rowBegin[y_[k]];
      for (int c = candidates.rowBegin[y_[k] + 1]; c-- > begin;) {
        const int column = candidates.column[c];
        for (int i = x - 1; i > column; --i) next[i] = x;
        next[column] = column;
        x = column;
      }
      for (int i = x - 1; i >= 0; --i) next[i] = x;
    }
  }

  // Adds the support of one point to the rows of the block; points come in row-major order.
  void Add(const SupportPoint& p) {
    // The rows above the point within reach are the lanes [firstInReach_, firstBelow_).
    while (firstBelow_ < count_ && y_[firstBelow_] < p.y) ++firstBelow_;
    while (firstInReach_ < firstBelow_ && y_[firstInReach_] <= p.y - reach_) ++firstInReach_;
    if (firstBelow_ < count_ && y_[firstBelow_] == p.y) AddInOwnRow(p, firstBelow_);
    if (firstInReach_ == firstBelow_) return;
    // The exact test of every candidate is right for any point and row; it is needed where the
    // wedge picture does not hold.
    if (p.exhaustive || p.y - y_[firstInReach_] >= kMaxRowsForSideRule) {
      for (int k = firstInReach_; k < firstBelow_; ++k) TestEach(p, k, 0, width_ - 1);
      return;
    }
    // Rows at or below the point (and the padding lanes) compute bounds that are never read;
    // they get a row distance of 1 so that no lane meets 0 * infinity.
    alignas(64) double dy[kLanes];
    for (int k = 0; k < kLanes; ++k) dy[k] = std::max(1, p.y - y_[k]);
    const double px = p.x;
    for (int i = 0; i < 3; ++i) {
      if (!p.widened[i].exists) continue;
      WedgeColumns columns;
      Bounds(px, dy, p.widened[i], p.shrunk[i], &columns);
      for (int k = firstInReach_; k < firstBelow_; ++k) {
        AddWedge(p, k, columns, p.shrunk[i].exists);
      }
    }
  }

  // The row sums of the block's candidates, modulo 2^32, into the plain vote's 32-bit sums.
  void Finish(const Candidates& candidates, int32_t* right, int32_t* left) const {
    for (int k = 0; k < count_; ++k) {
      const uint32_t* rightDiff = &right_[Offset(k)];
      const uint32_t* leftDiff = &left_[Offset(k)];
      uint32_t r = 0, l = 0;
      int x = 0;
      for (int c = candidates.rowBegin[y_[k]]; c < candidates.rowBegin[y_[k] + 1]; ++c) {
        for (; x <= candidates.column[c]; ++x) {
          r += rightDiff[x];
          l += leftDiff[x];
        }
        right[c] = static_cast<int32_t>(r);
        left[c] = static_cast<int32_t>(l);
      }
    }
  }

 private:
  size_t Offset(int k) const { return static_cast<size_t>(k) * (width_ + 1); }
  int* Next(int k) { return &next_[Offset(k)]; }
  const int* Next(int k) const { return &next_[Offset(k)]; }

  void Bounds(double px, const double dy[kLanes], const DirectionInterval& outer,
              const DirectionInterval& inner, WedgeColumns* c) const {
    const double w = width_;
    ColumnBounds<Rounding::kFloor>(px, dy, outer.cotLow, 0, w, c->outerLow);
    ColumnBounds<Rounding::kCeil>(px, dy, outer.cotHigh, -1, w - 1, c->outerHigh);
    if (inner.exists) {
      ColumnBounds<Rounding::kCeil>(px, dy, inner.cotLow, 0, w, c->sureLow);
      ColumnBounds<Rounding::kFloor>(px, dy, inner.cotHigh, -1, w - 1, c->sureHigh);
    }
  }

  // Adds `weight` to the sums of the columns first..last of one lane's difference array.
  void AddRange(uint32_t* diff, int first, int last, int weight) const {
    if (first > last) return;
    diff[first] += static_cast<uint32_t>(weight);
    diff[last + 1] -= static_cast<uint32_t>(weight);
  }

  void AddWedge(const SupportPoint& p, int k, const WedgeColumns& columns, bool sure) {
    const int* next = Next(k);
    const int outerLow = columns.outerLow[k];
    const int outerHigh = columns.outerHigh[k];
    int c = next[outerLow];
    if (c > outerHigh) return;  // no candidate inside the widened wedge
    int sureLow = outerLow, sureHigh = outerLow - 1;
    if (sure) {
      sureLow = std::clamp(columns.sureLow[k], outerLow, outerHigh + 1);
      sureHigh = std::clamp(columns.sureHigh[k], sureLow - 1, outerHigh);
    }
    for (; c < sureLow; c = next[c + 1]) Test(p, k, c);
    for (c = next[sureHigh + 1]; c <= outerHigh; c = next[c + 1]) Test(p, k, c);
    // Candidates left of the point's column see it on their right (see kMaxRowsForSideRule).
    const int split = std::clamp(p.x, sureLow, sureHigh + 1);
    AddRange(&right_[Offset(k)], sureLow, split - 1, p.y);
    AddRange(&left_[Offset(k)], split, sureHigh, p.y);
  }

  // In its own row a point lies at direction 0 from the candidates at or left of it, and at
  // direction float(float(pi) * 57.29579f) from those right of it.
  void AddInOwnRow(const SupportPoint& p, int k) {
    if (PointsAlong(p.phi, VoteDirection(1, 0), supportAngle_)) {
      AddRange(&right_[Offset(k)], 0, p.x, p.y);
    }
    if (PointsAlong(p.phi, VoteDirection(-1, 0), supportAngle_)) {
      AddRange(&left_[Offset(k)], p.x + 1, width_ - 1, p.y);
    }
  }

  void TestEach(const SupportPoint& p, int k, int first, int last) {
    const int* next = Next(k);
    for (int c = next[first]; c <= last; c = next[c + 1]) Test(p, k, c);
  }

  // The exact test of one candidate column of lane k.
  void Test(const SupportPoint& p, int k, int column) {
    const float theta = (*directions_)(p.x - column, p.y - y_[k]);
    if (!PointsAlong(p.phi, theta, supportAngle_)) return;
    // Straight below a candidate the direction rounds to 90.00002: such a point counts on the
    // left, as the rounding dictates.
    uint32_t* diff = theta <= kRightSideMaxDirection ? &right_[Offset(k)] : &left_[Offset(k)];
    AddRange(diff, column, column, p.y);
  }

  const int width_;
  const int reach_;
  const float supportAngle_;
  DirectionTable* const directions_;
  const int count_;
  int y_[kLanes] = {};
  int firstBelow_ = 0;
  int firstInReach_ = 0;
  int* const next_;
  uint32_t* const right_;
  uint32_t* const left_;
};

// The job's block, scored: what ScoreBlockBaseline and ScoreBlockAvx2 run.
void ScoreBlockHere(const BlockJob& job) {
  RowBlock block(job);
  for (const SupportPoint* p = job.points; p != job.pointsEnd; ++p) block.Add(*p);
  block.Finish(*job.candidates, job.right, job.left);
}

}  // namespace
}  // namespace trellon::vote_blocks
