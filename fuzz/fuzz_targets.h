// The bodies of the fuzz targets, as plain functions so that the crash reproducers kept in
// fuzz/regressions/ run in the ordinary test suite too. Each returns normally for any input and
// aborts only when a result breaks its contract.
#ifndef TRELLON_FUZZ_FUZZ_TARGETS_H_
#define TRELLON_FUZZ_FUZZ_TARGETS_H_

#include <cstddef>
#include <cstdint>

namespace trellon {

// Makes the process-wide settings the targets rely on (decoder size limit, no inspection output).
void PrepareFuzzing();

// Arbitrary bytes as a ground-truth file, read through ReadGroundTruth.
void FuzzGroundTruth(const uint8_t* data, size_t size);
// Arbitrary bytes decoded as a picture; whatever decodes (small pictures only) goes to Process.
void FuzzPicture(const uint8_t* data, size_t size);
// Arbitrary bytes as a video file, opened and grabbed, each of its first frames (small ones only)
// through the video command's frame preparation: converted to colour and resized to a width of
// 640 (the estimate on it is the picture target's ground).
void FuzzVideo(const uint8_t* data, size_t size);

}  // namespace trellon

#endif  // TRELLON_FUZZ_FUZZ_TARGETS_H_
