// What one batch runs with, as every face fills it in: the folder, the workers, the shard, the
// method and the inspection folder. IsValid is the one check of these values, so the command line,
// the Python module and the Dask batch refuse the same settings with the same reason.
#ifndef TRELLON_EVALUATION_BATCH_SETTINGS_H_
#define TRELLON_EVALUATION_BATCH_SETTINGS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "estimation/estimation_method.h"
#include "estimation/method_options.h"
#include "evaluation/labels.h"
#include "evaluation/picture_list.h"
#include "evaluation/shard.h"
#include "io/picture_decoding.h"

namespace trellon {

// One worker per core.
int DefaultBatchJobs();

struct BatchSettings {
  std::string folder;
  int jobs = DefaultBatchJobs();  // workers, one estimator each; results do not depend on it
  Shard shard;                    // the whole list by default
  EstimationMethod method = kDefaultMethod;
  MethodOptions options;      // the methods' settings; the defaults are the methods as they are
  std::string inspectFolder;  // empty: no inspection output
  PicturePatterns pictures = DefaultPicturePatterns();  // the folder's entries that are pictures
  // The labels to score against, read beforehand (see labels.h); null: the ground-truth file
  // beside each picture, read as it is estimated. Not owned.
  const LabelMap* labels = nullptr;
  // Pictures with more pixels are not estimated (named, and left out as unreadable ones are).
  int64_t maxPixels = kDefaultMaxPixels;
  // Whether the records keep each estimate's stages and their times (PictureRecord::stages), which
  // the records' files then write as columns of their own.
  bool timings = false;
  // Called after each picture, read or not, with the number of pictures done so far; from the
  // worker that finished it, so several calls may run at once.
  std::function<void(size_t done)> onPictureDone;
  // Set (from any thread) to end the batch early: each worker finishes its picture and takes no
  // other; the pictures left are nullopt and onPictureDone is not called for them. Not owned; null
  // for a batch that always runs to the end.
  const std::atomic<bool>* stop = nullptr;

  // False with *why ("jobs must be at least 1") for settings no batch can run with.
  bool IsValid(std::string* why) const;
};

// The batch's pictures of `folder` in list order (sub-folders left out: they are no pictures, and
// the shards agree on the rest), then the shard's share. False when the folder cannot be listed.
bool ListBatchPictures(const std::string& folder, const Shard& shard,
                       std::vector<std::string>* names,
                       const PicturePatterns& patterns = DefaultPicturePatterns());

}  // namespace trellon

#endif  // TRELLON_EVALUATION_BATCH_SETTINGS_H_
