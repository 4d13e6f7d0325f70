// Motion-JPEG AVI files laid out chunk by chunk, for what no writer makes on request: frames the
// writer dropped (a "00dc" chunk of no bytes), with or without the "idx1" index that names them.
#ifndef TRELLON_TESTING_HANDMADE_AVI_H_
#define TRELLON_TESTING_HANDMADE_AVI_H_

#include <string>
#include <vector>

namespace trellon::testing {

// An AVI file of one Motion-JPEG stream of `width` x `height` frames at 25 per second: frame i's
// chunk holds `packets[i]` (a JPEG picture; empty for a dropped frame). The header counts every
// chunk as a frame, as writers do. With `withIndex`, an "idx1" index follows the frames, a dropped
// frame's entry of size 0 without the key-frame flag.
std::string HandmadeAvi(const std::vector<std::string>& packets, int width, int height,
                        bool withIndex);

}  // namespace trellon::testing

#endif  // TRELLON_TESTING_HANDMADE_AVI_H_
