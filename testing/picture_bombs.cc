/*
 * Encodes a tiny single-colour picture with OpenCV, then overwrites the width and height fields in
 * the encoded bytes. The pixel data stays that of the tiny picture, so the file remains small
 * whatever size it declares. Each format needs its own byte order and position, and PNG a new
 * checksum as well.
 */
#include "testing/picture_bombs.h"

#include <fstream>
#include <opencv2/imgcodecs.hpp>

namespace trellon::testing {

namespace {

std::vector<uint8_t> Encoded(const char* extension, int side) {
  const cv::Mat picture(side, side, CV_8UC3, cv::Scalar(40, 80, 120));
  std::vector<uint8_t> bytes;
  cv::imencode(extension, picture, bytes);
  return bytes;
}

// Overwrites in place, so `at` + `size` must lie within the bytes. With `size` 2 only the low 16
// bits are written, high byte first.
void PutBigEndian(std::vector<uint8_t>* bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
  }
}

void PutLittleEndian(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The PNG chunk checksum (CRC-32 of the chunk's name and data), so that the decoder reads the
// header it is given instead of refusing a damaged one.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - 1 wraps to all ones and 0 - 0 stays zero, so the constant is mixed in only when the low
    // bit is set.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = Encoded(".png", 1);
  PutBigEndian(&png, 16, width, 4);
  PutBigEndian(&png, 20, height, 4);
  constexpr size_t kHeaderName = 12, kHeaderData = 13;  // "IHDR" at 12, its 13 bytes after
  // Must follow both size changes, as it covers the 17 bytes from 12 to 28; the result goes right
  // after them, at 29.
  PutBigEndian(&png, kHeaderName + 4 + kHeaderData, Crc32(&png[kHeaderName], 4 + kHeaderData), 4);
  return png;
}

std::vector<uint8_t> BmpDeclaring(int32_t width, int32_t height) {
  std::vector<uint8_t> bmp = Encoded(".bmp", 8);
  // The cast keeps a negative value's bits: -8 is stored as F8 FF FF FF.
  PutLittleEndian(&bmp, 18, static_cast<uint32_t>(width));
  PutLittleEndian(&bmp, 22, static_cast<uint32_t>(height));
  return bmp;
}

std::vector<uint8_t> JpegDeclaring(uint16_t width, uint16_t height) {
  std::vector<uint8_t> jpeg = Encoded(".jpg", 8);
  // Skips the two-byte start marker; the bound keeps the last byte written, i + 8, inside the
  // file.
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      PutBigEndian(&jpeg, i + 5, height, 2);
      PutBigEndian(&jpeg, i + 7, width, 2);
      break;
    }
  }
  return jpeg;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace trellon::testing
