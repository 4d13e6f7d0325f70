#include "pipeline/vote_stage.h"

#include "pipeline/line_evidence_stage.h"

namespace trellon {

void VoteStage::Reset() {
  votedPoint = VanishingPoint{-1, -1};
  votedScore = 0;
}

// Placeholder until the vote is built: no candidate scores.
int VoteStage::Vote(const LineEvidenceStage&) {
  votedPoint = VanishingPoint{0, 0};
  votedScore = 0;
  return 1;
}

}  // namespace trellon
