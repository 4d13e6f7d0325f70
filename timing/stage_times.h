// The steps of one estimate and the milliseconds each took (steady clock), as every estimator
// reports them: a list of named stages in the order they ran. The names are the estimators' own
// fixed strings (static storage, never freed), the same for every picture, so that a table of
// timings keeps its columns. Header only, the C++ standard library alone: every estimator's room
// may include it.
#ifndef TRELLON_TIMING_STAGE_TIMES_H_
#define TRELLON_TIMING_STAGE_TIMES_H_

#include <chrono>
#include <vector>

namespace trellon {

struct StageTime {
  const char* name = "";  // snake_case, "edges_vote"; static storage
  double ms = 0;          // milliseconds, steady clock
  // Whether the stage ran beside the caller's stages, as one job with the others so marked (the
  // fused method's texture and surface estimates, on a helper thread when one is free): its time
  // overlaps theirs, so the caller's stages alone sum to (a little less than) the whole estimate.
  bool beside = false;
};

using StageTimes = std::vector<StageTime>;

// Times consecutive steps: each Lap gives the milliseconds since the clock was made or since the
// previous Lap.
class StageClock {
 public:
  StageClock() : last_(Clock::now()) {}
  double Lap() {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_;
};

}  // namespace trellon

#endif  // TRELLON_TIMING_STAGE_TIMES_H_
