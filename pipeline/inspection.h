// Inspection: where the pipeline's inspection output goes (the named bitmaps and windows that show
// intermediate images). The estimator is handed one; the pipeline never knows whether it writes
// files, shows windows, both or nothing.
//
// Bitmap names are bare file names ("phase.bmp"); the implementation decides the folder. Images are
// 8-bit 1- or 3-channel for Save; Show also takes 32-bit float images (0 black, 1 white).
#ifndef TRELLON_PIPELINE_INSPECTION_H_
#define TRELLON_PIPELINE_INSPECTION_H_

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "io/bitmap_writer.h"

namespace trellon {

// How long a stage lets its windows redraw after showing or saving its images, in milliseconds:
// the line-evidence stage and the vote wait this long, the segment extraction twice as long.
inline constexpr int kStageWindowWaitMs = 5;
inline constexpr int kSegmentWindowWaitMs = 10;

class Inspection {
 public:
  virtual ~Inspection() = default;
  // False when Save and Show do nothing, so that stages can skip building inspection images.
  virtual bool Enabled() const { return false; }
  // Writes a bitmap; a failed write does not stop the run (a writer may report it).
  virtual void Save(const std::string& /*name*/, const cv::Mat& /*image*/) {}
  // Shows an image in a named window, created on first use.
  virtual void Show(const std::string& /*window*/, const cv::Mat& /*image*/) {}
  // Lets the windows redraw for about this many milliseconds.
  virtual void WaitEvents(int /*milliseconds*/) {}
  // A line for the console ("Num Line Seg: 12 \n").
  virtual void Print(const std::string& /*text*/) {}
  // Returns once every bitmap saved so far is in its file: bitmaps may be written in the
  // background, so whatever reads them calls this first.
  virtual void Flush() {}
  // Whether the debug-only output is wanted as well: the edge maps' and the density's windows, the
  // bitmaps made only for them, the texture votes and the segment count line. Each inspection
  // decides for itself (on unless turned off; the dialog's follows its Debug box), so estimators
  // with different inspections run side by side without touching each other's output.
  virtual bool Debug() const { return debug_; }
  void SetDebug(bool debug) { debug_ = debug; }

 private:
  bool debug_ = true;
};

// The inspection that writes and shows nothing, shared by every stage handed none; it keeps no
// state, so threads may share it.
Inspection& NoInspection();

// Writes every bitmap into one folder, created when the first bitmap is written, through a
// background BitmapWriter: Save copies the image and returns; a bitmap of the same name saved again
// before the first was written replaces it. Destruction writes what is still waiting. Shows nothing
// and never waits for the windows.
class FolderInspection : public Inspection {
 public:
  // Writes through its own writer, which reports failed bitmaps to `report` (standard error when
  // it is empty).
  explicit FolderInspection(std::string folder, BitmapWriter::FailureReport report = nullptr);
  // Writes through `writer`, which is not owned and must outlive this inspection (several folders
  // may share one writer thread).
  FolderInspection(std::string folder, BitmapWriter* writer);
  ~FolderInspection() override;
  bool Enabled() const override { return true; }
  void Save(const std::string& name, const cv::Mat& image) override;
  void Flush() override;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::unique_ptr<BitmapWriter> ownWriter_;
  BitmapWriter* writer_;
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_INSPECTION_H_
