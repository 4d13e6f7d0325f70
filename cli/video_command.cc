/*
 * Reads a video frame by frame, runs each frame through one FrameRunner and prints its CSV row at
 * once, with a marked copy written as Motion-JPEG on request. The constructor ties the options to
 * member fields, which Run then reads. Usage errors return before the video is opened, and the CSV
 * header goes out after it has opened. Trouble met inside the loop does not return from Run: it
 * ends the loop or switches the writing off, and the code after the loop turns what happened into
 * messages and the exit status.
 */
#include "cli/video_command.h"

#include <memory>
#include <opencv2/imgproc.hpp>

#include "cli/exit_codes.h"
#include "estimation/frame_run.h"
#include "evaluation/console_inspection.h"
#include "evaluation/csv.h"
#include "evaluation/picture_record.h"
#include "io/motion_jpeg_writer.h"
#include "io/video_source.h"

namespace trellon::cli {

namespace {

// The frame rate handed to the writer when the source reports a rate of zero or less.
constexpr double kFallbackFps = 30.0;

}  // namespace

VideoCommand::VideoCommand(CLI::App* program)
    : Command(program, "video", {"[--out FILE.avi] [--method NAME] [--inspect DIR] FILE"},
              "Estimates every frame of a video file.\n"
              "Resizes every frame of a video file to a width of 640, estimates it and prints\n"
              "CSV frame,x,y,ms (frames counted from 0, the point in the resized frame).\n"
              "Exit status: 0 at least one frame processed, 1 usage, 2 the file cannot be\n"
              "opened or holds no readable frame, 4 the --out file cannot be written.",
              "FILE", "the video file") {
  out_ = AddValueOption("--out", "FILE.avi",
                        "write the resized frames, the estimate marked by a white circle,\n"
                        "into FILE.avi (Motion-JPEG)",
                        &outFile_);
  AddMethodOption();
  inspect_ = AddValueOption("--inspect", "DIR",
                            "write every inspection bitmap of each frame into DIR, and the\n"
                            "pipeline's console line to standard error",
                            &inspectFolder_);
}

int VideoCommand::Run(Console& console) {
  if (arguments().size() != 1) return UsageError("give one video file", console);
  // An option given with an empty value still counts as given. So `--out ""` is a usage error,
  // while leaving out --out also leaves outFile_ empty but asks for no file.
  if (out_->count() > 0 && outFile_.empty()) return UsageError("--out needs a file", console);
  std::string methodProblem;
  const std::optional<EstimationMethod> method = ChosenMethod(&methodProblem);
  if (!method) return UsageError(methodProblem, console);
  const std::string path = arguments()[0];
  VideoFileSource video;
  if (!video.Open(path)) {
    const std::string why = video.StopReason().empty() ? "" : ": " + video.StopReason();
    console.Error("trellon-cli video: cannot open the video file " + path + why);
    return kExitInput;
  }
  const double announcedFrames = video.AnnouncedFrames();
  const double sourceFps = video.Fps();

  // Must be declared before the runner, which keeps the bare pointer: locals are destroyed in
  // reverse order, so the inspection outlives it.
  const std::unique_ptr<Inspection> inspection =
      MakeCommandInspection(inspect_->count() > 0, inspectFolder_, console);
  FrameRunner runner(inspection.get(), *method);
  MotionJpegWriter writer;
  cv::Size writerSize;
  // An --out file that cannot be written is said once, with its cause, and what was written of it
  // removed; the frames are still estimated and printed, and the exit status tells of the missing
  // file at the end.
  bool outFailed = false;
  // Captures by reference, so the writer's problem is the one at the moment of the call. Setting
  // the flag makes the loop skip the writing for the frames that follow.
  auto outFailure = [&] {
    console.Error("trellon-cli video: cannot write the video file " + outFile_ + ": " +
                  writer.Problem() + "; the frames are still estimated");
    outFailed = true;
  };

  console.out() << CsvRecord({"frame", "x", "y", "ms"});
  int processed = 0;
  cv::Mat frame;
  while (video.Read(&frame)) {
    std::string reason;
    FrameRunResult run;
    // A refused frame ends the loop instead of being skipped, so the printed frame numbers run
    // from 0 without gaps.
    if (!runner.Run(frame, &run, &reason)) {
      console.Error("trellon-cli video: " + reason);
      break;
    }
    const VanishingPoint point = run.estimate.point;
    // Flushed row by row, so a program reading the output gets each estimate as it is made. The
    // row goes out before the marked frame is written, so a failing --out file cannot cost a row.
    console.out() << CsvRecord({std::to_string(processed), std::to_string(point.x),
                                std::to_string(point.y), FormatMilliseconds(run.Milliseconds())})
                  << std::flush;
    ++processed;

    if (out_->count() == 0 || outFailed) continue;
    const cv::Mat& marked = runner.markedFrame();
    // Opened at the first estimated frame, because the height of the resized frames is not known
    // earlier. A video without an estimated frame therefore opens no output file. After a failed
    // Open the flag is set, so there is no second try.
    if (!writer.IsOpen()) {
      writerSize = marked.size();
      if (!writer.Open(outFile_, writerSize, sourceFps > 0 ? sourceFps : kFallbackFps)) {
        outFailure();
        continue;
      }
    }
    // A video holds frames of one size; a stream that changes size mid-way is fitted to the first.
    bool written = false;
    // The fitted copy goes into a Mat of its own, as the marked frame belongs to the runner.
    if (marked.size() != writerSize) {
      cv::Mat fitted;
      cv::resize(marked, fitted, writerSize, 0, 0, cv::INTER_LINEAR);
      written = writer.Write(fitted);
    } else {
      written = writer.Write(marked);
    }
    if (!written) outFailure();
  }
  // A failure while finishing counts like a failed write, so it too reaches the exit status.
  if (writer.IsOpen() && !writer.Finish()) outFailure();

  // A damaged frame ends the video as a cut would; the frames before it stand.
  if (!video.StopReason().empty()) {
    console.Error("trellon-cli video: " + path + ": " + video.StopReason());
  }
  // Tested before outFailed, so a run without any frame reports the input's status.
  if (processed == 0) {
    console.Error("trellon-cli video: no frame could be read from " + path);
    return kExitInput;
  }
  // With 6 frames announced and 5 processed, the message says "ended after 5 of 6 frames". An
  // announced count of zero or less never gets here, since at least one frame was processed.
  if (announcedFrames > processed) {
    console.Error("trellon-cli video: " + path + " ended after " + std::to_string(processed) +
                  " of " + std::to_string(static_cast<long>(announcedFrames)) +
                  " frames; the file looks truncated");
  }
  return outFailed ? kExitOutput : kExitOk;
}

}  // namespace trellon::cli
