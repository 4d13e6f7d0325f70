/*
 * Checks the declared-size reader against hand-built headers and against the output of OpenCV's
 * encoders. The builders write just the bytes that carry a format and a size, with no pixel data,
 * so a correct answer can come from the header alone. JPEG input is composed: App makes a segment,
 * Concat joins pieces, and Jpeg places them between SOI and a frame header. The encoder test
 * covers a mistake that the builders and the reader might share.
 */
#include "io/picture_header.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

namespace trellon {
namespace {

using Bytes = std::vector<uint8_t>;

// Overwrites bytes that must already exist, since operator[] does not check `at`. Bits of `v`
// above the low 16 are dropped.
void Put16Le(Bytes* b, size_t at, uint32_t v) {
  (*b)[at] = v & 0xFF;
  (*b)[at + 1] = (v >> 8) & 0xFF;
}
// The low half goes first: 30000 is 0x00007530 and is stored as 30 75 00 00.
void Put32Le(Bytes* b, size_t at, uint32_t v) {
  Put16Le(b, at, v & 0xFFFF);
  Put16Le(b, at + 2, v >> 16);
}

// A BMP's two headers alone: a Windows info header (40 bytes) or an OS/2 core header (12).
Bytes BmpHeader(int32_t width, int32_t height, int bits, bool core = false) {
  // The sizes are the 14-byte file header plus 12 or plus 40. Fields not set below stay 0.
  Bytes b(core ? 26 : 54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32Le(&b, 14, core ? 12 : 40);
  if (core) {
    // The core header has 16-bit sides, so 65535 is the largest it can declare, and its bit count
    // sits at offset 24 instead of 28.
    Put16Le(&b, 18, static_cast<uint32_t>(width));
    Put16Le(&b, 20, static_cast<uint32_t>(height));
    Put16Le(&b, 22, 1);
    Put16Le(&b, 24, static_cast<uint32_t>(bits));
  } else {
    Put32Le(&b, 18, static_cast<uint32_t>(width));
    // A negative height is stored as its two's complement: -480 becomes 0xFFFFFE20, which the
    // reader must take as signed to arrive at 480.
    Put32Le(&b, 22, static_cast<uint32_t>(height));
    Put16Le(&b, 26, 1);
    Put16Le(&b, 28, static_cast<uint32_t>(bits));
  }
  return b;
}

// Ends right after the height, at 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk name and
// two big-endian numbers. That is exactly as much as the reader asks for.
Bytes PngHeader(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back((v >> shift) & 0xFF);
  }
  return b;
}

// SOI, then `before` (whole segments), then a frame header of `marker` declaring the size.
Bytes Jpeg(const Bytes& before, uint8_t marker, uint16_t width, uint16_t height) {
  // Built byte by byte: GCC 12 at -O3 takes inserting into the two-byte vector for a write past
  // its end (-Warray-bounds).
  Bytes b;
  b.push_back(0xFF);
  b.push_back(0xD8);
  for (const uint8_t byte : before) b.push_back(byte);
  // The length of 11 counts its own 2 bytes, 1 of precision, 4 of size, 1 for the component count
  // and 3 for the one component. The height comes before the width.
  const Bytes frame = {0xFF,
                       marker,
                       0,
                       11,
                       8,
                       static_cast<uint8_t>(height >> 8),
                       static_cast<uint8_t>(height & 0xFF),
                       static_cast<uint8_t>(width >> 8),
                       static_cast<uint8_t>(width & 0xFF),
                       1,
                       1,
                       0x11,
                       0};
  for (const uint8_t byte : frame) b.push_back(byte);
  return b;
}

// An application segment of `length` bytes after its marker (the length field included).
Bytes App(uint8_t marker, uint16_t length) {
  Bytes b = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
  // The marker's 2 bytes are not part of `length`, so App(0xE0, 16) is 18 bytes long. `length`
  // must be at least 2 to cover its own field. The filler holds no 0xFF that could pass for a
  // marker.
  b.resize(2 + length, 0x41);
  return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PictureHeaderTest, ReadsTheDeclaredSizeOfEachFormatWithoutThePixels) {
  const Bytes exif = App(0xE1, 60000);  // a large EXIF block before the frame
  const Bytes png = PngHeader(1, 1);
  struct Case {
    const char* what;
    Bytes bytes;
    PictureFormat format;
    int64_t width, height;
  };
  // In the progressive case the reader goes from offset 2 over 18 bytes to 20, over EXIF's 60002
  // bytes to 60022, skips one fill byte and meets the frame marker at 60023. In the cut JPEG the
  // segment's length leads to 60004, past the 102 bytes there are, so the next read returns 0 and
  // the size stays unknown.
  const Case cases[] = {
      {"BMP, Windows header", BmpHeader(30000, 20000, 24), PictureFormat::kBmp, 30000, 20000},
      {"BMP stored top-down", BmpHeader(640, -480, 8), PictureFormat::kBmp, 640, 480},
      {"BMP, OS/2 core header", BmpHeader(65535, 65535, 24, true), PictureFormat::kBmp, 65535,
       65535},
      {"BMP of zero width", BmpHeader(0, 480, 24), PictureFormat::kBmp, 0, 0},
      {"BMP cut in its header", Bytes{'B', 'M', 0, 0, 0, 0}, PictureFormat::kBmp, 0, 0},
      {"PNG", PngHeader(4294967295u, 3), PictureFormat::kPng, 4294967295, 3},
      {"PNG cut before its size", Bytes(png.begin(), png.begin() + 18), PictureFormat::kPng, 0, 0},
      {"JPEG, baseline", Jpeg({}, 0xC0, 16000, 16000), PictureFormat::kJpeg, 16000, 16000},
      {"JPEG, progressive after EXIF and a fill byte",
       Jpeg(Concat(Concat(App(0xE0, 16), exif), {0xFF}), 0xC2, 12000, 9000), PictureFormat::kJpeg,
       12000, 9000},
      {"JPEG, tables (DHT) are no frame", Jpeg(App(0xC4, 20), 0xC1, 300, 200), PictureFormat::kJpeg,
       300, 200},
      {"JPEG with its height left to a DNL marker", Jpeg({}, 0xC0, 640, 0), PictureFormat::kJpeg, 0,
       0},
      {"JPEG scan before any frame", Jpeg(App(0xDA, 8), 0xC0, 640, 480), PictureFormat::kJpeg, 0,
       0},
      {"JPEG cut inside a segment", Concat({0xFF, 0xD8}, Bytes(exif.begin(), exif.begin() + 100)),
       PictureFormat::kJpeg, 0, 0},
      {"GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, PictureFormat::kUnknown, 0, 0},
      {"nothing", Bytes{}, PictureFormat::kUnknown, 0, 0},
  };
  for (const Case& c : cases) {
    // For the empty case data() may be null; the buffer's reader returns 0 before touching it,
    // because offset 0 is already at the end.
    const DeclaredSize size = ReadDeclaredSize(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(size.format, c.format) << c.what;
    EXPECT_EQ(size.width, c.width) << c.what;
    EXPECT_EQ(size.height, c.height) << c.what;
    // The table gives 0 for both sides or for neither, so the width alone tells whether a size is
    // known.
    EXPECT_EQ(size.Known(), c.width > 0) << c.what;
  }
}

TEST(PictureHeaderTest, AgreesWithTheEncodersOnRealFiles) {
  // 37 rows by 53 columns: with unequal sides, a swapped width and height would show.
  cv::Mat picture(37, 53, CV_8UC3, cv::Scalar(10, 200, 30));
  for (const char* extension : {".bmp", ".png", ".jpg"}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(cv::imencode(extension, picture, bytes));
    const DeclaredSize size = ReadDeclaredSize(bytes.data(), bytes.size());
    EXPECT_EQ(size.width, 53) << extension;
    EXPECT_EQ(size.height, 37) << extension;
  }
}

}  // namespace
}  // namespace trellon
