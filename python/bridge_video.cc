// The bridge's video: the frames of a file, or frames handed over one by one, through the shared
// frame run, with the command line's messages at the end.
#include <filesystem>
#include <system_error>

#include "estimation/frame_run.h"
#include "estimation/point_smoother.h"
#include "io/video_source.h"
#include "python/bridge.h"

namespace trellon::python {

namespace {

// The run of frame `number` as a row: the working frame's point and the source frame's.
FrameEstimate RowOf(const FrameRunResult& run, int64_t number, cv::Size source, cv::Size work) {
  FrameEstimate row;
  row.frame = number;
  row.estimate.x = run.estimate.point.x;
  row.estimate.y = run.estimate.point.y;
  row.estimate.score = run.estimate.score;
  row.estimate.found = run.estimate.found;
  row.estimate.ms = run.Milliseconds();
  row.raw = {run.raw.x, run.raw.y};
  if (run.estimate.found) {
    row.sourceX = (row.estimate.x + 0.5) * source.width / work.width - 0.5;
    row.sourceY = (row.estimate.y + 0.5) * source.height / work.height - 0.5;
  }
  return row;
}

}  // namespace

int MaxSmoothFrames() { return kMaxSmoothFrames; }

struct VideoFrames::State {
  State(const std::string& file, EstimationMethod method) : path(file), runner(nullptr, method) {
    runner.methodEstimator().edges().SetThreads(0);  // one video, one estimate at a time
  }
  std::string path;
  VideoFileSource video;
  FrameRunner runner;
  double announcedFrames = 0;
  int done = 0;
  bool ended = false;
  std::vector<std::string> endMessages;
};

VideoFrames::VideoFrames(const std::string& path, const std::string& method, int64_t maxPixels,
                         int smoothFrames)
    : state_(std::make_unique<State>(path, *ParseMethodName(method))) {
  state_->video.SetMaxPixels(maxPixels);
  state_->runner.SetSmoothing(smoothFrames);
  if (!state_->video.Open(path)) {
    const std::string why =
        state_->video.StopReason().empty() ? "" : ": " + state_->video.StopReason();
    throw UnreadablePicture(UnreadablePicture::KindOf(path),
                            "cannot open the video file " + path + why);
  }
  state_->announcedFrames = state_->video.AnnouncedFrames();
}

VideoFrames::~VideoFrames() = default;

bool VideoFrames::Next(FrameEstimate* estimate) {
  State& s = *state_;
  if (s.ended) return false;
  cv::Mat frame;
  if (s.video.Read(&frame)) {
    std::string refused;
    FrameRunResult run;
    if (s.runner.Run(frame, &run, &refused)) {
      *estimate = RowOf(run, s.video.FrameNumber(), frame.size(), s.runner.markedFrame().size());
      ++s.done;
      return true;
    }
    s.endMessages.push_back(refused);
  }
  // A damaged frame ends the video as a cut would; the frames before it stand.
  s.ended = true;
  if (!s.video.StopReason().empty()) s.endMessages.push_back(s.path + ": " + s.video.StopReason());
  const int64_t dropped = s.video.DroppedFrames();
  if (dropped > 0) s.endMessages.push_back(s.path + ": " + DroppedFramesText(dropped));
  // The header's count holds the dropped frames too.
  const int64_t reached = s.done + dropped;
  if (s.done > 0 && s.announcedFrames > static_cast<double>(reached)) {
    s.endMessages.push_back(s.path + " ended after " + std::to_string(reached) + " of " +
                            std::to_string(static_cast<long>(s.announcedFrames)) +
                            " frames; the file looks truncated");
  }
  return false;
}

const std::vector<std::string>& VideoFrames::EndMessages() const { return state_->endMessages; }

int VideoFrames::FramesDone() const { return state_->done; }

long VideoFrames::AnnouncedFrames() const { return static_cast<long>(state_->announcedFrames); }

struct FrameStream::State {
  explicit State(EstimationMethod method) : runner(nullptr, method) {
    runner.methodEstimator().edges().SetThreads(0);  // one stream, one estimate at a time
  }
  FrameRunner runner;
  int done = 0;
};

FrameStream::FrameStream(const std::string& method, int smoothFrames)
    : state_(std::make_unique<State>(*ParseMethodName(method))) {
  state_->runner.SetSmoothing(smoothFrames);
}

FrameStream::~FrameStream() = default;

bool FrameStream::Next(const cv::Mat& frame, FrameEstimate* estimate, std::string* refused) {
  FrameRunResult run;
  if (!state_->runner.Run(frame, &run, refused)) return false;
  *estimate = RowOf(run, state_->done++, frame.size(), state_->runner.markedFrame().size());
  return true;
}

}  // namespace trellon::python
