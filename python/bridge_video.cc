// The bridge's video: the frames of a file, or frames handed over one by one, through the shared
// frame run, with the command line's messages at the end (estimation/video_run.h).
#include "estimation/frame_run.h"
#include "estimation/point_smoother.h"
#include "estimation/video_run.h"
#include "io/video_reader.h"
#include "python/bridge.h"

namespace trellon::python {

namespace {

// The run of frame `number` as a row: the working frame's point and the source frame's.
FrameEstimate RowOf(const FrameRunResult& run, int64_t number, cv::Size source, cv::Size work) {
  FrameEstimate row;
  row.frame = number;
  row.estimate = EstimateOfRun(run);
  row.raw = {run.raw.x, run.raw.y};
  if (run.estimate.found) {
    // Scales about pixel centres, not corners: the half pixel is added before scaling and taken
    // off after. With a 1920 wide source and a 640 wide working frame, x = 0 becomes 0.5 * 3 - 0.5
    // = 1, the middle of source columns 0 to 2, and x = 100 becomes 301.
    row.sourceX = (row.estimate.x + 0.5) * source.width / work.width - 0.5;
    row.sourceY = (row.estimate.y + 0.5) * source.height / work.height - 0.5;
  }
  return row;
}

}  // namespace

int MaxSmoothFrames() { return kMaxSmoothFrames; }

struct VideoFrames::State {
  State(std::unique_ptr<VideoReader> reader, const std::string& file, EstimationMethod method,
        const MethodOptions& options)
      : path(file), run(std::move(reader), nullptr, method, options) {
    run.runner().methodEstimator().edges().SetThreads(0);  // one video, one estimate at a time
  }
  std::string path;
  VideoRun run;
  // Set once by Next() when the run gives no further frame, and not cleared again.
  bool ended = false;
  std::vector<std::string> endMessages;
};

VideoFrames::VideoFrames(const std::string& path, const std::string& method, int64_t maxPixels,
                         int smoothFrames, const MethodOptions& options) {
  std::string problem;
  std::unique_ptr<VideoReader> reader = MakeVideoFileReader(&problem);
  reader->SetMaxPixels(maxPixels);
  if (!reader->Open(path)) {
    const std::string why = reader->StopReason().empty() ? "" : ": " + reader->StopReason();
    throw UnreadablePicture(UnreadablePicture::KindOf(path),
                            "cannot open the video file " + path + why);
  }
  // The parsed name is dereferenced unchecked, so the method must already be a known one; the
  // Python classes call CheckMethod before they come here.
  state_ = std::make_unique<State>(std::move(reader), path, *ParseMethodName(method), options);
  state_->run.runner().SetSmoothing(smoothFrames);
}

VideoFrames::~VideoFrames() = default;

bool VideoFrames::Next(FrameEstimate* estimate) {
  State& s = *state_;
  // After the end the run is not asked again, so endMessages is filled once and later calls just
  // return false.
  if (s.ended) return false;
  VideoRunFrame frame;
  if (s.run.Next(&frame)) {
    *estimate = RowOf(frame.run, frame.number, frame.sourceSize, frame.workSize);
    return true;
  }
  s.ended = true;
  // The notes are built from the run's end state, which is why they wait until Next() has returned
  // false; before that EndMessages() gives an empty list.
  s.endMessages = VideoEndNotes(s.run.end(), s.path);
  return false;
}

const std::vector<std::string>& VideoFrames::EndMessages() const { return state_->endMessages; }

int VideoFrames::FramesDone() const { return static_cast<int>(state_->run.end().framesEstimated); }

long VideoFrames::AnnouncedFrames() const {
  return static_cast<long>(state_->run.end().announcedFrames);
}

struct FrameStream::State {
  State(EstimationMethod method, const MethodOptions& options) : runner(nullptr, method, options) {
    runner.methodEstimator().edges().SetThreads(0);  // one stream, one estimate at a time
  }
  FrameRunner runner;
  int done = 0;
};

FrameStream::FrameStream(const std::string& method, int smoothFrames, const MethodOptions& options)
    : state_(std::make_unique<State>(*ParseMethodName(method), options)) {
  state_->runner.SetSmoothing(smoothFrames);
}

FrameStream::~FrameStream() = default;

bool FrameStream::Next(const cv::Mat& frame, FrameEstimate* estimate, std::string* refused) {
  FrameRunResult run;
  // A refused frame returns before done is raised, so it uses up no number: if the third frame is
  // refused, the next accepted one is still number 2. The size of markedFrame() is read after Run,
  // because it is this frame's working size that RowOf scales from.
  if (!state_->runner.Run(frame, &run, refused)) return false;
  *estimate = RowOf(run, state_->done++, frame.size(), state_->runner.markedFrame().size());
  return true;
}

}  // namespace trellon::python
