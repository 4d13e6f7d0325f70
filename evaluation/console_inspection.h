// The command line's inspection output. Without --inspect the pipeline gets a disabled Inspection
// (no bitmaps, no windows, no waits, no console lines). With --inspect DIR every bitmap goes into
// DIR and the pipeline's console line goes to the error stream, since standard output holds the
// machine-readable results.
#ifndef TRELLON_EVALUATION_CONSOLE_INSPECTION_H_
#define TRELLON_EVALUATION_CONSOLE_INSPECTION_H_

#include <filesystem>
#include <memory>
#include <string>

#include "evaluation/console.h"
#include "pipeline/inspection.h"

namespace trellon {

// The first bitmap that fails for each cause, as a warning on the console ("cannot write the
// inspection bitmap ..."). With `folder`, a cause that keeps the whole folder from taking files
// was said by PrepareInspectionFolder and is not said again.
BitmapWriter::FailureReport ReportBitmapFailures(Console& console, const std::string& folder = "");

// Bitmaps into one folder, console lines to the error stream. Never shows or waits.
class ConsoleFolderInspection : public FolderInspection {
 public:
  ConsoleFolderInspection(const std::string& folder, Console& console)
      : FolderInspection(folder, ReportBitmapFailures(console, folder)), console_(console) {}
  void Print(const std::string& text) override;

 private:
  Console& console_;
};

// For a batch with several workers: each picture's bitmaps go into a sub-folder of DIR named after
// the picture ("DIR/walk_0001.bmp/phase.bmp"), so workers never overwrite each other's bitmaps.
// The pictures' bitmaps share one writer thread; destruction writes what is still waiting.
// Workers given the same `report` name each cause once between them.
class PerPictureInspection : public Inspection {
 public:
  PerPictureInspection(std::string folder, Console& console, BitmapWriter::FailureReport report)
      : folder_(std::move(folder)), console_(console), writer_(std::move(report)) {}
  // Sends the following output to the picture's sub-folder.
  void SetPicture(const std::string& name);
  bool Enabled() const override { return true; }
  void Save(const std::string& name, const cv::Mat& image) override;
  void Print(const std::string& text) override;
  void Flush() override { writer_.Flush(); }

 private:
  std::string folder_;
  Console& console_;
  BitmapWriter writer_;  // before current_, which writes through it
  std::unique_ptr<FolderInspection> current_;
};

// Makes `folder` (with its parents) when missing; why it cannot take files, empty when it can.
std::string InspectionFolderProblem(const std::string& folder);

// Makes the --inspect folder and, when it cannot take files (it lies under a file, say), says so
// once on the error stream: bitmaps are best effort, so the run goes on without them, but a folder
// asked for and left empty must not go unexplained.
void PrepareInspectionFolder(const std::string& folder, Console& console);

// One run's inspection output: with `inspecting`, the folder prepared as above and every bitmap,
// the debug-only ones included, into it; otherwise no output at all.
std::unique_ptr<Inspection> MakeCommandInspection(bool inspecting, const std::string& folder,
                                                  Console& console);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_CONSOLE_INSPECTION_H_
