// Decoding of picture files and bytes with OpenCV's decoders, refusing the formats whose decoder
// can end the process on a malformed file. A picture is chosen by its content, not its name (a PNG
// named .bmp still loads), so every file of a listed folder reaches these decoders.
#ifndef TRELLON_IO_PICTURE_DECODING_H_
#define TRELLON_IO_PICTURE_DECODING_H_

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace trellon {

// True when the bytes start like a DICOM file ("DICM" after a 128-byte preamble). Its decoder
// asserts, aborting the whole program, on a cut-off or corrupt file; walkway pictures are never
// medical images, so such files are refused before any decoder sees them.
bool LooksLikeDicom(const uint8_t* data, size_t size);

// cv::imread / cv::imdecode with `flags`; an empty Mat for what cannot be read (anything but a
// regular file, too), what fails to decode (decoder exceptions included) and what is refused above.
cv::Mat DecodePictureFile(const std::string& path, int flags);
cv::Mat DecodePictureBytes(const std::vector<uint8_t>& bytes, int flags);

// Why DecodePictureFile could not read `path`, for the message that names it: "no such file",
// "a folder", a pipe or device, "an empty file", or that its contents do not decode as a picture.
std::string UnreadablePictureReason(const std::string& path);

}  // namespace trellon

#endif  // TRELLON_IO_PICTURE_DECODING_H_
