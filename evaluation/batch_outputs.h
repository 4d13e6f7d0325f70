// Every file a batch's records are written to, in one call the faces share (the batch, the score
// of foreign predictions, the report's merge and Python's write_report): the records as CSV and
// JSON, the distance report and its curves, and the HTML page.
#ifndef TRELLON_EVALUATION_BATCH_OUTPUTS_H_
#define TRELLON_EVALUATION_BATCH_OUTPUTS_H_

#include <string>
#include <vector>

#include "evaluation/batch_summary.h"
#include "evaluation/console.h"
#include "evaluation/html_report.h"
#include "evaluation/picture_record.h"

namespace trellon {

// An empty path writes nothing of its kind; the report and the curve are always written.
struct BatchOutputs {
  std::string csv;
  std::string json;
  SummaryFiles summary;
  std::string html;
  BatchPageSettings page;  // the page's, when `html` is set
  // Warn when the page's picture folder holds none of the records' pictures (a page of grey
  // boxes); the batch's own page reads the folder it estimated, so it need not look.
  bool warnMissingPictures = true;
};

// Writes them in this order: CSV, JSON, report, curves, page. Names each file written on the
// error stream ("csv: PATH") and each that could not be, with its cause; false when any could not.
bool WriteBatchOutputs(const std::vector<PictureRecord>& records, const BatchOutputs& outputs,
                       Console& console);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_BATCH_OUTPUTS_H_
