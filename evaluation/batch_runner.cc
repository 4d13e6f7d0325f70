/*
 * Estimates a list of pictures on several threads that draw indices from one shared counter, each
 * with its own StillRunner. A successful run becomes a record, scored when a label is known, and
 * goes into the slot of its name, so list order holds whoever finishes first. A failed picture
 * leaves its slot empty and is warned of. The calling thread is itself a worker, and the others
 * are joined before the results are returned.
 */
#include "evaluation/batch_runner.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <thread>

#include "estimation/still_run.h"
#include "evaluation/console_inspection.h"
#include "evaluation/point_distance.h"
#include "evaluation/progress.h"
#include "io/heap_settings.h"
#include "io/printable_name.h"

namespace trellon {

void ScoreRecord(const LabelPoint& label, PictureRecord* record) {
  record->hasGroundTruth = true;
  record->groundTruthX = label.x;
  record->groundTruthY = label.y;
  // The record's point must be set before this call. `found` is not consulted, so an estimate
  // marked as not found gets a distance too.
  record->distance = LabelDistance(label.x, label.y, record->point.x, record->point.y);
}

PictureRecord RecordOfStillRun(const std::string& folder, const std::string& name,
                               const StillRunResult& run, EstimationMethod method,
                               const LabelMap* labels) {
  PictureRecord record;
  record.method = MethodName(method);
  record.source = run.source;
  record.name = name;
  record.width = run.width;
  record.height = run.height;
  record.point = run.estimate.point;
  record.score = run.estimate.score;
  record.found = run.estimate.found;
  record.ms = run.Milliseconds();
  record.folder = folder;
  if (labels != nullptr) {
    const auto label = labels->find(name);
    if (label != labels->end()) ScoreRecord(label->second, &record);
    // A given label map is final: a name it lacks stays unscored, and the folder is not searched.
    return record;
  }
  std::vector<std::string> notes;  // the caller that wants them reads the labels beforehand
  const LabelMap own = ReadPictureGroundTruth(folder, {name}, &notes);
  if (!own.empty()) ScoreRecord(own.begin()->second, &record);
  return record;
}

std::string PictureFailureLine(const std::string& path, const PictureProblem& problem) {
  const char* what = problem.kind == PictureProblem::kOutOfMemory ? "cannot estimate picture "
                                                                  : "cannot read picture ";
  return what + PrintableName(path) + ": " + problem.reason;
}

namespace {

// Keeps OpenCV's own thread pool to one thread while a batch runs, with any number of workers, as
// the programs keep it always (io/opencv_threads.h): the workers fill the cores. Restores the
// setting afterwards, for the Python module, whose importer owns it.
class OpenCvThreadsScope {
 public:
  OpenCvThreadsScope() : previous_(cv::getNumThreads()) { cv::setNumThreads(1); }
  ~OpenCvThreadsScope() { cv::setNumThreads(previous_); }

 private:
  int previous_;
};

}  // namespace

std::vector<std::optional<PictureRecord>> RunBatchPictures(const std::vector<std::string>& names,
                                                           const BatchSettings& settings,
                                                           Console& console) {
  // Sized up front and never resized, so workers can fill different slots without a lock.
  std::vector<std::optional<PictureRecord>> results(names.size());
  Progress progress(console, static_cast<int>(names.size()));
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  const BitmapWriter::FailureReport bitmapFailures =
      ReportBitmapFailures(console, settings.inspectFolder);

  auto work = [&] {
    std::unique_ptr<PerPictureInspection> perPicture;
    // Declared before the runner, as `perPicture` is, so that whichever inspection the runner
    // points to outlives it.
    Inspection none;
    Inspection* inspection = &none;
    if (!settings.inspectFolder.empty()) {
      perPicture =
          std::make_unique<PerPictureInspection>(settings.inspectFolder, console, bitmapFailures);
      inspection = perPicture.get();
    }
    StillRunner runner(inspection, settings.method, settings.options);
    runner.SetMaxPixels(settings.maxPixels);
    // Every record's `ms` is then a worker's steady estimate, not the first one's fresh buffers.
    runner.WarmUpOnFirstPicture();
    // The atomic increment hands out each index once. With 3 names and 2 workers, 0, 1 and 2 are
    // estimated, then the workers draw 3 and 4 and leave.
    for (size_t i = next++; i < names.size(); i = next++) {
      // A stop lets pictures under way finish; the one just drawn stays nullopt without a warning.
      if (settings.stop != nullptr && settings.stop->load()) break;
      const std::string path = (std::filesystem::path(settings.folder) / names[i]).string();
      if (perPicture != nullptr) perPicture->SetPicture(names[i]);
      StillRunResult estimate;
      if (runner.Run(path, &estimate)) {
        results[i] =
            RecordOfStillRun(settings.folder, names[i], estimate, settings.method, settings.labels);
        if (settings.timings) results[i]->stages = estimate.summary.stages;
      } else {
        console.Warn(PictureFailureLine(path, estimate.problem));
      }
      progress.Step();
      // Taking the count from the increment gives each callback its own number. Callbacks run on
      // the worker threads, so they may overlap and arrive out of order.
      const size_t doneNow = ++done;
      if (settings.onPictureDone) settings.onPictureDone(doneNow);
    }
  };

  // 8 jobs for 3 pictures make 3 workers; an empty list or 0 jobs still makes 1.
  const int workers = std::max(1, std::min<int>(settings.jobs, static_cast<int>(names.size())));
  {
    // Declared before the threads and destroyed after the joins, so the setting covers every
    // worker's whole run.
    const OpenCvThreadsScope scope;
    // The heap is given back after work() returns, when the worker's runner and its buffers are
    // already gone.
    const auto workThenGiveBack = [&] {
      work();
      GiveFreeHeapBack();
    };
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w) threads.emplace_back(workThenGiveBack);
    workThenGiveBack();
    for (std::thread& t : threads) t.join();
  }
  progress.Finish();
  return results;
}

}  // namespace trellon
