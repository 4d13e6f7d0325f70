// Inspection: where the pipeline's inspection output goes (the named bitmaps and windows that show
// intermediate images). The estimator is handed one; the pipeline never knows whether it writes
// files, shows windows, both or nothing.
//
// Bitmap names are bare file names ("phase.bmp"); the implementation decides the folder. Images are
// 8-bit 1- or 3-channel for Save; Show also takes 32-bit float images (0 black, 1 white).
#ifndef TRELLON_PIPELINE_INSPECTION_H_
#define TRELLON_PIPELINE_INSPECTION_H_

#include <opencv2/core.hpp>
#include <string>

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
  // Writes a bitmap; a failed write is ignored.
  virtual void Save(const std::string& /*name*/, const cv::Mat& /*image*/) {}
  // Shows an image in a named window, created on first use.
  virtual void Show(const std::string& /*window*/, const cv::Mat& /*image*/) {}
  // Lets the windows redraw for about this many milliseconds.
  virtual void WaitEvents(int /*milliseconds*/) {}
  // A line for the console ("Num Line Seg: 12 \n").
  virtual void Print(const std::string& /*text*/) {}
};

// The inspection that writes and shows nothing, shared by every stage handed none; it keeps no
// state, so threads may share it.
Inspection& NoInspection();

// Writes every bitmap into one folder, created when the first bitmap is written. Shows nothing and
// never waits.
class FolderInspection : public Inspection {
 public:
  explicit FolderInspection(std::string folder) : folder_(std::move(folder)) {}
  bool Enabled() const override { return true; }
  void Save(const std::string& name, const cv::Mat& image) override;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_INSPECTION_H_
