// VideoReader: the frames of a video file as the command line's video command reads them, behind
// an interface that names nothing of OpenCV's video library. A program that only sometimes plays
// video (trellon-cli) so reaches the reader through a module it loads when it first needs one,
// and does not pay for loading that library (and GStreamer and FFmpeg with it) at every start.
// MakeVideoFileReader is the reader itself, for the programs that link the library anyway.
#ifndef TRELLON_IO_VIDEO_READER_H_
#define TRELLON_IO_VIDEO_READER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace trellon {

// The calls of VideoFileSource (video_source.h) that a face playing a file needs; each means
// what it means there.
class VideoReader {
 public:
  virtual ~VideoReader() = default;
  virtual bool Open(const std::string& path) = 0;
  virtual bool Read(cv::Mat* frame) = 0;
  virtual const std::string& StopReason() const = 0;
  virtual double AnnouncedFrames() const = 0;
  virtual double Fps() const = 0;
  virtual int64_t FrameNumber() const = 0;
  virtual int64_t DroppedFrames() const = 0;
  virtual void SetMaxPixels(int64_t maxPixels) = 0;
};

// A new reader; null when none can be had, with *problem saying why (the video module that could
// not be loaded, say).
using VideoReaderFactory = std::function<std::unique_ptr<VideoReader>(std::string* problem)>;

// A reader over VideoFileSource in this program's own code; never null.
std::unique_ptr<VideoReader> MakeVideoFileReader(std::string* problem);

// What the end of a video says of its `dropped` frames (more than 0): "2 dropped frames (empty in
// the file) were skipped; every frame keeps its number in the file".
std::string DroppedFramesText(int64_t dropped);

}  // namespace trellon

#endif  // TRELLON_IO_VIDEO_READER_H_
