#include "estimation/video_run.h"

#include <opencv2/imgproc.hpp>
#include <utility>

namespace trellon {

namespace {

// The --out file's frame rate when the source does not say its own.
constexpr double kFallbackFps = 30.0;

// The writer's cause of failure; a failure is never taken for success for want of one.
std::string ProblemOf(const MotionJpegWriter& writer) {
  return writer.Problem().empty() ? "the file could not be written" : writer.Problem();
}

// The header's frame count as a whole number: 0 for none (or nonsense), never past what a count
// can hold.
int64_t WholeFrameCount(double announced) {
  constexpr double kMostFrames = 1e15;
  if (!(announced > 0)) return 0;
  return static_cast<int64_t>(announced < kMostFrames ? announced : kMostFrames);
}

}  // namespace

bool VideoRunEnd::LooksTruncated() const {
  return framesEstimated > 0 && announcedFrames > framesEstimated + framesDropped;
}

std::vector<std::string> VideoEndNotes(const VideoRunEnd& end, const std::string& shownName) {
  std::vector<std::string> notes;
  // A refused frame is the frame run's own sentence; a damaged one ends the video as a cut would,
  // the frames before it standing.
  if (end.stop == VideoStop::kRefusedFrame) notes.push_back(end.stopDetail);
  if (end.stop == VideoStop::kUnreadableFrame) notes.push_back(shownName + ": " + end.stopDetail);
  if (end.framesDropped > 0)
    notes.push_back(shownName + ": " + DroppedFramesText(end.framesDropped));
  if (end.LooksTruncated()) {
    notes.push_back(shownName + " ended after " +
                    std::to_string(end.framesEstimated + end.framesDropped) + " of " +
                    std::to_string(end.announcedFrames) + " frames; the file looks truncated");
  }
  return notes;
}

VideoRun::VideoRun(std::unique_ptr<VideoReader> reader, Inspection* inspection,
                   EstimationMethod method, const MethodOptions& options)
    : reader_(std::move(reader)), runner_(inspection, method, options), fps_(reader_->Fps()) {
  end_.announcedFrames = WholeFrameCount(reader_->AnnouncedFrames());
}

VideoRun::~VideoRun() = default;

bool VideoRun::Next(VideoRunFrame* frame) {
  if (ended_) return false;
  cv::Mat source;
  if (reader_->Read(&source)) {
    ++end_.framesRead;
    std::string refused;
    if (runner_.Run(source, &frame->run, &refused)) {
      frame->number = reader_->FrameNumber();
      frame->sourceSize = source.size();
      frame->workSize = runner_.markedFrame().size();
      ++end_.framesEstimated;
      if (!outPath_.empty()) WriteMarked(frame->number);
      return true;
    }
    end_.stop = VideoStop::kRefusedFrame;
    end_.stopDetail = refused;
  } else if (!reader_->StopReason().empty()) {
    end_.stop = VideoStop::kUnreadableFrame;
    end_.stopDetail = reader_->StopReason();
  }
  end_.framesDropped = reader_->DroppedFrames();
  Finish();
  return false;
}

void VideoRun::WriteMarked(int64_t number) {
  if (!end_.outProblem.empty()) return;
  const cv::Mat& marked = runner_.markedFrame();
  if (!writer_.IsOpen()) {
    writerSize_ = marked.size();
    if (!writer_.Open(outPath_, writerSize_, fps_ > 0 ? fps_ : kFallbackFps)) {
      end_.outProblem = ProblemOf(writer_);
      return;
    }
  }
  // The frames the source dropped before this one are dropped in the file too, so that its frames
  // keep their numbers and times.
  bool written = true;
  for (; outFrames_ < number && written; ++outFrames_) written = writer_.WriteDropped();
  outFrames_ = number + 1;
  // A video holds frames of one size; a stream that changes size mid-way is fitted to the first.
  if (marked.size() != writerSize_) {
    cv::Mat fitted;
    cv::resize(marked, fitted, writerSize_, 0, 0, cv::INTER_LINEAR);
    written = written && writer_.Write(fitted);
  } else {
    written = written && writer_.Write(marked);
  }
  if (!written) end_.outProblem = ProblemOf(writer_);
}

void VideoRun::Finish() {
  ended_ = true;
  if (writer_.IsOpen() && !writer_.Finish()) end_.outProblem = ProblemOf(writer_);
}

}  // namespace trellon
