// Picture bombs for tests: tiny files whose headers declare a huge picture. A decoder that
// believed them would allocate gigabytes; the pixel limit must refuse them from the header.
#ifndef TRELLON_TESTING_PICTURE_BOMBS_H_
#define TRELLON_TESTING_PICTURE_BOMBS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace trellon::testing {

// A one-pixel PNG with `width` x `height` written into its header (its checksum too).
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height);
// An 8 x 8 BMP whose header declares `width` x `height` (a negative height: stored top-down).
std::vector<uint8_t> BmpDeclaring(int32_t width, int32_t height);
// An 8 x 8 baseline JPEG whose frame header declares `width` x `height`.
std::vector<uint8_t> JpegDeclaring(uint16_t width, uint16_t height);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace trellon::testing

#endif  // TRELLON_TESTING_PICTURE_BOMBS_H_
