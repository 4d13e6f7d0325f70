#include "io/picture_header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace trellon {

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kPngHeaderEnd = 24;  // signature, IHDR length and name, width, height

// BITMAPFILEHEADER (14 bytes), then the info header, whose first field is its own size.
constexpr size_t kBmpInfoOffset = 14;
constexpr uint32_t kBmpCoreHeader = 12;  // OS/2 1.x: 16-bit width and height
constexpr size_t kBmpHeaderEnd = 30;     // up to the bit count of a Windows info header

// A JPEG's frame header may follow any number of other segments (EXIF, ICC profiles, comments);
// a file that has not declared its frame after this many is left to the decoded-size check.
constexpr int kMaxJpegSegments = 4096;

uint32_t BigEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t BigEndian32(const uint8_t* p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }
uint32_t LittleEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[1]) << 8 | p[0]; }
uint32_t LittleEndian32(const uint8_t* p) {
  return LittleEndian16(p + 2) << 16 | LittleEndian16(p);
}

DeclaredSize BmpSize(const uint8_t* head, size_t got) {
  DeclaredSize size;
  size.format = PictureFormat::kBmp;
  if (got < kBmpInfoOffset + 4) return size;
  const uint32_t infoSize = LittleEndian32(head + kBmpInfoOffset);
  if (infoSize == kBmpCoreHeader) {
    if (got < 26) return size;
    size.width = LittleEndian16(head + 18);
    size.height = LittleEndian16(head + 20);
    size.bitsPerPixel = static_cast<int>(LittleEndian16(head + 24));
  } else {
    if (got < kBmpHeaderEnd) return size;
    size.width = static_cast<int32_t>(LittleEndian32(head + 18));
    size.height = std::llabs(static_cast<int64_t>(static_cast<int32_t>(LittleEndian32(head + 22))));
    size.bitsPerPixel = static_cast<int>(LittleEndian16(head + 28));
  }
  if (size.width <= 0 || size.height <= 0) size.width = size.height = 0;
  return size;
}

// The start-of-frame markers of every JPEG process (baseline, progressive, lossless, arithmetic);
// C4, C8 and CC share the range but are tables.
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length: TEM, the restart markers and SOI.
bool IsStandaloneMarker(uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

DeclaredSize JpegSize(const ByteReader& read) {
  DeclaredSize size;
  size.format = PictureFormat::kJpeg;
  uint64_t offset = 2;  // after SOI
  for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
    uint8_t marker[2];
    if (read(offset, marker, 2) != 2 || marker[0] != 0xFF) return size;
    if (marker[1] == 0xFF) {  // a fill byte before the marker
      offset += 1;
      continue;
    }
    if (IsStandaloneMarker(marker[1])) {
      offset += 2;
      continue;
    }
    // The scan (SOS) or the end (EOI) before a frame header: the size is not declared up front.
    if (marker[1] == 0xDA || marker[1] == 0xD9) return size;
    uint8_t body[7];  // length, precision, height, width
    const size_t got = read(offset + 2, body, sizeof body);
    if (got < 2) return size;
    const uint32_t length = BigEndian16(body);
    if (length < 2) return size;
    if (IsFrameMarker(marker[1])) {
      if (got < sizeof body) return size;
      // A height of 0 is given later by a DNL marker; the width is always here.
      size.height = BigEndian16(body + 3);
      size.width = BigEndian16(body + 5);
      if (size.height == 0 || size.width == 0) size.width = size.height = 0;
      return size;
    }
    offset += 2 + length;
  }
  return size;
}

}  // namespace

DeclaredSize ReadDeclaredSize(const ByteReader& read) {
  uint8_t head[kBmpHeaderEnd] = {};
  const size_t got = read(0, head, sizeof head);
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return BmpSize(head, got);
  if (got >= sizeof kPngSignature && std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0) {
    DeclaredSize size;
    size.format = PictureFormat::kPng;
    if (got >= kPngHeaderEnd && std::memcmp(head + 12, "IHDR", 4) == 0) {
      size.width = BigEndian32(head + 16);
      size.height = BigEndian32(head + 20);
      if (size.width == 0 || size.height == 0) size.width = size.height = 0;
    }
    return size;
  }
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return JpegSize(read);
  return DeclaredSize();
}

DeclaredSize ReadDeclaredSize(const uint8_t* data, size_t size) {
  return ReadDeclaredSize([data, size](uint64_t offset, uint8_t* out, size_t count) -> size_t {
    if (offset >= size) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size - offset));
    std::memcpy(out, data + offset, n);
    return n;
  });
}

}  // namespace trellon
