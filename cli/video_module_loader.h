// The video reader of the trellon-cli program: from the video module, trellon-video.so, loaded the
// first time the video command asks for a reader. So every other command starts without OpenCV's
// video library and the hundred libraries it brings (GStreamer, FFmpeg): the module is looked for
// beside the program (the build tree) and then in ../lib/trellon from it (an installed program).
// The tests, which link the reader itself, use MakeVideoFileReader instead.
#ifndef TRELLON_CLI_VIDEO_MODULE_LOADER_H_
#define TRELLON_CLI_VIDEO_MODULE_LOADER_H_

#include <memory>
#include <string>

#include "io/video_reader.h"

namespace trellon::cli {

// The module's file name.
inline constexpr char kVideoModuleName[] = "trellon-video.so";

// A reader from the module; null when it cannot be loaded, with *problem naming where it was
// looked for and why it failed.
std::unique_ptr<VideoReader> LoadVideoReader(std::string* problem);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_VIDEO_MODULE_LOADER_H_
