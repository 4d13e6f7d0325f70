/*
 * Formats one estimate twice from the same facts: a short line for display and full sentences for
 * its tooltip. Both functions deal with a missing estimate first and return, then append the
 * point, the distance when there is one and, for the fused method, whose point was taken. They
 * keep no state between calls and take the share of the diagonal from one helper, so both texts
 * give the same score.
 */
#include "app/estimate_line.h"

#include <cstdio>

#include "evaluation/normalised_error.h"

namespace trellon {

namespace {

// The parameters are doubles, so integer and float arguments are converted before they meet a `%f`
// format. A format with one conversion leaves `b` unread. Text beyond 95 characters is cut off.
std::string Printed(const char* format, double a, double b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Dereferences the optional distance, so a caller must test it first.
float ShareOfDiagonal(const EstimateLineFacts& facts) {
  return NormalisedError(*facts.distance, facts.width, facts.height);
}

// " Stages in ms: edges_preprocess 1.05, ..., texture_vote 1.43*; * beside the edge method, on a
// helper thread."
std::string StageSentence(const StageTimes& stages) {
  if (stages.empty()) return "";
  std::string sentence = " Stages in ms:";
  bool beside = false;
  for (size_t i = 0; i < stages.size(); ++i) {
    sentence += std::string(i == 0 ? " " : ", ") + stages[i].name + Printed(" %.2f", stages[i].ms) +
                (stages[i].beside ? "*" : "");
    beside = beside || stages[i].beside;
  }
  return sentence + (beside ? "; * beside the edge method, on a helper thread." : ".");
}

}  // namespace

std::string EstimateLine(const EstimateLineFacts& facts) {
  if (!facts.estimate.found) return "no estimate";
  std::string line = Printed("%.0f,%.0f", facts.estimate.point.x, facts.estimate.point.y);
  if (facts.distance) {
    // Three significant digits at most, so that the line keeps its length.
    const double percent = 100.0 * ShareOfDiagonal(facts);
    // The limits sit where rounding would add a digit: 99.94 prints as 99.9px, while 99.95 would
    // become 100.0px. In the same way 9.995 would become 10.00%.
    line += Printed(*facts.distance < 99.95f ? " %.1fpx" : " %.0fpx", *facts.distance);
    line += Printed(percent < 9.995 ? " %.2f%%" : " %.1f%%", percent);
  }
  if (facts.method == EstimationMethod::kFused && facts.source != FusedSource::kNone) {
    line += std::string(" \u2192 ") + FusedSourceName(facts.source);  // an arrow: fused took it
  }
  return line;
}

std::string EstimateLineTooltip(const EstimateLineFacts& facts) {
  if (!facts.estimate.found)
    return std::string("The ") + MethodName(facts.method) +
           " method found no vanishing point in the latest picture." +
           StageSentence(facts.estimate.stages);
  std::string tip = Printed("The latest estimate: x %.0f, y %.0f", facts.estimate.point.x,
                            facts.estimate.point.y);
  if (facts.distance) {
    tip += Printed("; %.2f pixels from the ground truth, %.4f of the picture's diagonal",
                   *facts.distance, ShareOfDiagonal(facts));
  } else {
    tip += "; no ground truth to score against";
  }
  tip += std::string(". Method: ") + MethodName(facts.method);
  // A mean is no single method's point, so this source gets its own wording.
  if (facts.method == EstimationMethod::kFused && facts.source == FusedSource::kBoth) {
    tip += ", which took the mean of the agreeing edges and texture points";
  } else if (facts.method == EstimationMethod::kFused && facts.source != FusedSource::kNone) {
    tip += std::string(", which took the ") + FusedSourceName(facts.source) + " point";
  }
  return tip + "." + StageSentence(facts.estimate.stages);
}

}  // namespace trellon
