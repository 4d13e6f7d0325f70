// The score of an estimate against the ground truth of its picture: the ground-truth file beside
// the picture (NAME.txt) and the distance to it, as the dialog records it and the batch reports it.
#ifndef TRELLON_EVALUATION_GROUND_TRUTH_SCORE_H_
#define TRELLON_EVALUATION_GROUND_TRUTH_SCORE_H_

#include <optional>
#include <string>

#include "pipeline/vanishing_point.h"

namespace trellon {

struct GroundTruthScore {
  int x = 0;  // the ground truth
  int y = 0;
  float distance = 0;  // from the ground truth to the estimate, pixels
};

// The ground truth of the picture listed as `name` in `folder` ("" for the working directory)
// and the estimate's distance from it; nothing when the picture has no ground truth.
std::optional<GroundTruthScore> ScoreAgainstGroundTruth(const std::string& folder,
                                                        const std::string& name,
                                                        const VanishingPoint& estimate);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_GROUND_TRUTH_SCORE_H_
