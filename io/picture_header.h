// The size a picture file declares in its header, read without decoding it, so that a small file
// promising a huge picture can be refused before a decoder allocates its pixels. BMP, PNG and JPEG
// headers are read (the formats walkway pictures come in); other formats are left to the check of
// the decoded size.
#ifndef TRELLON_IO_PICTURE_HEADER_H_
#define TRELLON_IO_PICTURE_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <functional>

namespace trellon {

// Reads up to `size` bytes at `offset` of a file or buffer into `out`; returns how many it read
// (fewer at the end, 0 past it).
using ByteReader = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

enum class PictureFormat { kUnknown, kBmp, kPng, kJpeg };

struct DeclaredSize {
  PictureFormat format = PictureFormat::kUnknown;
  // In pixels; both 0 when the format is unknown or its header does not say (a JPEG whose frame
  // header comes after the first scan, a BMP cut off in its header). A BMP stored bottom-up
  // declares a negative height; its size here is positive.
  int64_t width = 0;
  int64_t height = 0;
  int bitsPerPixel = 0;  // a BMP's; 0 for the others

  bool Known() const { return width > 0 && height > 0; }
  int64_t Pixels() const { return width * height; }
};

// The format by its first bytes and the size its header declares. Reads a few dozen bytes for BMP
// and PNG; for JPEG it walks the marker segments up to the frame header, a bounded number of them.
DeclaredSize ReadDeclaredSize(const ByteReader& read);

// The same for a buffer in memory.
DeclaredSize ReadDeclaredSize(const uint8_t* data, size_t size);

}  // namespace trellon

#endif  // TRELLON_IO_PICTURE_HEADER_H_
