/*
 * Feeds the decoders small files made on the spot: a truncated DICOM, a PNG under a .bmp name, two
 * stray bytes and a missing path. Refusals must come back as empty images, through the file and
 * the byte functions alike, and the PNG must return its exact pixels.
 */
#include "io/picture_decoding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "pipeline/image_holder.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

std::string TempPath(const std::string& name) {
  // Static, so the folder outlives this call and the returned path stays usable.
  static const testing::TempFolder folder;
  return folder / name;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // test reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A DICOM file cut off right after its mark: the medical-image decoder asserts on it, which
// would end the whole program.
std::vector<uint8_t> CutOffDicom() {
  // 128 + 5 = 133 bytes, just over the 132 that LooksLikeDicom needs to see the mark.
  std::vector<uint8_t> bytes(128, 0xb6);
  for (char c : std::string("DICM\x0e")) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

TEST(PictureDecodingTest, ACutOffDicomNamedBmpIsRefusedInsteadOfEndingTheProgram) {
  const std::string path = TempPath("scan.bmp");
  WriteBytes(path, CutOffDicom());
  ImageHolder holder;
  EXPECT_EQ(holder.Load(path), 0);
  EXPECT_TRUE(DecodePictureFile(path, cv::IMREAD_UNCHANGED).empty());
  EXPECT_TRUE(DecodePictureBytes(CutOffDicom(), cv::IMREAD_COLOR).empty());
  std::filesystem::remove(path);
}

TEST(PictureDecodingTest, OtherFormatsDecodeByContentWhateverTheName) {
  cv::Mat picture(6, 9, CV_8UC3, cv::Scalar(10, 20, 30));
  std::vector<uint8_t> png;
  // PNG is lossless, so the comparisons below can demand a difference of 0.
  ASSERT_TRUE(cv::imencode(".png", picture, png));
  const std::string path = TempPath("really-a-png.bmp");
  WriteBytes(path, png);
  const cv::Mat decoded = DecodePictureFile(path, cv::IMREAD_COLOR);
  std::filesystem::remove(path);
  ASSERT_EQ(decoded.size(), picture.size());
  EXPECT_EQ(cv::norm(decoded, picture, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(DecodePictureBytes(png, cv::IMREAD_COLOR), picture, cv::NORM_INF), 0);

  // Short or unknown bytes are no picture, and no DICOM either.
  EXPECT_FALSE(LooksLikeDicom(png.data(), png.size()));
  EXPECT_TRUE(DecodePictureBytes({'B', 'M'}, cv::IMREAD_COLOR).empty());
  // A missing path is refused by the regular-file check, before anything is opened.
  EXPECT_TRUE(DecodePictureFile(TempPath("missing.bmp"), cv::IMREAD_COLOR).empty());
}

}  // namespace
}  // namespace trellon
