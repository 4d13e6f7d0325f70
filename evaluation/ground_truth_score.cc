/*
 * Joins the ground-truth lookup to the distance measure, giving the point and its distance
 * together or nothing.
 */
#include "evaluation/ground_truth_score.h"

#include "evaluation/ground_truth.h"
#include "evaluation/point_distance.h"

namespace trellon {

std::optional<GroundTruthScore> ScoreAgainstGroundTruth(const std::string& folder,
                                                        const std::string& name,
                                                        const VanishingPoint& estimate) {
  GroundTruthScore score;
  // The point is filled in only on success, so the zero defaults never enter the distance.
  if (ReadGroundTruthIn(folder, name, &score.x, &score.y) == 0) return std::nullopt;
  score.distance = PointDistance(score.x, score.y, estimate.x, estimate.y);
  return score;
}

}  // namespace trellon
