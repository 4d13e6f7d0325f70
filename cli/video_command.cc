#include "cli/video_command.h"

#include <memory>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "cli/exit_codes.h"
#include "estimation/frame_run.h"
#include "evaluation/console_inspection.h"
#include "evaluation/csv.h"
#include "evaluation/picture_record.h"
#include "evaluation/whole_number.h"
#include "io/motion_jpeg_writer.h"
#include "io/printable_name.h"
#include "io/video_reader.h"

namespace trellon::cli {

namespace {

constexpr double kFallbackFps = 30.0;

}  // namespace

VideoCommand::VideoCommand(CLI::App* program, VideoReaderFactory readers)
    : Command(program, "video",
              {"[--out FILE.avi] [--method NAME] [--threads N] [--smooth[=FRAMES]] [--inspect DIR]",
               "[--max-pixels N] FILE"},
              "Estimates every frame of a video file.\n"
              "Resizes every frame of a video file to a width of 640, estimates it and prints\n"
              "CSV frame,x,y,ms (frames numbered from 0 as in the file, a frame the writer\n"
              "dropped skipped but counted; the point in the resized frame; 0,0 for a frame\n"
              "without an estimate). With --smooth, x,y are the smoothed point and the\n"
              "columns raw_x,raw_y follow with the frame's own.\n"
              "Exit status: 0 at least one frame processed, 1 usage, 2 the file cannot be\n"
              "opened or holds no readable frame, 4 the --out file cannot be written.",
              "FILE", "the video file"),
      readers_(std::move(readers)) {
  out_ = AddValueOption("--out", "FILE.avi",
                        "write the resized frames, the estimate marked by a white circle,\n"
                        "into FILE.avi (Motion-JPEG)",
                        &outFile_);
  AddMethodOption();
  AddThreadsOption();
  smooth_ = AddFlagWithValue(
      "--smooth", "FRAMES", std::to_string(kDefaultSmoothFrames),
      "steady the point: the running median of the latest FRAMES frames' points\n"
      "(default " +
          std::to_string(kDefaultSmoothFrames) + ", 1 to " + std::to_string(kMaxSmoothFrames) +
          "); it lags (FRAMES - 1) / 2 frames behind steady\n"
          "motion and follows a jump after FRAMES / 2 + 1 frames",
      &smoothFrames_);
  inspect_ = AddValueOption("--inspect", "DIR",
                            "write every inspection bitmap of each frame into DIR, and the\n"
                            "pipeline's console line to standard error",
                            &inspectFolder_);
  AddMaxPixelsOption();
}

int VideoCommand::Run(Console& console) {
  if (arguments().size() != 1) return UsageError("give one video file", console);
  if (out_->count() > 0 && outFile_.empty()) return UsageError("--out needs a file", console);
  std::string methodProblem;
  const std::optional<EstimationMethod> method = ChosenMethod(&methodProblem);
  if (!method) return UsageError(methodProblem, console);
  const std::optional<int> threads = ChosenThreads(&methodProblem);
  if (!threads) return UsageError(methodProblem, console);
  int smoothFrames = 0;
  if (smooth_->count() > 0 && !ParseInt(smoothFrames_, 1, kMaxSmoothFrames, &smoothFrames)) {
    return UsageError("--smooth wants a whole number of frames from 1 to " +
                          std::to_string(kMaxSmoothFrames) + ", not \"" + smoothFrames_ + "\"",
                      console);
  }
  const std::optional<int64_t> maxPixels = ChosenMaxPixels(&methodProblem);
  if (!maxPixels) return UsageError(methodProblem, console);
  const std::string path = arguments()[0];
  std::string readerProblem;
  const std::unique_ptr<VideoReader> reader = readers_(&readerProblem);
  if (reader == nullptr) {
    console.Error("trellon-cli video: cannot read videos: " + readerProblem);
    return kExitInput;
  }
  VideoReader& video = *reader;
  video.SetMaxPixels(*maxPixels);
  if (!video.Open(path)) {
    const std::string why = video.StopReason().empty() ? "" : ": " + video.StopReason();
    console.Error("trellon-cli video: cannot open the video file " + PrintableName(path) + why);
    return kExitInput;
  }
  const double announcedFrames = video.AnnouncedFrames();
  const double sourceFps = video.Fps();

  const std::unique_ptr<Inspection> inspection =
      MakeCommandInspection(inspect_->count() > 0, inspectFolder_, console);
  FrameRunner runner(inspection.get(), *method);
  runner.methodEstimator().edges().SetThreads(*threads);
  runner.SetSmoothing(smoothFrames);
  MotionJpegWriter writer;
  cv::Size writerSize;
  int64_t outFrames = 0;  // the source's frames the --out file holds, dropped ones included
  // An --out file that cannot be written is said once, with its cause, and what was written of it
  // removed; the frames are still estimated and printed, and the exit status tells of the missing
  // file at the end.
  bool outFailed = false;
  auto outFailure = [&] {
    console.Error("trellon-cli video: cannot write the video file " + outFile_ + ": " +
                  writer.Problem() + "; the frames are still estimated");
    outFailed = true;
  };

  std::vector<std::string> header = {"frame", "x", "y", "ms"};
  if (smoothFrames > 0) header.insert(header.end(), {"raw_x", "raw_y"});
  console.out() << CsvRecord(header);
  int processed = 0;
  cv::Mat frame;
  while (video.Read(&frame)) {
    std::string reason;
    FrameRunResult run;
    if (!runner.Run(frame, &run, &reason)) {
      console.Error("trellon-cli video: " + reason);
      break;
    }
    const VanishingPoint point = run.estimate.point;
    std::vector<std::string> row = {std::to_string(video.FrameNumber()), std::to_string(point.x),
                                    std::to_string(point.y),
                                    FormatMilliseconds(run.Milliseconds())};
    if (smoothFrames > 0) {
      row.insert(row.end(), {std::to_string(run.raw.x), std::to_string(run.raw.y)});
    }
    console.out() << CsvRecord(row) << std::flush;
    ++processed;

    if (out_->count() == 0 || outFailed) continue;
    const cv::Mat& marked = runner.markedFrame();
    if (!writer.IsOpen()) {
      writerSize = marked.size();
      if (!writer.Open(outFile_, writerSize, sourceFps > 0 ? sourceFps : kFallbackFps)) {
        outFailure();
        continue;
      }
    }
    // The frames the source dropped before this one are dropped in the file too, so that its
    // frames keep their numbers and times.
    bool written = true;
    for (; outFrames < video.FrameNumber() && written; ++outFrames) written = writer.WriteDropped();
    outFrames = video.FrameNumber() + 1;
    // A video holds frames of one size; a stream that changes size mid-way is fitted to the first.
    if (marked.size() != writerSize) {
      cv::Mat fitted;
      cv::resize(marked, fitted, writerSize, 0, 0, cv::INTER_LINEAR);
      written = written && writer.Write(fitted);
    } else {
      written = written && writer.Write(marked);
    }
    if (!written) outFailure();
  }
  if (writer.IsOpen() && !writer.Finish()) outFailure();

  // A damaged frame ends the video as a cut would; the frames before it stand.
  if (!video.StopReason().empty()) {
    console.Error("trellon-cli video: " + PrintableName(path) + ": " + video.StopReason());
  }
  const int64_t dropped = video.DroppedFrames();
  if (dropped > 0) {
    console.Error("trellon-cli video: " + PrintableName(path) + ": " + DroppedFramesText(dropped));
  }
  if (processed == 0) {
    console.Error("trellon-cli video: no frame could be read from " + PrintableName(path));
    return kExitInput;
  }
  // The header's count holds the dropped frames too.
  const int64_t reached = processed + dropped;
  if (announcedFrames > static_cast<double>(reached)) {
    console.Error("trellon-cli video: " + PrintableName(path) + " ended after " +
                  std::to_string(reached) + " of " +
                  std::to_string(static_cast<long>(announcedFrames)) +
                  " frames; the file looks truncated");
  }
  return outFailed ? kExitOutput : kExitOk;
}

}  // namespace trellon::cli
