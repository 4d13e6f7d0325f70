// trellon-video.so: the video reader of trellon-cli, in a module of its own so that only the video
// command loads OpenCV's video library (cli/video_module_loader.h).
#include "io/video_reader.h"

// A new reader over VideoFileSource, owned by the caller (deleted through VideoReader).
extern "C" __attribute__((visibility("default"))) trellon::VideoReader* trellon_new_video_reader() {
  std::string problem;
  return trellon::MakeVideoFileReader(&problem).release();
}
