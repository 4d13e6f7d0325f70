// The figures that compare one method's run over a folder with another's: the normalised-error
// summary of its scored pictures and the median time of an estimate. The compare table on
// standard output and the compare page show the same figures.
#ifndef TRELLON_EVALUATION_RUN_FIGURES_H_
#define TRELLON_EVALUATION_RUN_FIGURES_H_

#include <vector>

#include "evaluation/normalised_error.h"
#include "evaluation/picture_record.h"

namespace trellon {

struct RunFigures {
  NormalisedErrorSummary errors;  // over the scored records
  double medianMs = 0;            // over every record; 0 for none
};

RunFigures FiguresOf(const std::vector<PictureRecord>& records);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_RUN_FIGURES_H_
