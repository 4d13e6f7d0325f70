/*
 * Carries calls from the Python bindings into the C++ libraries and turns their outcomes into
 * plain structs, strings and exceptions. An EstimatorCore keeps one estimator and its inspection
 * output between calls: Run and RunFile leave in it the picture size that LastEvidence needs to
 * read the estimator's buffers, and console lines gather there until TakeMessages. Calls that
 * enter the detector first install two scope guards, so that a detector error or a stop request
 * leaves as an exception. EstimateMany spreads inputs over several cores, one thread to each,
 * while batches and reports run against consoles made of string streams whose error text comes
 * back as messages.
 */
#include "python/bridge.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "estimation/estimate_marks.h"
#include "estimation/estimation_method.h"
#include "estimation/still_run.h"
#include "evaluation/accuracy_curve.h"
#include "evaluation/batch_outputs.h"
#include "evaluation/batch_runner.h"
#include "evaluation/batch_settings.h"
#include "evaluation/batch_summary.h"
#include "evaluation/console.h"
#include "evaluation/console_inspection.h"
#include "evaluation/ground_truth.h"
#include "evaluation/ground_truth_score.h"
#include "evaluation/normalised_error.h"
#include "evaluation/picture_list.h"
#include "evaluation/picture_record.h"
#include "evaluation/point_distance.h"
#include "evaluation/progress.h"
#include "io/decoder_messages.h"
#include "io/heap_settings.h"
#include "io/output_folder_lock.h"
#include "io/picture_decoding.h"
#include "io/printable_name.h"
#include "lsd/containers.h"
#include "lsd/detector.h"
#include "pipeline/detector_errors.h"
#include "pipeline/line_evidence_stage.h"
#include "texture/texture_vote.h"

namespace trellon::python {

namespace {

// The texture method works on a picture shrunk to its working size; a smaller one would have its
// texture made up by the enlargement, so it gets no estimate, and the caller is told why.
std::string Unusable(EstimationMethod method, cv::Size size) {
  // Only the pure texture method is refused a small picture; any other method gets an empty reason
  // here, whatever the size.
  if (method != EstimationMethod::kTexture) return "";
  // Both sides must reach the working size: a picture wide enough but one row too low still gets
  // the reason.
  if (size.width >= kTextureWorkingWidth && size.height >= kTextureWorkingHeight) return "";
  return "the texture method needs a picture of at least " + std::to_string(kTextureWorkingWidth) +
         " x " + std::to_string(kTextureWorkingHeight) + " pixels, and this one is " +
         std::to_string(size.width) + " x " + std::to_string(size.height) +
         ": no estimate (found=False); enlarge it, or use method='edges'";
}

// The distance is recomputed from the points, as `trellon-cli report` does with a CSV.
Record WithDistance(Record record) {
  // The record comes by value, so the caller's own keeps its old distance. Without ground truth
  // there is nothing to measure against and the distance stays as it was.
  if (record.hasGroundTruth) {
    record.distance =
        LabelDistance(record.groundTruthX, record.groundTruthY, record.point.x, record.point.y);
  }
  return record;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // A final line end adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
  // Blank lines in the middle are kept.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The still run's problem with a picture as the exception the module raises.
UnreadablePicture Unreadable(const std::string& path, const PictureProblem& problem) {
  // Too large and out of memory come from the run itself. For any other problem the file system is
  // asked again, after the failure, whether the path is missing, a folder or something else.
  const UnreadablePicture::Kind kind =
      problem.kind == PictureProblem::kTooLarge      ? UnreadablePicture::kTooLarge
      : problem.kind == PictureProblem::kOutOfMemory ? UnreadablePicture::kOutOfMemory
                                                     : UnreadablePicture::KindOf(path);
  const char* what = problem.kind == PictureProblem::kOutOfMemory ? "cannot estimate picture "
                                                                  : "cannot read picture ";
  return UnreadablePicture(kind, what + PrintableName(path) + ": " + problem.reason);
}

// The calling thread's stop request while the detector runs, asked at most every
// kStopPollMilliseconds: the detector polls far more often than that.
class DetectorStopCheck {
 public:
  // Saves the request and the check that were in force, so guards can nest. Only the address of
  // the request is kept, so it must outlive the guard; a default argument does, since it lives
  // until the call that made it has ended.
  explicit DetectorStopCheck(const StopRequested& stopRequested)
      : previousRequest_(current), previousCheck_(set_stop_check(&Poll)) {
    current = &stopRequested;
    // Counting starts now, so the first question comes no sooner than 20 ms into the call, and a
    // short estimate never asks at all.
    lastAsked = std::chrono::steady_clock::now();
  }
  // Runs on normal return and when an exception passes through, so no later detector call on this
  // thread polls a request that is gone.
  ~DetectorStopCheck() {
    set_stop_check(previousCheck_);
    current = previousRequest_;
  }
  DetectorStopCheck(const DetectorStopCheck&) = delete;
  DetectorStopCheck& operator=(const DetectorStopCheck&) = delete;

 private:
  // The exception leaves the detector as its fatal-error handler's does.
  static bool Poll() {
    const auto now = std::chrono::steady_clock::now();
    // An empty request is never called. With one set at 0 ms, polls at 5 and 12 ms return at once,
    // a poll at 21 ms asks, and the next question waits until 41 ms.
    if (current == nullptr || !*current ||
        now - lastAsked < std::chrono::milliseconds(kStopPollMilliseconds)) {
      return false;
    }
    lastAsked = now;
    // Stopping is done by the throw alone; the return value is false in every case.
    if ((*current)()) throw Interrupted();
    return false;
  }

  // One per thread, so a worker never asks the request of a call running on another thread.
  static thread_local const StopRequested* current;
  static thread_local std::chrono::steady_clock::time_point lastAsked;
  const StopRequested* previousRequest_;
  stop_check previousCheck_;
};

thread_local const StopRequested* DetectorStopCheck::current = nullptr;
thread_local std::chrono::steady_clock::time_point DetectorStopCheck::lastAsked;

}  // namespace

// Leaves `unusable` empty, because a MethodRun is not asked for its picture's size here; Run and
// RunFile fill it in afterwards.
Estimate EstimateOfRun(const MethodRun& run) {
  Estimate estimate;
  estimate.x = run.estimate.point.x;
  estimate.y = run.estimate.point.y;
  estimate.score = run.estimate.score;
  estimate.found = run.estimate.found;
  estimate.ms = run.Milliseconds();
  estimate.method = MethodName(run.summary.method);
  estimate.source = run.source;
  estimate.stages = run.summary.stages;
  return estimate;
}

// The order of the members matters: the console writes into `messages`, the inspection may use the
// console, and the runner holds a bare pointer to the inspection. Each is built after what it uses
// and destroyed before it. `methodName` must be one of Methods(), since the parsed value is
// dereferenced unchecked.
struct EstimatorCore::State {
  State(const std::string& methodName, const std::string& folder, int64_t maxPixels,
        const MethodOptions& options)
      : console(std::cout, messages),
        inspection(folder.empty() ? std::make_unique<Inspection>()
                                  : std::make_unique<ConsoleFolderInspection>(folder, console)),
        method(*ParseMethodName(methodName)),
        runner(inspection.get(), method, options) {
    runner.SetMaxPixels(maxPixels);
  }
  bool inspecting() const { return inspection->Enabled(); }

  // The console lines wait here for the caller's own error stream (in Python, sys.stderr, which a
  // notebook shows; the process's standard error is the server's terminal).
  std::ostringstream messages;
  Console console;
  std::unique_ptr<Inspection> inspection;
  EstimationMethod method;
  StillRunner runner;
  cv::Size lastPicture;  // empty: no evidence to give
};

const std::vector<std::string>& Methods() {
  // Built once, on first use, and kept for the life of the process, so the returned reference
  // stays valid.
  static const std::vector<std::string> names = MethodNames();
  return names;
}

bool IsMethod(const std::string& name) {
  for (const std::string& known : Methods()) {
    // The match is exact, upper and lower case included.
    if (name == known) return true;
  }
  return false;
}

EstimatorCore::EstimatorCore(const std::string& method, const std::string& inspectFolder,
                             int threads, int64_t maxPixels, const MethodOptions& options)
    : state_(std::make_unique<State>(method, inspectFolder, maxPixels, options)) {
  state_->runner.estimator().SetThreads(threads);
}

// Defined here because State is incomplete in the header, and unique_ptr needs the whole type to
// delete it.
EstimatorCore::~EstimatorCore() = default;

Estimate EstimatorCore::Run(const cv::Mat& bgr, const StopRequested& stopRequested) {
  ThrowingDetectorErrors throwing;
  DetectorStopCheck stopCheck(stopRequested);
  // Cleared before anything can throw, so that after a refused or interrupted picture LastEvidence
  // reports nothing instead of pairing an old size with new buffers.
  state_->lastPicture = cv::Size();
  StillRunner& runner = state_->runner;
  if (MorePixelsThan(bgr.cols, bgr.rows, runner.maxPixels())) {
    throw UnreadablePicture(
        UnreadablePicture::kTooLarge,
        "cannot estimate the picture: " + TooLargeReason(bgr.cols, bgr.rows, runner.maxPixels()));
  }
  StillRunResult run;
  // Process only reads its picture, so the caller's pixels are used in place; inspecting, the
  // picture goes through the still run: marked on a working copy and saved.
  const bool done = state_->inspecting() ? runner.RunImage(bgr, &run) : runner.Estimate(bgr, &run);
  // Size was ruled out above, so a failure that remains is reported as out of memory, with the
  // run's own reason.
  if (!done) {
    throw UnreadablePicture(UnreadablePicture::kOutOfMemory,
                            "cannot estimate the picture: " + run.problem.reason);
  }
  state_->lastPicture = bgr.size();
  // Waits for the bitmaps, so they are on disk, and any failure to write one is in `messages`,
  // before the caller looks.
  state_->inspection->Flush();
  Estimate estimate = EstimateOfRun(run);
  estimate.unusable = Unusable(state_->method, bgr.size());
  return estimate;
}

Estimate EstimatorCore::RunFile(const std::string& path, const StopRequested& stopRequested) {
  ThrowingDetectorErrors throwing;
  DetectorStopCheck stopCheck(stopRequested);
  StillRunResult run;
  state_->lastPicture = cv::Size();
  // Leaves with the picture size still cleared, so a file that fails has no evidence to show.
  if (!state_->runner.Run(path, &run)) throw Unreadable(path, run.problem);
  // The bitmaps are the caller's to read once the call returns.
  state_->inspection->Flush();
  // The size comes from the run, as only the decoded file tells it; both the evidence and the
  // check for the texture method use it.
  state_->lastPicture = cv::Size(run.width, run.height);
  Estimate estimate = EstimateOfRun(run);
  estimate.unusable = Unusable(state_->method, state_->lastPicture);
  return estimate;
}

// Unlike RunFile, an unreadable picture is an ordinary result here: nullopt with the bare reason,
// so a batch can go on to the next name. Detector errors still become exceptions, but no stop
// request is taken.
std::optional<Record> EstimatorCore::RunInFolder(const std::string& folder, const std::string& name,
                                                 std::string* reason, const LabelMap* labels,
                                                 bool timings) {
  ThrowingDetectorErrors throwing;
  const std::string path = (std::filesystem::path(folder) / name).string();
  StillRunResult run;
  if (!state_->runner.Run(path, &run)) {
    *reason = run.problem.reason;
    return std::nullopt;
  }
  state_->inspection->Flush();
  Record record = RecordOfStillRun(folder, name, run, state_->method, labels);
  if (timings) record.stages = run.summary.stages;
  return record;
}

std::string EstimatorCore::TakeMessages() {
  // Every call that writes bitmaps has flushed them: the writer thread, which reports failures,
  // is idle.
  std::string text = state_->messages.str();
  // Emptied once read, so each line is handed out a single time.
  state_->messages.str("");
  return text;
}

void EstimatorCore::Forget() { state_->lastPicture = cv::Size(); }

// Reads the estimator's live buffers, so it describes the latest run only, and must not overlap
// with another run on the same core. What it returns is its own copy and survives later runs.
Evidence EstimatorCore::LastEvidence() const {
  Evidence evidence;
  const cv::Size size = state_->lastPicture;
  // An empty size stands for no run yet, a failed run or a call to Forget.
  if (size.empty()) return evidence;
  evidence.any = true;
  MethodEstimator& method = state_->runner.methodEstimator();
  const MethodTraits traits = MethodTraitsOf(state_->method);
  evidence.edges = traits.lineEvidence;
  // The traits say what the method can give; the pointer says whether a texture estimator exists
  // to give it.
  evidence.texture = traits.textureEvidence && method.texture() != nullptr;
  if (evidence.edges) {
    // The edge vote's frame lies one pixel right of and below the picture's grid.
    const LineEvidenceStage& stage = *method.edges().lineEvidenceStage;
    // With no image of long lines, the pixel list stays empty.
    if (!stage.longLineImage.image().empty()) {
      cv::findNonZero(stage.longLineImage.image(), evidence.longLinePixels);
    }
    // Pixel (1, 1) of the vote's frame is (0, 0) in the picture; the line ends below get the same
    // shift, so both lie on one grid.
    for (cv::Point& pixel : evidence.longLinePixels) pixel -= cv::Point(1, 1);
    for (const LineRecord& line : stage.lines) {
      // Lines marked invalid are left out, so there may be fewer here than the stage holds.
      if (line.valid != 0) {
        evidence.lines.push_back({line.x0 - 1, line.y0 - 1, line.x1 - 1, line.y1 - 1});
      }
    }
  }
  if (evidence.texture) {
    const cv::Mat& scores = method.texture()->scoreMap();
    // A deep copy: a plain Mat assignment would share memory with the estimator.
    scores.copyTo(evidence.textureScores);
    // One x for each column, taken at row 0, and below one y for each row, taken at column 0.
    // Together they place candidate (c, r) at (gridX[c], gridY[r]).
    for (int c = 0; c < scores.cols; c++) {
      evidence.gridX.push_back(TextureEstimator::PicturePoint(TextureCandidate(c, 0), size).x);
    }
    for (int r = 0; r < scores.rows; r++) {
      evidence.gridY.push_back(TextureEstimator::PicturePoint(TextureCandidate(0, r), size).y);
    }
  }
  return evidence;
}

std::vector<ManyResult> EstimateMany(const std::vector<EstimatorCore*>& cores,
                                     const std::vector<ManyInput>& inputs,
                                     const std::function<void(size_t)>& onDone,
                                     const std::atomic<bool>* stop) {
  // Sized before any thread starts and never resized, so workers can write to their own elements
  // without a lock.
  std::vector<ManyResult> results(inputs.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  auto work = [&](EstimatorCore* core) {
    // The atomic increment gives each index to one worker only. With two workers and three inputs,
    // whoever finishes first takes index 2, and both then draw an index past the end and leave.
    for (size_t i = next++; i < inputs.size(); i = next++) {
      // Asked between inputs only: an estimate under way is finished, and the index just drawn is
      // left without a result.
      if (stop != nullptr && stop->load()) break;
      ManyResult& result = results[i];
      try {
        result.estimate =
            inputs[i].path.empty() ? core->Run(inputs[i].bgr) : core->RunFile(inputs[i].path);
      } catch (const UnreadablePicture& e) {
        // Must stay ahead of the std::exception handler, which would also catch this type and lose
        // its kind.
        result.unreadable = e;
      } catch (const std::exception& e) {
        result.error = e.what();
      }
      // The count is taken from the increment itself, so no two calls get the same number. Calls
      // come from several threads at once and may arrive out of order, so `onDone` has to cope
      // with both; it runs outside the try block and must not throw.
      const size_t doneNow = ++done;
      if (onDone) onDone(doneNow);
    }
  };
  // Eight cores and three inputs make three workers: two threads and the caller. No inputs still
  // make one, which uses cores[0], so `cores` must never be empty.
  const size_t workers = std::max<size_t>(1, std::min(cores.size(), inputs.size()));
  // Our workers share the cores; OpenCV's pool would only compete with them.
  const int openCvThreads = cv::getNumThreads();
  // The setting belongs to the whole process, so it is read first and put back after the last
  // worker has joined.
  if (workers > 1) cv::setNumThreads(1);
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, cores[w]);
  // The calling thread is the first worker. A core is not shared between workers, as its estimator
  // and last picture change with each run.
  work(cores[0]);
  // The workers refer to this function's locals, so none may outlive it.
  for (std::thread& t : threads) t.join();
  cv::setNumThreads(openCvThreads);
  return results;
}

std::string InspectionFolderProblem(const std::string& folder) {
  // The qualifier is essential: without it the name would resolve to this very function and call
  // itself without end. The other wrappers that share a name with a library function need it too.
  return trellon::InspectionFolderProblem(folder);
}

UnreadablePicture::Kind UnreadablePicture::KindOf(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The overload with an error code does not throw. It follows links, so a link to a folder counts
  // as a folder, and a dangling one as missing.
  const fs::file_status status = fs::status(path, error);
  return !fs::exists(status) ? kMissing : fs::is_directory(status) ? kFolder : kOther;
}

cv::Mat AsBgr(const cv::Mat& image) {
  // Returned as it is, sharing the caller's pixels; the other cases allocate a new picture.
  // Anything but 1 or 3 channels is converted as 4, with alpha dropped.
  if (image.channels() == 3) return image;
  cv::Mat bgr;
  cv::cvtColor(image, bgr, image.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
  return bgr;
}

cv::Mat RgbAsBgr(const cv::Mat& image) {
  if (image.channels() == 1) return AsBgr(image);
  cv::Mat bgr;
  // Always writes to a new picture, since swapping the channels in place would alter the caller's
  // array.
  cv::cvtColor(image, bgr, image.channels() == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_RGBA2BGR);
  return bgr;
}

std::optional<std::pair<int, int>> ReadGroundTruthPoint(const std::string& txtPath) {
  int x = 0, y = 0;
  // A return of 0 means no point was read; without this check (0, 0) would pass for a label.
  if (ReadGroundTruthFile(txtPath, &x, &y) == 0) return std::nullopt;
  return std::make_pair(x, y);
}

std::vector<std::string> PictureFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (!ListBatchPictures(folder, Shard{}, &files)) {
    throw std::runtime_error("cannot list the folder " + PrintableName(folder));
  }
  return files;
}

std::vector<std::string> PictureFiles(const std::string& folder, const std::string& patterns,
                                      std::string* hint) {
  PicturePatterns parsed;
  std::string why;
  // Bad patterns are refused before the folder is touched, and with a different exception type
  // from a folder that cannot be listed.
  if (!ParsePicturePatterns(patterns, &parsed, &why)) throw std::invalid_argument(why);
  std::vector<std::string> files;
  if (!ListBatchPictures(folder, Shard{}, &files, parsed)) {
    throw std::runtime_error("cannot list the folder " + folder);
  }
  // No match is not an error. The hint is written only in that case, so the caller's string is
  // otherwise unchanged.
  if (files.empty()) *hint = NoPictureHint(folder, parsed, "pictures=");
  return files;
}

namespace {

LabelColumns ColumnsOf(const std::string& columns) {
  LabelColumns parsed;
  std::string why;
  // Empty text skips the parser and keeps the default columns.
  if (!columns.empty() && !ParseLabelColumns(columns, &parsed, &why)) {
    throw std::invalid_argument("label_columns needs three column names 'name,x,y'");
  }
  return parsed;
}

}  // namespace

BatchLabels FolderLabels(const std::string& folder, const std::vector<std::string>& names,
                         const std::string& labelsFile, const std::string& columns) {
  BatchLabels labels;
  std::string error;
  if (!LoadBatchLabels(folder, names, names, labelsFile, ColumnsOf(columns), &labels, &error)) {
    throw std::invalid_argument(error);
  }
  return labels;
}

ScoreResult ScorePredictions(const Table& predictions, ScoreRequest request,
                             const std::string& columns) {
  // `request` is a copy, and its columns are replaced here whatever the caller had put in them.
  request.columns = ColumnsOf(columns);
  ScoreResult result;
  std::string error;
  if (!ScorePredictionTable(predictions, "", request, &result, &error)) {
    throw std::invalid_argument(error);
  }
  return result;
}

// Keeps the batch off the real console: standard output text is dropped, and each line of error
// text becomes a message. `method` must be one of Methods(), because its parsed value is
// dereferenced before IsValid sees the settings.
BatchOutcome RunBatch(const std::string& folder, const std::vector<std::string>& names, int jobs,
                      const std::string& method, const std::function<void(size_t)>& onDone,
                      const std::atomic<bool>* stop, const LabelMap* labels, int64_t maxPixels,
                      const MethodOptions& options, bool timings) {
  std::ostringstream out, err;
  Console console(out, err);
  BatchSettings settings;
  settings.folder = folder;
  settings.jobs = jobs;
  settings.onPictureDone = onDone;
  settings.method = *ParseMethodName(method);
  settings.stop = stop;
  settings.labels = labels;
  settings.maxPixels = maxPixels;
  settings.options = options;
  settings.timings = timings;
  std::string invalid;
  // Checked before any picture is started, so refused settings leave no partial batch.
  if (!settings.IsValid(&invalid)) throw std::invalid_argument(invalid);
  BatchOutcome outcome;
  outcome.records = RunBatchPictures(names, settings, console);
  outcome.messages = Lines(err.str());
  return outcome;
}

int DefaultJobs() { return DefaultBatchJobs(); }

void KeepPictureBuffersInTheHeap() { trellon::KeepPictureBuffersInTheHeap(); }

void KeepDecoderMessagesOffStandardError() { trellon::KeepDecoderMessagesOffStandardError(); }

void SetOpenCvThreads(int threads) { cv::setNumThreads(threads); }

// The console comes first because the progress line is built on it. Descriptor 2 is standard
// error, where the line would be drawn.
struct ProgressLine::State {
  explicit State(int total)
      : console(std::cout, std::cerr, isatty(2) != 0), progress(console, total) {}
  Console console;
  Progress progress;
};

ProgressLine::ProgressLine(int total) : state_(std::make_unique<State>(total)) {}
ProgressLine::~ProgressLine() = default;

void ProgressLine::Step(int pictures) {
  // Steps one picture at a time; zero does nothing.
  for (int i = 0; i < pictures; i++) state_->progress.Step();
}

void ProgressLine::Finish() { state_->progress.Finish(); }

HeldOutputFolder::HeldOutputFolder(const std::string& folder, const std::string& holder)
    : lock_(std::make_unique<OutputFolderLock>()) {
  std::string refusal;
  // ChosenOutputFolder is applied here and in WriteReport alike, so the same text names the same
  // folder in both. When the throw happens the destructor does not run, but the lock object is
  // still freed.
  if (!lock_->Take(ChosenOutputFolder(folder), holder, &refusal)) throw FolderInUse(refusal);
}

// Defined where OutputFolderLock is complete, as the header only declares it.
HeldOutputFolder::~HeldOutputFolder() = default;

void HeldOutputFolder::Release() { lock_->Release(); }

ReportOutcome WriteReport(const std::vector<Record>& records, const ReportFiles& paths,
                          const HtmlRequest& page) {
  std::vector<Record> converted;
  converted.reserve(records.size());
  // Distances are worked out again on copies, so the CSV, the curves and the mean all rest on the
  // points given, not on a distance the caller may have left stale.
  for (const Record& record : records) converted.push_back(WithDistance(record));
  std::ostringstream out, err;
  Console console(out, err);
  ReportOutcome outcome;
  BatchOutputs outputs;
  outputs.csv = paths.csv;
  outputs.json = paths.json;
  outputs.summary.outputFolder = ChosenOutputFolder(paths.outputFolder);
  outputs.summary.plotPath = paths.plot;
  outputs.summary.normalisedPlotPath = paths.plotNormalised;
  outputs.html = page.htmlPath;
  outputs.page.title = "Trellon batch of " + std::to_string(converted.size()) + " pictures";
  outputs.page.pictureFolder = page.pictureFolder;
  // Zero or less leaves the page's default width.
  if (page.thumbnailWidth > 0) outputs.page.thumbnailWidth = page.thumbnailWidth;
  // A failed write does not end the report: the summary lines below are still made, and the
  // messages say what went wrong.
  outcome.written = WriteBatchOutputs(converted, outputs, console);
  outcome.meanLine = MeanLine(ScoredDistances(converted));
  const std::vector<float> normalised = NormalisedErrors(converted);
  // With no normalised errors, the line stays empty rather than summarising nothing.
  if (!normalised.empty()) {
    outcome.normalisedLine = FormatNormalisedErrorSummary(SummariseNormalisedErrors(normalised));
  }
  outcome.messages = Lines(err.str());
  return outcome;
}

std::string ShownName(const std::string& name) { return PrintableName(name); }

std::string FormatScore(float score) { return ShortestFloat(score); }

std::vector<double> AccuracyCurve(const std::vector<float>& distances) {
  return trellon::AccuracyCurve(distances);
}

std::vector<std::array<double, 7>> DetectSegments(const double* image, int width, int height,
                                                  const SegmentSettings& s,
                                                  const StopRequested& stopRequested) {
  ThrowingDetectorErrors throwing;
  DetectorStopCheck stopCheck(stopRequested);
  int count = 0;
  LineSegment* found =
      detect_line_segments(width, height, image, s.scale, s.sigmaScale, s.quant, s.angleTolerance,
                           s.nfaThreshold, s.densityThreshold, &count);
  std::vector<std::array<double, 7>> segments;
  segments.reserve(count);
  for (int i = 0; i < count; i++) {
    const LineSegment& l = found[i];
    // Callers get the values by position, so this order is part of the contract: 0 to 3 are the
    // two end points, 4 the width, 5 `p` and 6 `nfa_score`.
    segments.push_back({l.x1, l.y1, l.x2, l.y2, l.width, l.p, l.nfa_score});
  }
  // The detector allocated the array, so its own function has to release it, and only after the
  // values have been copied out.
  free_line_segments(found);
  return segments;
}

}  // namespace trellon::python
