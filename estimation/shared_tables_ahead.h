// What every estimator of a method shares in the process and builds once, the others waiting for
// it: the texture estimator's kernels (about 6 ms) and vote stamps (about 11 ms), and OpenCV's
// tables for the conversion to Lab that the surface estimator makes (about 70 ms). A batch starts
// building them on threads of their own, side by side, before it lists its folder and reads its
// ground truth; its workers' estimators then wait only for what is left of them.
#ifndef TRELLON_ESTIMATION_SHARED_TABLES_AHEAD_H_
#define TRELLON_ESTIMATION_SHARED_TABLES_AHEAD_H_

#include <thread>
#include <vector>

#include "estimation/estimation_method.h"

namespace trellon {

class SharedTablesAhead {
 public:
  // Starts building the tables of `method`'s estimators (none for the edge method).
  explicit SharedTablesAhead(EstimationMethod method);
  // Waits until they are built.
  ~SharedTablesAhead();
  SharedTablesAhead(const SharedTablesAhead&) = delete;
  SharedTablesAhead& operator=(const SharedTablesAhead&) = delete;

 private:
  std::vector<std::thread> builders_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_SHARED_TABLES_AHEAD_H_
