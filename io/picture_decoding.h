// Decoding of picture files and bytes with OpenCV's decoders, refusing the formats whose decoder
// can end the process on a malformed file and the pictures above a pixel limit. A picture is
// chosen by its content, not its name (a PNG named .bmp still loads), so every file of a listed
// folder reaches these decoders.
#ifndef TRELLON_IO_PICTURE_DECODING_H_
#define TRELLON_IO_PICTURE_DECODING_H_

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace trellon {

// Pictures with more pixels than this are refused unless the caller sets another limit: 100
// megapixels, well above any camera's. The edge method needs about 35 bytes a pixel, so a
// picture at the limit costs about 3.5 GB.
inline constexpr int64_t kDefaultMaxPixels = 100'000'000;

// Why a picture file or buffer gave no picture (or, from the still run, a picture no estimate).
struct PictureProblem {
  enum Kind {
    kNone,
    kUnreadable,   // missing, not a regular file, damaged, not a picture
    kTooLarge,     // above the pixel limit, or above what OpenCV's decoders take
    kOutOfMemory,  // memory ran out decoding or estimating it
  };
  Kind kind = kNone;
  // For the message that names the picture: "too large: 30000 x 20000 (600000000 pixels, above
  // the limit of 100000000)", "a symbolic link loop", ...
  std::string reason;
};

// True when the bytes start like a DICOM file ("DICM" after a 128-byte preamble). Its decoder
// asserts, aborting the whole program, on a cut-off or corrupt file; walkway pictures are never
// medical images, so such files are refused before any decoder sees them.
bool LooksLikeDicom(const uint8_t* data, size_t size);

// cv::imread / cv::imdecode with `flags`; an empty Mat for what cannot be read (anything but a
// regular file, too), what fails to decode (decoder exceptions included), what is refused above,
// and a picture of more than `maxPixels` pixels (at least 1). That size is read from the header
// first (BMP, PNG, JPEG), so such a picture is refused before its pixels are decoded; other
// formats are refused once decoded. `problem` (may be null) says why the Mat is empty.
cv::Mat DecodePictureFile(const std::string& path, int flags, int64_t maxPixels,
                          PictureProblem* problem);
cv::Mat DecodePictureBytes(const std::vector<uint8_t>& bytes, int flags, int64_t maxPixels,
                           PictureProblem* problem);
// The same with kDefaultMaxPixels, when the reason does not matter.
cv::Mat DecodePictureFile(const std::string& path, int flags);
cv::Mat DecodePictureBytes(const std::vector<uint8_t>& bytes, int flags);

// "too large: 30000 x 20000 (600000000 pixels, above the limit of 100000000)".
std::string TooLargeReason(int64_t width, int64_t height, int64_t maxPixels);
// True when a `width` x `height` picture has more than `maxPixels` pixels.
bool MorePixelsThan(int64_t width, int64_t height, int64_t maxPixels);

// Why DecodePictureFile could not read `path` as the file system sees it: "no such file",
// "a folder", a pipe or device, "a symbolic link loop", "an empty file", or that its contents do
// not decode as a picture.
std::string UnreadablePictureReason(const std::string& path);

}  // namespace trellon

#endif  // TRELLON_IO_PICTURE_DECODING_H_
