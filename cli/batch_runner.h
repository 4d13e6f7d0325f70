// Runs the still-image estimate and scoring on a list of pictures of one folder, on several
// workers at once. Each worker owns its estimator; results come back in list order and do not
// depend on the number of workers (each picture's estimate depends on that picture alone).
#ifndef TRELLON_CLI_BATCH_RUNNER_H_
#define TRELLON_CLI_BATCH_RUNNER_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/picture_record.h"
#include "evaluation/estimation_method.h"

namespace trellon::cli {

struct BatchSettings {
  std::string folder;
  int jobs = 1;
  std::string inspectFolder;  // empty: no inspection output
  EstimationMethod method = kDefaultMethod;
  // Called after each picture, read or not, with the number of pictures done so far; from the
  // worker that finished it, so several calls may run at once.
  std::function<void(size_t done)> onPictureDone;
};

// One entry per name: the record, or nullopt when the picture could not be read (named on the
// error stream as soon as it is met). Shows the progress line on a terminal.
std::vector<std::optional<PictureRecord>> RunBatchPictures(const std::vector<std::string>& names,
                                                           const BatchSettings& settings,
                                                           Console& console);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_BATCH_RUNNER_H_
