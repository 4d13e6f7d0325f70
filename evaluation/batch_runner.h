// Runs the still-image estimate and scoring on a list of pictures of one folder, on several
// workers at once. Each worker owns its estimator; results come back in list order and do not
// depend on the number of workers (each picture's estimate depends on that picture alone).
#ifndef TRELLON_EVALUATION_BATCH_RUNNER_H_
#define TRELLON_EVALUATION_BATCH_RUNNER_H_

#include <optional>
#include <string>
#include <vector>

#include "estimation/still_run.h"
#include "evaluation/batch_settings.h"
#include "evaluation/console.h"
#include "evaluation/picture_record.h"

namespace trellon {

// The record of one still run of the picture listed as `name` in `folder`: its estimate, its size
// and time, and its ground truth and distance when the picture has one: its label in `labels`, or
// with `labels` null the ground-truth file beside it.
PictureRecord RecordOfStillRun(const std::string& folder, const std::string& name,
                               const StillRunResult& run, EstimationMethod method,
                               const LabelMap* labels = nullptr);

// Sets the record's ground truth to `label` and its distance from the estimate.
void ScoreRecord(const LabelPoint& label, PictureRecord* record);

// "cannot read picture PATH: REASON", or "cannot estimate picture PATH: REASON" when memory ran
// out: the line that names a picture the still run made no estimate of (PATH as PrintableName
// shows it).
std::string PictureFailureLine(const std::string& path, const PictureProblem& problem);

// One entry per name (of settings.folder; settings.shard is the caller's to apply, see
// ListBatchPictures): the record, or nullopt when the picture could not be read, was too large or
// ran out of memory (warned of on the console as soon as it is met, PictureFailureLine); the
// others run on. Shows the progress line on a terminal.
std::vector<std::optional<PictureRecord>> RunBatchPictures(const std::vector<std::string>& names,
                                                           const BatchSettings& settings,
                                                           Console& console);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_BATCH_RUNNER_H_
