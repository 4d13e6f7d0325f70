// trellon-cli video [--out FILE.avi] [--timings] [--inspect DIR] FILE
//
// Runs the frame run on every frame of a video file: resize to a width of 640, Process, and print
// CSV "frame,x,y,ms" (frame counted from 0, the point in the resized frame's pixels), with
// --timings a column STAGE_ms per stage of the method after the others. With --out
// the resized frames are written with the estimate marked by a white circle. A file that ends
// before the frame count its header announces is reported as truncated on the error stream. Exit
// status: 0 at least one frame processed, 1 usage, 2 the file cannot be opened or holds no readable
// frame, 4 the --out file cannot be written.
#ifndef TRELLON_CLI_VIDEO_COMMAND_H_
#define TRELLON_CLI_VIDEO_COMMAND_H_

#include <string>

#include "cli/command.h"
#include "io/video_reader.h"

namespace trellon::cli {

class VideoCommand : public Command {
 public:
  // `readers` gives the reader of each file the command plays.
  VideoCommand(CLI::App* program, VideoReaderFactory readers);
  int Run(Console& console) override;

 private:
  VideoReaderFactory readers_;
  CLI::Option* out_;
  CLI::Option* inspect_;
  CLI::Option* smooth_;
  CLI::Option* timings_;
  std::string outFile_, inspectFolder_, smoothFrames_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_VIDEO_COMMAND_H_
