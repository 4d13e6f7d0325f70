// The run over a video file that the command line and the Python module make: read each frame,
// put it through the frame run (frame_run.h), write the marked frames into an --out file when one
// is asked for, and count. The run ends as data, VideoRunEnd: the counts, why it stopped, and what
// became of the --out file; each face words that its own way (messages and exit status, warnings
// and exceptions), VideoEndNotes giving the sentences they share.
//
// The reader is the face's: trellon-cli's comes from its video module, so that this room never
// needs OpenCV's video library (io/video_reader.h).
#ifndef TRELLON_ESTIMATION_VIDEO_RUN_H_
#define TRELLON_ESTIMATION_VIDEO_RUN_H_

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "estimation/frame_run.h"
#include "io/motion_jpeg_writer.h"
#include "io/video_reader.h"

namespace trellon {

// One estimated frame: its number in the file (from 0, dropped frames counted), its frame run
// (the point in the working image's pixels), and the sizes of the source frame and the working
// image.
struct VideoRunFrame {
  int64_t number = 0;
  FrameRunResult run;
  cv::Size sourceSize, workSize;
};

// Why a video run stopped.
enum class VideoStop {
  kEnd,              // the file's end: every frame was read
  kUnreadableFrame,  // the reader stopped early: a damaged or too large frame, a read error
  kRefusedFrame,     // the frame run refused a frame (too flat, too narrow, ...)
};

struct VideoRunEnd {
  int64_t framesRead = 0;       // the frames the reader delivered, a refused one included
  int64_t framesEstimated = 0;  // the frames estimated, each a row of the run
  int64_t framesDropped = 0;    // the frames the file's writer dropped, passed over
  int64_t announcedFrames = 0;  // the count in the file's header, dropped ones included; 0: none
  VideoStop stop = VideoStop::kEnd;
  // Why it stopped early, without the file's name ("frame 3 does not decode as a JPEG picture");
  // empty after kEnd.
  std::string stopDetail;
  // Why the --out file could not be written ("No space left on device"), the file then left out;
  // empty when it was written or none was asked for.
  std::string outProblem;

  // Whether the header announces more frames than the run reached (estimated and dropped ones): a
  // file cut short. Only a run that estimated a frame is said to be truncated.
  bool LooksTruncated() const;
};

// What the end says, in order, each sentence without the program's name: the frame that stopped
// the run, the dropped frames, a file that looks truncated. `shownName` is the file's name as the
// face shows it. Nothing of the --out file, nor of a run that estimated no frame: the faces say
// those in their own terms.
std::vector<std::string> VideoEndNotes(const VideoRunEnd& end, const std::string& shownName);

class VideoRun {
 public:
  // `reader` is the face's, with the file open (a face says itself what a file that does not open
  // is); `inspection` is not owned, must outlive the run and may be null. `options` must be valid
  // (MethodOptions::IsValid).
  VideoRun(std::unique_ptr<VideoReader> reader, Inspection* inspection, EstimationMethod method,
           const MethodOptions& options = MethodOptions());
  ~VideoRun();
  VideoRun(const VideoRun&) = delete;
  VideoRun& operator=(const VideoRun&) = delete;

  // The frame run, to set its threads and smoothing before the first frame.
  FrameRunner& runner() { return runner_; }
  // Writes the marked working frames into `path`, a Motion-JPEG AVI at the source's frame rate,
  // the source's dropped frames dropped in it too. A file that cannot be written is abandoned
  // (end().outProblem says why) and the run goes on without it.
  void WriteMarkedFramesTo(const std::string& path) { outPath_ = path; }

  // The next estimated frame; false at the end, end() then whole.
  bool Next(VideoRunFrame* frame);
  // The counts so far; outProblem is set from the frame whose writing failed on.
  const VideoRunEnd& end() const { return end_; }

 private:
  void WriteMarked(int64_t number);
  void Finish();

  std::unique_ptr<VideoReader> reader_;
  FrameRunner runner_;
  std::string outPath_;
  MotionJpegWriter writer_;
  double fps_ = 0;  // the source's, 0 when it says none
  cv::Size writerSize_;
  int64_t outFrames_ = 0;  // the source's frames the --out file holds, dropped ones included
  bool ended_ = false;
  VideoRunEnd end_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_VIDEO_RUN_H_
