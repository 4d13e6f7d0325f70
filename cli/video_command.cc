/*
 * Prints a CSV row for each frame a video file yields, and reports trouble on the error stream and
 * in the exit status. The constructor binds option texts to string members; Run turns them into
 * checked values before it makes a reader, so a usage error costs no video work. The opened reader
 * then moves into a VideoRun, whose Next delivers one estimated frame per call until it returns
 * false. What stopped the run, and how many frames it estimated, is read from its end record
 * afterwards and decides the closing messages and status.
 */
#include "cli/video_command.h"

#include <memory>
#include <utility>

#include "cli/exit_codes.h"
#include "estimation/estimate_summary.h"
#include "estimation/video_run.h"
#include "evaluation/console_inspection.h"
#include "evaluation/csv.h"
#include "evaluation/picture_record.h"
#include "evaluation/whole_number.h"
#include "io/printable_name.h"
#include "io/video_reader.h"

namespace trellon::cli {

VideoCommand::VideoCommand(CLI::App* program, VideoReaderFactory readers)
    : Command(program, "video",
              {"[--out FILE.avi] [--method NAME] [--threads N] [--smooth[=FRAMES]]",
               "[--timings] [--inspect DIR] [--max-pixels N] [--set NAME=VALUE]... FILE"},
              "Estimates every frame of a video file.\n"
              "Resizes every frame of a video file to a width of 640, estimates it and prints\n"
              "CSV frame,x,y,ms (frames numbered from 0 as in the file, a frame the writer\n"
              "dropped skipped but counted; the point in the resized frame; 0,0 for a frame\n"
              "without an estimate). With --smooth, x,y are the smoothed point and the\n"
              "columns raw_x,raw_y follow with the frame's own. With --timings, a column\n"
              "STAGE_ms per stage of the method follows last.\n"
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
  // With the default of 5 frames the help text's formulas give a lag of (5 - 1) / 2 = 2 frames and
  // a jump followed after 5 / 2 + 1 = 3 frames.
  smooth_ = AddFlagWithValue(
      "--smooth", "FRAMES", std::to_string(kDefaultSmoothFrames),
      "steady the point: the running median of the latest FRAMES frames' points\n"
      "(default " +
          std::to_string(kDefaultSmoothFrames) + ", 1 to " + std::to_string(kMaxSmoothFrames) +
          "); it lags (FRAMES - 1) / 2 frames behind steady\n"
          "motion and follows a jump after FRAMES / 2 + 1 frames",
      &smoothFrames_);
  timings_ = AddFlag("--timings",
                     "add each stage's milliseconds after the other columns: a column STAGE_ms\n"
                     "per stage of the method, as estimate --timings");
  inspect_ = AddValueOption("--inspect", "DIR",
                            "write every inspection bitmap of each frame into DIR, and the\n"
                            "pipeline's console line to standard error",
                            &inspectFolder_);
  AddMaxPixelsOption();
  AddSettingsOption();
}

int VideoCommand::Run(Console& console) {
  if (arguments().size() != 1) return UsageError("give one video file", console);
  // The count tells an option given with an empty value from one not given; the string is empty in
  // both cases.
  if (out_->count() > 0 && outFile_.empty()) return UsageError("--out needs a file", console);
  std::string methodProblem;
  const std::optional<EstimationMethod> method = ChosenMethod(&methodProblem);
  if (!method) return UsageError(methodProblem, console);
  const std::optional<int> threads = ChosenThreads(&methodProblem);
  if (!threads) return UsageError(methodProblem, console);
  // 0 means no smoothing. The parser accepts 1 and up, so a user's value cannot be mistaken for
  // it, and the tests below need only smoothFrames > 0.
  int smoothFrames = 0;
  if (smooth_->count() > 0 && !ParseInt(smoothFrames_, 1, kMaxSmoothFrames, &smoothFrames)) {
    return UsageError("--smooth wants a whole number of frames from 1 to " +
                          std::to_string(kMaxSmoothFrames) + ", not \"" + smoothFrames_ + "\"",
                      console);
  }
  const std::optional<int64_t> maxPixels = ChosenMaxPixels(&methodProblem);
  if (!maxPixels) return UsageError(methodProblem, console);
  const std::optional<MethodOptions> options = ChosenSettings(&methodProblem);
  if (!options) return UsageError(methodProblem, console);
  const std::string path = arguments()[0];
  std::string readerProblem;
  std::unique_ptr<VideoReader> reader = readers_(&readerProblem);
  if (reader == nullptr) {
    console.Error("trellon-cli video: cannot read videos: " + readerProblem);
    return kExitInput;
  }
  // The limit goes in before Open, so that it is already in force when the file is first examined.
  reader->SetMaxPixels(*maxPixels);
  if (!reader->Open(path)) {
    // A reader may give no reason for a failed Open; the message then ends at the file's name,
    // without a dangling colon.
    const std::string why = reader->StopReason().empty() ? "" : ": " + reader->StopReason();
    console.Error("trellon-cli video: cannot open the video file " + PrintableName(path) + why);
    return kExitInput;
  }

  // Declared before the run, which gets only a plain pointer to it: locals are destroyed in
  // reverse order, so the inspection outlives its user.
  const std::unique_ptr<Inspection> inspection =
      MakeCommandInspection(inspect_->count() > 0, inspectFolder_, console);
  // The reader belongs to the run from here on and the local pointer is null. Threads, smoothing
  // and the marked file are set before the first Next, so that they cover frame 0 too.
  VideoRun run(std::move(reader), inspection.get(), *method, *options);
  run.runner().methodEstimator().edges().SetThreads(*threads);
  run.runner().SetSmoothing(smoothFrames);
  if (out_->count() > 0) run.WriteMarkedFramesTo(outFile_);
  // An --out file that cannot be written is said once, when it fails, with its cause; the frames
  // are still estimated and printed, and the exit status tells of the missing file at the end.
  bool outFailureSaid = false;
  auto sayOutFailure = [&] {
    if (outFailureSaid || run.end().outProblem.empty()) return;
    console.Error("trellon-cli video: cannot write the video file " + outFile_ + ": " +
                  run.end().outProblem + "; the frames are still estimated");
    outFailureSaid = true;
  };

  std::vector<std::string> header = {"frame", "x", "y", "ms"};
  // The header and the rows are built under the same two conditions in the same order; change both
  // together. The edge method with --smooth and --timings has 4 + 2 + 3 = 9 columns.
  if (smoothFrames > 0) header.insert(header.end(), {"raw_x", "raw_y"});
  const bool timings = timings_->count() > 0;
  if (timings) {
    for (const StageTime& stage : MethodStages(*method)) {
      header.push_back(std::string(stage.name) + "_ms");
    }
  }
  console.out() << CsvRecord(header);
  VideoRunFrame frame;
  while (run.Next(&frame)) {
    const VanishingPoint point = frame.run.estimate.point;
    // The number comes from the run, not from counting rows: when frames 1 and 4 of six were
    // dropped, the rows are numbered 0, 2, 3, 5.
    std::vector<std::string> row = {std::to_string(frame.number), std::to_string(point.x),
                                    std::to_string(point.y),
                                    FormatMilliseconds(frame.run.Milliseconds())};
    if (smoothFrames > 0) {
      row.insert(row.end(), {std::to_string(frame.run.raw.x), std::to_string(frame.run.raw.y)});
    }
    if (timings) {
      for (const StageTime& stage : frame.run.summary.stages) {
        row.push_back(FormatMilliseconds(stage.ms));
      }
    }
    // Flushed per row, so that a program reading through a pipe gets each frame as it is done, and
    // a row is out before any error about it.
    console.out() << CsvRecord(row) << std::flush;
    sayOutFailure();
  }
  // Asked once more for a failure that shows only after the last row, or when the loop body never
  // ran.
  sayOutFailure();

  const VideoRunEnd& end = run.end();
  for (const std::string& note : VideoEndNotes(end, PrintableName(path))) {
    console.Error("trellon-cli video: " + note);
  }
  // Tested before the --out failure, so a video without a single estimated frame gives 2 even if
  // the output file failed too. A truncated file that gave 5 of 6 frames passes here and can still
  // end with 0.
  if (end.framesEstimated == 0) {
    console.Error("trellon-cli video: no frame could be read from " + PrintableName(path));
    return kExitInput;
  }
  return outFailureSaid ? kExitOutput : kExitOk;
}

}  // namespace trellon::cli
