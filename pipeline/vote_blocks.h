// What the vote's row blocks work on, and the block scoring itself, compiled twice: for every
// x86-64 processor (the baseline) and for processors with AVX2. Both forms do the same
// operations in the same order, so they give the same sums; VoteStage runs the one that
// VectorPath chooses.
//
// Conventions as in vote_stage.cc: columns x from the left, rows y from the top; a support point
// counts for candidates in the rows above it, within `reach` rows.
#ifndef TRELLON_PIPELINE_VOTE_BLOCKS_H_
#define TRELLON_PIPELINE_VOTE_BLOCKS_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "pipeline/angles.h"
#include "pipeline/direction_table.h"
#include "pipeline/vector_path.h"
#include "pipeline/vote_stage.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace trellon::vote_blocks {

// Candidate rows scored together, one vector lane each.
inline constexpr int kLanes = 16;

// A direction interval [low, high] in degrees within 0..180, kept as the cotangents of its ends:
// in the row dy above the point (px, py) it spans the columns px - dy * cot(low) ..
// px - dy * cot(high).
struct DirectionInterval {
  bool exists = false;
  double cotLow = 0;
  double cotHigh = 0;
};

// A support point's position and orientation, and once Prepare ran, its wedges.
struct SupportPoint {
  SupportPoint(int px, int py, float orientation) : x(px), y(py), phi(orientation) {}

  // The wedges of the directions within `supportAngle` degrees of the orientation. They take a
  // few cosines and sines: points are collected first and prepared after, in chunks that several
  // threads may share.
  void Prepare(float supportAngle);

  int x, y;
  float phi;
  bool exhaustive = true;
  DirectionInterval shrunk[3];
  DirectionInterval widened[3];
};

// The candidates of one vote: per row their columns, ascending.
struct Candidates {
  // The pixels of `density` crossed by at least `least` lines.
  void Find(const cv::Mat& density, float least);

  std::vector<int> column;
  std::vector<int> rowBegin;  // candidates of row y: [rowBegin[y], rowBegin[y + 1])
  std::vector<int> busyRows;  // rows holding at least one candidate, ascending
};

// One thread's working memory for a block of kLanes rows of a picture `width` wide: per lane the
// next candidate at or right of each column, and the difference arrays of both sides' sums.
struct BlockMemory {
  void Fit(int width) {
    const size_t size = static_cast<size_t>(kLanes) * (width + 1);
    next.resize(size);
    right.resize(size);
    left.resize(size);
  }

  std::vector<int> next;
  std::vector<uint32_t> right, left;
};

// One block of candidate rows to score against the support points that can reach it.
struct BlockJob {
  const int* rows;  // the block's candidate rows, ascending, 1 to kLanes of them
  int count;
  const Candidates* candidates;
  const SupportPoint* points;  // row-major, the rows within reach of the block only
  const SupportPoint* pointsEnd;
  int width;
  int reach;
  float supportAngle;          // the points' wedges were prepared with it
  DirectionTable* directions;  // the thread's own
  BlockMemory* memory;         // the thread's own, fitted to `width`
  int32_t* right;              // the vote's sums, one per candidate; the block writes its own
  int32_t* left;
};

// Adds the support of the job's points to its rows' candidates, into job.right and job.left.
void ScoreBlockBaseline(const BlockJob& job);
#if defined(__x86_64__)
// The same compiled for AVX2; only for a processor that has it (ProcessorRuns(kAvx2)).
void ScoreBlockAvx2(const BlockJob& job);
#endif

// The form of `path` (which the processor must run).
inline void ScoreBlock(VectorPath path, const BlockJob& job) {
#if defined(__x86_64__)
  if (path == VectorPath::kAvx2) return ScoreBlockAvx2(job);
#endif
  (void)path;
  ScoreBlockBaseline(job);
}

}  // namespace trellon::vote_blocks

#endif  // TRELLON_PIPELINE_VOTE_BLOCKS_H_
