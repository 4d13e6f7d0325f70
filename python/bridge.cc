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

#include "cli/batch_runner.h"
#include "cli/batch_summary.h"
#include "cli/console.h"
#include "cli/console_inspection.h"
#include "cli/picture_record.h"
#include "cli/picture_run.h"
#include "cli/progress.h"
#include "evaluation/accuracy_curve.h"
#include "evaluation/ground_truth.h"
#include "evaluation/heap_settings.h"
#include "evaluation/picture_list.h"
#include "evaluation/point_distance.h"
#include "lsd/containers.h"
#include "lsd/detector.h"

namespace trellon::python {

namespace {

// The still-image run's mark on the working image, for "VP mark.bmp".
constexpr int kMarkRadius = 8;
const cv::Scalar kMarkColour(0, 255, 0);

Estimate FromPictureEstimate(const cli::PictureEstimate& e) {
  Estimate estimate;
  estimate.x = e.point.x;
  estimate.y = e.point.y;
  estimate.score = e.score;
  estimate.found = e.found;
  estimate.ms = e.ms;
  return estimate;
}

Record FromPictureRecord(const cli::PictureRecord& r) {
  Record record;
  record.name = r.name;
  record.width = r.width;
  record.height = r.height;
  record.estimate.x = r.point.x;
  record.estimate.y = r.point.y;
  record.estimate.score = r.score;
  record.estimate.found = r.found;
  record.estimate.ms = r.ms;
  record.hasGroundTruth = r.hasGroundTruth;
  record.groundTruthX = r.groundTruthX;
  record.groundTruthY = r.groundTruthY;
  record.distance = r.distance;
  return record;
}

// The distance is recomputed from the points, as `trellon-cli report` does with a CSV.
cli::PictureRecord ToPictureRecord(const Record& r) {
  cli::PictureRecord record;
  record.name = r.name;
  record.width = r.width;
  record.height = r.height;
  record.point = VanishingPoint{r.estimate.x, r.estimate.y};
  record.score = r.estimate.score;
  record.found = r.estimate.found;
  record.ms = r.estimate.ms;
  record.hasGroundTruth = r.hasGroundTruth;
  record.groundTruthX = r.groundTruthX;
  record.groundTruthY = r.groundTruthY;
  if (r.hasGroundTruth) {
    record.distance = PointDistance(r.groundTruthX, r.groundTruthY, r.estimate.x, r.estimate.y);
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
  return UnreadablePicture(
      kind, "cannot read picture " + path + ": " + cli::UnreadablePictureReason(path));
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
  explicit State(const std::string& folder)
      : console(std::cout, std::cerr),
        inspection(folder.empty()
                       ? std::make_unique<Inspection>()
                       : std::make_unique<cli::ConsoleFolderInspection>(folder, console)),
        runner(inspection.get()) {}
  bool inspecting() const { return inspection->Enabled(); }

  cli::Console console;
  std::unique_ptr<Inspection> inspection;
  cli::PictureRunner runner;
};

const std::vector<std::string>& Methods() {
  static const std::vector<std::string> names = {"edges"};
  return names;
}

bool IsMethod(const std::string& name) {
  for (const std::string& known : Methods()) {
    if (name == known) return true;
  }
  return false;
}

EstimatorCore::EstimatorCore(const std::string& /*method*/, const std::string& inspectFolder)
    : state_(std::make_unique<State>(inspectFolder)) {}

EstimatorCore::~EstimatorCore() = default;

namespace {
Estimate TimedEstimate(VanishingPointEstimator& estimator, const cv::Mat& bgr) {
  Estimate estimate;
  estimate.ms = cli::TimedProcess(estimator, bgr);
  estimate.x = estimator.vanishingPoint.x;
  estimate.y = estimator.vanishingPoint.y;
  estimate.score = estimator.voteStage->votedScore;
  estimate.found = estimate.score > 0;
  return estimate;
}
}  // namespace

Estimate EstimatorCore::Run(const cv::Mat& bgr) {
  ThrowingDetectorErrors throwing;
  cli::PictureRunner& runner = state_->runner;
  // Process only reads its picture, so the caller's pixels are used in place.
  if (!state_->inspecting()) return TimedEstimate(runner.estimator, bgr);
  // The mark is drawn on a working copy, as the still-image run does.
  cli::SetDebugSwitchForInspection(true);
  runner.workImage.Create(bgr.cols, bgr.rows, CV_8U, 3);
  bgr.copyTo(runner.workImage.image());
  const Estimate estimate = TimedEstimate(runner.estimator, runner.workImage);
  cv::circle(runner.workImage.image(), cv::Point(estimate.x, estimate.y), kMarkRadius, kMarkColour,
             cv::FILLED, cv::LINE_8, 0);
  state_->inspection->Save("VP mark.bmp", runner.workImage);
  return estimate;
}

Estimate EstimatorCore::RunFile(const std::string& path) {
  ThrowingDetectorErrors throwing;
  if (state_->inspecting()) cli::SetDebugSwitchForInspection(true);
  cli::PictureEstimate estimate;
  if (!cli::RunPicture(state_->runner, path, &estimate)) throw Unreadable(path);
  return FromPictureEstimate(estimate);
}

std::optional<Record> EstimatorCore::RunInFolder(const std::string& folder, const std::string& name,
                                                 std::string* reason) {
  ThrowingDetectorErrors throwing;
  const std::string path = (std::filesystem::path(folder) / name).string();
  cli::PictureEstimate e;
  if (!cli::RunPicture(state_->runner, path, &e)) {
    *reason = cli::UnreadablePictureReason(path);
    return std::nullopt;
  }
  cli::PictureRecord record;
  record.name = name;
  record.width = e.width;
  record.height = e.height;
  record.point = e.point;
  record.score = e.score;
  record.found = e.found;
  record.ms = e.ms;
  int gx = 0, gy = 0;
  if (ReadGroundTruthIn(folder, name, &gx, &gy) != 0) {
    record.hasGroundTruth = true;
    record.groundTruthX = gx;
    record.groundTruthY = gy;
    record.distance = PointDistance(gx, gy, e.point.x, e.point.y);
  }
  return FromPictureRecord(record);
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
  bool listed = false;
  const std::vector<std::string> entries = ListPictures(folder, &listed);
  if (!listed) throw std::runtime_error("cannot list the folder " + folder);
  std::vector<std::string> files;
  for (const std::string& entry : entries) {
    if (!IsFolderEntry(entry)) files.push_back(entry);
  }
  return files;
}

BatchOutcome RunBatch(const std::string& folder, const std::vector<std::string>& names, int jobs,
                      const std::function<void(size_t)>& onDone) {
  std::ostringstream out, err;
  cli::Console console(out, err);
  cli::BatchSettings settings;
  settings.folder = folder;
  settings.jobs = jobs;
  settings.onPictureDone = onDone;
  BatchOutcome outcome;
  for (const auto& record : cli::RunBatchPictures(names, settings, console)) {
    outcome.records.push_back(record ? std::optional<Record>(FromPictureRecord(*record))
                                     : std::nullopt);
  }
  outcome.messages = Lines(err.str());
  return outcome;
}

int DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

void KeepPictureBuffersInTheHeap() { trellon::KeepPictureBuffersInTheHeap(); }

void SetOpenCvThreads(int threads) { cv::setNumThreads(threads); }

struct ProgressLine::State {
  explicit State(int total)
      : console(std::cout, std::cerr, isatty(2) != 0), progress(console, total) {}
  cli::Console console;
  cli::Progress progress;
};

ProgressLine::ProgressLine(int total) : state_(std::make_unique<State>(total)) {}
ProgressLine::~ProgressLine() = default;

void ProgressLine::Step(int pictures) {
  for (int i = 0; i < pictures; i++) state_->progress.Step();
}

void ProgressLine::Finish() { state_->progress.Finish(); }

ReportOutcome WriteReport(const std::vector<Record>& records, const std::string& outputFolder,
                          const std::string& csvPath) {
  std::vector<cli::PictureRecord> converted;
  for (const Record& record : records) converted.push_back(ToPictureRecord(record));
  std::ostringstream out, err;
  cli::Console console(out, err);
  ReportOutcome outcome;
  if (!csvPath.empty()) {
    if (cli::WriteResultFile(csvPath, cli::FormatRecordsCsv(converted), console)) {
      console.Error("csv: " + csvPath);
    } else {
      outcome.written = false;
    }
  }
  cli::SummaryFiles files;
  files.outputFolder = cli::ChosenOutputFolder(outputFolder);
  outcome.written = cli::WriteSummary(converted, files, console) && outcome.written;
  outcome.meanLine = cli::MeanLine(cli::ScoredDistances(converted));
  outcome.messages = Lines(err.str());
  return outcome;
}

std::string FormatScore(float score) { return cli::ShortestFloat(score); }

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
