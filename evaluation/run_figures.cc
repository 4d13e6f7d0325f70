/*
 * Reduces a run's records to their error summary and median time; the times come from every
 * record, scored or not.
 */
#include "evaluation/run_figures.h"

#include "evaluation/batch_summary.h"

namespace trellon {

RunFigures FiguresOf(const std::vector<PictureRecord>& records) {
  RunFigures figures;
  figures.errors = SummariseNormalisedErrors(NormalisedErrors(records));
  std::vector<double> ms;
  ms.reserve(records.size());
  for (const PictureRecord& r : records) ms.push_back(r.ms);
  figures.medianMs = Median(std::move(ms));
  return figures;
}

}  // namespace trellon
