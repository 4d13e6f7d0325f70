#include "python/bridge.h"

#include <unistd.h>

#include <cerrno>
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
#include "evaluation/batch_runner.h"
#include "evaluation/batch_settings.h"
#include "evaluation/batch_summary.h"
#include "evaluation/console.h"
#include "evaluation/console_inspection.h"
#include "evaluation/ground_truth.h"
#include "evaluation/ground_truth_score.h"
#include "evaluation/picture_list.h"
#include "evaluation/picture_record.h"
#include "evaluation/point_distance.h"
#include "evaluation/progress.h"
#include "io/heap_settings.h"
#include "io/picture_decoding.h"
#include "lsd/containers.h"
#include "lsd/detector.h"

namespace trellon::python {

namespace {

Estimate FromResult(const EstimateResult& result, double ms) {
  Estimate estimate;
  estimate.x = result.point.x;
  estimate.y = result.point.y;
  estimate.score = result.score;
  estimate.found = result.found;
  estimate.ms = ms;
  return estimate;
}

// The distance is recomputed from the points, as `trellon-cli report` does with a CSV.
Record WithDistance(Record record) {
  if (record.hasGroundTruth) {
    record.distance =
        PointDistance(record.groundTruthX, record.groundTruthY, record.point.x, record.point.y);
  }
  return record;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

UnreadablePicture Unreadable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  const UnreadablePicture::Kind kind = !fs::exists(status)        ? UnreadablePicture::kMissing
                                       : fs::is_directory(status) ? UnreadablePicture::kFolder
                                                                  : UnreadablePicture::kOther;
  return UnreadablePicture(kind,
                           "cannot read picture " + path + ": " + UnreadablePictureReason(path));
}

[[noreturn]] void ThrowDetectorError(const char* message) {
  throw std::runtime_error(std::string("line segment detector: ") + message);
}

// Detector errors throw on this thread while it lives.
class ThrowingDetectorErrors {
 public:
  ThrowingDetectorErrors() : previous_(set_fatal_error_handler(ThrowDetectorError)) {}
  ~ThrowingDetectorErrors() { set_fatal_error_handler(previous_); }

 private:
  fatal_error_handler previous_;
};

}  // namespace

struct EstimatorCore::State {
  State(const std::string& methodName, const std::string& folder)
      : console(std::cout, std::cerr),
        inspection(folder.empty() ? std::make_unique<Inspection>()
                                  : std::make_unique<ConsoleFolderInspection>(folder, console)),
        method(*ParseMethodName(methodName)),
        runner(inspection.get(), method) {}
  bool inspecting() const { return inspection->Enabled(); }

  Console console;
  std::unique_ptr<Inspection> inspection;
  EstimationMethod method;
  StillRunner runner;
  ImageHolder workImage;  // the marked copy of an array, when inspecting
};

const std::vector<std::string>& Methods() {
  static const std::vector<std::string> names = MethodNames();
  return names;
}

bool IsMethod(const std::string& name) {
  for (const std::string& known : Methods()) {
    if (name == known) return true;
  }
  return false;
}

EstimatorCore::EstimatorCore(const std::string& method, const std::string& inspectFolder)
    : state_(std::make_unique<State>(method, inspectFolder)) {}

EstimatorCore::~EstimatorCore() = default;

Estimate EstimatorCore::Run(const cv::Mat& bgr) {
  ThrowingDetectorErrors throwing;
  MethodEstimator& estimator = state_->runner.methodEstimator();
  // Process only reads its picture, so the caller's pixels are used in place.
  if (!state_->inspecting()) {
    const double ms = TimedEstimate(&estimator, bgr);
    return FromResult(estimator.result(), ms);
  }
  // The mark is drawn on a working copy, as the still-image run does.
  ImageHolder& work = state_->workImage;
  work.Create(bgr.cols, bgr.rows, CV_8U, 3);
  bgr.copyTo(work.image());
  const double ms = TimedEstimate(&estimator, work);
  DrawEstimateMark(&work.image(), estimator.result().point);
  state_->inspection->Save(kMarkBitmapName, work);
  return FromResult(estimator.result(), ms);
}

Estimate EstimatorCore::RunFile(const std::string& path) {
  ThrowingDetectorErrors throwing;
  StillRunResult run;
  if (!state_->runner.Run(path, &run)) throw Unreadable(path);
  return FromResult(run.estimate, run.Milliseconds());
}

std::optional<Record> EstimatorCore::RunInFolder(const std::string& folder, const std::string& name,
                                                 std::string* reason) {
  ThrowingDetectorErrors throwing;
  const std::string path = (std::filesystem::path(folder) / name).string();
  StillRunResult run;
  if (!state_->runner.Run(path, &run)) {
    *reason = UnreadablePictureReason(path);
    return std::nullopt;
  }
  return RecordOfStillRun(folder, name, run, state_->method);
}

std::string InspectionFolderProblem(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

cv::Mat AsBgr(const cv::Mat& image) {
  if (image.channels() == 3) return image;
  cv::Mat bgr;
  cv::cvtColor(image, bgr, image.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
  return bgr;
}

std::optional<std::pair<int, int>> ReadGroundTruthPoint(const std::string& txtPath) {
  int x = 0, y = 0;
  if (ReadGroundTruthFile(txtPath, &x, &y) == 0) return std::nullopt;
  return std::make_pair(x, y);
}

std::vector<std::string> PictureFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (!ListBatchPictures(folder, Shard{}, &files)) {
    throw std::runtime_error("cannot list the folder " + folder);
  }
  return files;
}

BatchOutcome RunBatch(const std::string& folder, const std::vector<std::string>& names, int jobs,
                      const std::function<void(size_t)>& onDone) {
  std::ostringstream out, err;
  Console console(out, err);
  BatchSettings settings;
  settings.folder = folder;
  settings.jobs = jobs;
  settings.onPictureDone = onDone;
  std::string invalid;
  if (!settings.IsValid(&invalid)) throw std::invalid_argument(invalid);
  BatchOutcome outcome;
  outcome.records = RunBatchPictures(names, settings, console);
  outcome.messages = Lines(err.str());
  return outcome;
}

int DefaultJobs() { return DefaultBatchJobs(); }

void KeepPictureBuffersInTheHeap() { trellon::KeepPictureBuffersInTheHeap(); }

void SetOpenCvThreads(int threads) { cv::setNumThreads(threads); }

struct ProgressLine::State {
  explicit State(int total)
      : console(std::cout, std::cerr, isatty(2) != 0), progress(console, total) {}
  Console console;
  Progress progress;
};

ProgressLine::ProgressLine(int total) : state_(std::make_unique<State>(total)) {}
ProgressLine::~ProgressLine() = default;

void ProgressLine::Step(int pictures) {
  for (int i = 0; i < pictures; i++) state_->progress.Step();
}

void ProgressLine::Finish() { state_->progress.Finish(); }

ReportOutcome WriteReport(const std::vector<Record>& records, const std::string& outputFolder,
                          const std::string& csvPath, const HtmlRequest& page) {
  std::vector<Record> converted;
  converted.reserve(records.size());
  for (const Record& record : records) converted.push_back(WithDistance(record));
  std::ostringstream out, err;
  Console console(out, err);
  ReportOutcome outcome;
  if (!csvPath.empty()) {
    if (WriteResultFile(csvPath, FormatRecordsCsv(converted), console)) {
      console.Error("csv: " + csvPath);
    } else {
      outcome.written = false;
    }
  }
  SummaryFiles files;
  files.outputFolder = ChosenOutputFolder(outputFolder);
  outcome.written = WriteSummary(converted, files, console) && outcome.written;
  if (!page.htmlPath.empty()) {
    BatchPageSettings settings;
    settings.title = "Trellon batch of " + std::to_string(converted.size()) + " pictures";
    settings.pictureFolder = page.pictureFolder;
    if (page.thumbnailWidth > 0) settings.thumbnailWidth = page.thumbnailWidth;
    if (WriteResultFile(page.htmlPath, FormatBatchPage(converted, settings), console)) {
      console.Error("html: " + page.htmlPath);
    } else {
      outcome.written = false;
    }
  }
  outcome.meanLine = MeanLine(ScoredDistances(converted));
  outcome.messages = Lines(err.str());
  return outcome;
}

std::string FormatScore(float score) { return ShortestFloat(score); }

std::vector<double> AccuracyCurve(const std::vector<float>& distances) {
  return trellon::AccuracyCurve(distances);
}

std::vector<std::array<double, 7>> DetectSegments(const double* image, int width, int height,
                                                  const SegmentSettings& s) {
  ThrowingDetectorErrors throwing;
  int count = 0;
  LineSegment* found =
      detect_line_segments(width, height, image, s.scale, s.sigmaScale, s.quant, s.angleTolerance,
                           s.nfaThreshold, s.densityThreshold, &count);
  std::vector<std::array<double, 7>> segments;
  segments.reserve(count);
  for (int i = 0; i < count; i++) {
    const LineSegment& l = found[i];
    segments.push_back({l.x1, l.y1, l.x2, l.y2, l.width, l.p, l.nfa_score});
  }
  free_line_segments(found);
  return segments;
}

}  // namespace trellon::python
