/*
 * Turns a dropped-frame count into a notice for the user.
 */
#include "io/video_reader.h"

namespace trellon {

std::string DroppedFramesText(int64_t dropped) {
  // Only 1 takes "frame ... was"; 0 would read "0 dropped frames".
  return std::to_string(dropped) +
         (dropped == 1 ? " dropped frame (empty in the file) was"
                       : " dropped frames (empty in the file) were") +
         " skipped; every frame keeps its number in the file";
}

}  // namespace trellon
