// The reader over VideoFileSource: the one unit of the VideoReader seam that links OpenCV's video
// library.
#include "io/video_reader.h"
#include "io/video_source.h"

namespace trellon {

namespace {

class VideoFileReader : public VideoReader {
 public:
  bool Open(const std::string& path) override { return source_.Open(path); }
  bool Read(cv::Mat* frame) override { return source_.Read(frame); }
  const std::string& StopReason() const override { return source_.StopReason(); }
  double AnnouncedFrames() const override { return source_.AnnouncedFrames(); }
  double Fps() const override { return source_.Fps(); }
  int64_t FrameNumber() const override { return source_.FrameNumber(); }
  int64_t DroppedFrames() const override { return source_.DroppedFrames(); }
  void SetMaxPixels(int64_t maxPixels) override { source_.SetMaxPixels(maxPixels); }

 private:
  VideoFileSource source_;
};

}  // namespace

std::unique_ptr<VideoReader> MakeVideoFileReader(std::string* /*problem*/) {
  return std::make_unique<VideoFileReader>();
}

}  // namespace trellon
