#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "estimation/frame_run.h"
#include "estimation/method_estimator.h"
#include "evaluation/ground_truth.h"
#include "evaluation/json_value.h"
#include "evaluation/label_table.h"
#include "evaluation/labels.h"
#include "evaluation/picture_name.h"
#include "evaluation/picture_record.h"
#include "evaluation/predictions.h"
#include "io/frame_size.h"
#include "io/picture_decoding.h"
#include "io/picture_header.h"
#include "io/printable_name.h"
#include "io/video_source.h"
#include "pipeline/image_holder.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {

namespace {

// Pictures above this side are skipped: one input must cost milliseconds.
constexpr int kMaxSide = 160;
// The picture target's pixel limit: decoded pictures stay within a few megabytes.
constexpr int64_t kMaxPicturePixels = 1 << 20;
constexpr int kMaxVideoFrames = 3;
// The method target's pictures: 1 to this many pixels a side, from a header of this many bytes.
constexpr int kMaxMethodSide = 1024;
constexpr size_t kMethodHeader = 5;

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/trellon_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return folder;
}

bool WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

void CheckInside(const VanishingPoint& p, const cv::Mat& image) {
  if (p.x < 0 || p.y < 0 || p.x >= image.cols || p.y >= image.rows) std::abort();
}

// Every method: a finite score, and no estimate means the point (0, 0). The edge method's point
// lies inside the picture; the others may lie above it.
void CheckEstimate(const EstimateResult& result, const cv::Mat& picture, EstimationMethod method) {
  if (!std::isfinite(result.score)) std::abort();
  if (!result.found && (result.point.x != 0 || result.point.y != 0)) std::abort();
  if (result.found && method == EstimationMethod::kEdges) CheckInside(result.point, picture);
}

VanishingPointEstimator& Estimator() {
  static VanishingPointEstimator estimator;
  return estimator;
}

}  // namespace

void PrepareFuzzing() {
  // The decoder refuses headers that promise more pixels than this before allocating them.
  setenv("OPENCV_IO_MAX_IMAGE_PIXELS", "1000000", 1);
  cv::setNumThreads(0);
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

void FuzzGroundTruth(const uint8_t* data, size_t size) {
  if (!WriteScratch(ScratchFolder() + "/p.txt", data, size)) return;
  int x = 0, y = 0;
  if (ReadGroundTruth(ScratchFolder() + "/p.bmp", &x, &y) == 1 && (x <= 0 || y <= 0)) std::abort();
}

void FuzzLabels(const uint8_t* data, size_t size) {
  Table table;
  std::string error;
  if (!ParseTable(std::string(reinterpret_cast<const char*>(data), size), &table, &error)) {
    if (error.empty()) std::abort();
    return;
  }
  LabelMap labels;
  error.clear();
  if (LabelsOfTable(table, {}, "f", "d", nullptr, &labels, &error)) {
    for (const auto& [name, point] : labels) {
      if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x <= 0 || point.y <= 0) {
        std::abort();
      }
    }
  } else if (error.empty()) {
    std::abort();
  }
  std::vector<PictureRecord> records;
  error.clear();
  if (!PredictionsOfTable(table, "p", "f", &records, &error) && error.empty()) std::abort();
}

namespace {

// A name written into a message, a JSON file or a CSV comes back whole, and a message shows it on
// one line.
void CheckNameWritings(const std::string& name) {
  for (const unsigned char c : PrintableName(name)) {
    if (c < 0x20 || c == 0x7F) std::abort();
  }
  JsonValue value;
  std::string error;
  if (!ParseJson(JsonString(name), &value, &error) || value.text != name) std::abort();
  if (NameFromCsvField(CsvFieldOfName(name)) != name) std::abort();
}

}  // namespace

void FuzzRecords(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckNameWritings(text);
  std::vector<PictureRecord> records;
  std::string error;
  if (!ParseRecordsCsv(text, &records, &error)) {
    if (error.empty()) std::abort();
    return;
  }
  for (const PictureRecord& r : records) {
    if (!IsPictureFileName(r.name) || r.width < 1 || r.height < 1 || !std::isfinite(r.ms) ||
        r.ms < 0) {
      std::abort();
    }
    CheckNameWritings(r.name);
  }
  // What report reads, a batch writes back to the same records.
  std::vector<PictureRecord> again;
  if (!ParseRecordsCsv(FormatRecordsCsv(records), &again, &error)) std::abort();
  if (again.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i) {
    if (again[i].name != records[i].name || again[i].point != records[i].point) std::abort();
  }
}

void FuzzPicture(const uint8_t* data, size_t size) {
  // Decoded as the program decodes a picture file, under a pixel limit: a header that declares
  // more must be refused as too large before it is decoded (unless the bytes are refused as a
  // DICOM scan first), and nothing larger may come out.
  PictureProblem problem;
  const cv::Mat picture = DecodePictureBytes(std::vector<uint8_t>(data, data + size),
                                             cv::IMREAD_COLOR, kMaxPicturePixels, &problem);
  const DeclaredSize declared = ReadDeclaredSize(data, size);
  if (MorePixelsThan(declared.width, declared.height, kMaxPicturePixels) &&
      !LooksLikeDicom(data, size) && problem.kind != PictureProblem::kTooLarge) {
    std::abort();
  }
  if (MorePixelsThan(picture.cols, picture.rows, kMaxPicturePixels)) std::abort();
  if (picture.empty() != (problem.kind != PictureProblem::kNone)) std::abort();
  if (picture.empty() || picture.cols > kMaxSide || picture.rows > kMaxSide) return;
  Estimator().Process(picture);
  CheckInside(Estimator().vanishingPoint, picture);
}

void FuzzVideo(const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/v.avi";
  if (size == 0 || !WriteScratch(path, data, size)) return;
  // One runner of every method, the last byte choosing.
  static const std::vector<std::unique_ptr<FrameRunner>> runners = [] {
    std::vector<std::unique_ptr<FrameRunner>> all;
    all.reserve(kMethodCount);
    for (int i = 0; i < kMethodCount; ++i) {
      all.push_back(std::make_unique<FrameRunner>(nullptr, MethodAt(i)));
    }
    return all;
  }();
  FrameRunner& runner = *runners[data[size - 1] % kMethodCount];
  // The programs' reader: Motion-JPEG packets decoded by the JPEG reader, damaged ones ending the
  // video.
  VideoFileSource video;
  if (!video.Open(path)) return;
  cv::Mat frame;
  for (int i = 0; i < kMaxVideoFrames && video.Read(&frame); ++i) {
    if (video.DecodesPackets() && frame.size() != video.DeclaredSize()) std::abort();
    if (frame.cols > kMaxSide || frame.rows > kMaxSide) break;
    // Refused frames end the video with a reason.
    FrameRunResult run;
    std::string reason;
    if (!runner.Run(frame, &run, &reason)) {
      if (reason.empty()) std::abort();
      break;
    }
    const cv::Mat& work = runner.markedFrame();
    if (work.cols != kFrameWorkingWidth ||
        work.rows != FrameWorkingHeight(frame.cols, frame.rows)) {
      std::abort();
    }
    CheckEstimate(run.estimate, work, runner.methodEstimator().method());
  }
}

void FuzzMethods(const uint8_t* data, size_t size) {
  if (size < kMethodHeader) return;
  const EstimationMethod method = MethodAt(data[0] % kMethodCount);
  const int width = 1 + (data[1] | data[2] << 8) % kMaxMethodSide;
  const int height = 1 + (data[3] | data[4] << 8) % kMaxMethodSide;
  cv::Mat picture(height, width, CV_8UC3, cv::Scalar::all(0));
  const size_t pixels = size - kMethodHeader;
  if (pixels > 0) {
    uchar* bytes = picture.ptr<uchar>();
    const size_t total = picture.total() * 3;
    for (size_t i = 0; i < total; ++i) bytes[i] = data[kMethodHeader + i % pixels];
  }
  static VanishingPointEstimator edges;
  static const std::vector<std::unique_ptr<MethodEstimator>> estimators = [] {
    std::vector<std::unique_ptr<MethodEstimator>> all;
    all.reserve(kMethodCount);
    for (int i = 0; i < kMethodCount; ++i) {
      all.push_back(std::make_unique<MethodEstimator>(&edges, nullptr, MethodAt(i)));
    }
    return all;
  }();
  MethodEstimator& estimator = *estimators[static_cast<int>(method)];
  CheckEstimate(estimator.Estimate(picture), picture, method);
}

}  // namespace trellon
