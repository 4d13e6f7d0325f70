/*
 * Feeds broken, misnamed and oversized pictures to the decoding functions and expects an empty
 * cv::Mat back, with a PictureProblem that gives the kind and the reason where one is passed in.
 * Input is built in memory or by OpenCV's encoders, and for the file route it is written below the
 * folder that TempPath keeps. RefusedCases supplies a table that one loop runs through both
 * DecodePictureFile and DecodePictureBytes. That folder is shared by the tests of one process, so
 * each test removes what it wrote.
 */
#include "io/picture_decoding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "pipeline/image_holder.h"
#include "testing/picture_bombs.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

// The folder is a function-local static, made on the first call and kept until the program exits.
// Paths from one run therefore share it, and two tests that use the same name meet the same file.
std::string TempPath(const std::string& name) {
  static const testing::TempFolder folder;
  return folder / name;
}

using testing::BmpDeclaring;
using testing::JpegDeclaring;
using testing::PngDeclaring;
using testing::WriteBytes;

// A DICOM file cut off right after its mark: the medical-image decoder asserts on it, which
// would end the whole program.
std::vector<uint8_t> CutOffDicom() {
  // DICOM puts a 128-byte preamble before its mark, so "DICM" lands at offsets 128 to 131 and a
  // single byte follows: 133 bytes in all.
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
  // PNG is lossless, which is what allows the comparisons below to demand a largest difference of
  // 0.
  ASSERT_TRUE(cv::imencode(".png", picture, png));
  const std::string path = TempPath("really-a-png.bmp");
  WriteBytes(path, png);
  const cv::Mat decoded = DecodePictureFile(path, cv::IMREAD_COLOR);
  // Removed before the ASSERT, which returns from the test on failure and would leave the file
  // behind.
  std::filesystem::remove(path);
  // cv::norm needs both pictures to have the same size, so a wrong size has to stop the test here.
  ASSERT_EQ(decoded.size(), picture.size());
  EXPECT_EQ(cv::norm(decoded, picture, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(DecodePictureBytes(png, cv::IMREAD_COLOR), picture, cv::NORM_INF), 0);

  // Short or unknown bytes are no picture, and no DICOM either.
  EXPECT_FALSE(LooksLikeDicom(png.data(), png.size()));
  // Two bytes carry BMP's signature and nothing more, so no size can be read from them.
  EXPECT_TRUE(DecodePictureBytes({'B', 'M'}, cv::IMREAD_COLOR).empty());
  EXPECT_TRUE(DecodePictureFile(TempPath("missing.bmp"), cv::IMREAD_COLOR).empty());
}

// One picture, the pixel limit it is decoded under and the refusal expected. `what` only labels a
// failed expectation.
struct RefusedCase {
  const char* what;
  std::vector<uint8_t> bytes;
  int64_t maxPixels;
  PictureProblem::Kind kind;
  std::string reason;  // the start of it
};

std::vector<RefusedCase> RefusedCases() {
  cv::Mat scene(48, 64, CV_8UC3, cv::Scalar(90, 120, 150));
  std::vector<uint8_t> tiff, bmp;
  cv::imencode(".tiff", scene, tiff);
  cv::imencode(".bmp", scene, bmp);
  // A limit of 64 * 48 - 1 = 3071 is one pixel short of the scene's 3072, the smallest possible
  // excess. A limit of 1 << 40 moves the caller's bound out of the way: 40000 x 40000 is
  // 1600000000 pixels, far below 1099511627776, so the refusal must have another cause.
  return {
      {"PNG bomb", PngDeclaring(30000, 20000), kDefaultMaxPixels, PictureProblem::kTooLarge,
       "too large: 30000 x 20000 (600000000 pixels, above the limit of 100000000)"},
      {"BMP bomb", BmpDeclaring(30000, -20000), kDefaultMaxPixels, PictureProblem::kTooLarge,
       "too large: 30000 x 20000"},
      {"JPEG bomb", JpegDeclaring(16000, 16000), kDefaultMaxPixels, PictureProblem::kTooLarge,
       "too large: 16000 x 16000"},
      {"a real picture above a low limit", bmp, int64_t{64} * 48 - 1, PictureProblem::kTooLarge,
       "too large: 64 x 48 (3072 pixels, above the limit of 3071)"},
      {"a format without a header check, once decoded", tiff, int64_t{64} * 48 - 1,
       PictureProblem::kTooLarge, "too large: 64 x 48"},
      {"OpenCV's BMP reader's 1 GB", BmpDeclaring(20000, 20000), int64_t{1} << 40,
       PictureProblem::kTooLarge, "too large for OpenCV's BMP reader: 20000 x 20000"},
      {"OpenCV's own pixel limit", PngDeclaring(40000, 40000), int64_t{1} << 40,
       PictureProblem::kTooLarge, "too large for OpenCV's decoders (40000 x 40000)"},
      {"a PNG bomb the limit lets through is damaged", PngDeclaring(3000, 2000), int64_t{1} << 40,
       PictureProblem::kUnreadable, "not a picture that can be decoded"},
  };
}

TEST(PictureDecodingTest, PicturesAboveTheLimitAreRefusedNamingTheirSize) {
  for (const RefusedCase& c : RefusedCases()) {
    // The name ends in .bmp for PNG, JPEG and TIFF bytes too, so in those cases the extension says
    // nothing true about the format.
    const std::string path = TempPath("bomb.bmp");
    WriteBytes(path, c.bytes);
    PictureProblem fromFile, fromBytes;
    EXPECT_TRUE(DecodePictureFile(path, cv::IMREAD_COLOR, c.maxPixels, &fromFile).empty())
        << c.what;
    EXPECT_TRUE(DecodePictureBytes(c.bytes, cv::IMREAD_COLOR, c.maxPixels, &fromBytes).empty())
        << c.what;
    EXPECT_EQ(fromFile.kind, c.kind) << c.what;
    // Compares only as many characters as the case gives, so a case may stop before the pixel
    // counts.
    EXPECT_EQ(fromFile.reason.substr(0, c.reason.size()), c.reason) << c.what;
    EXPECT_EQ(fromBytes.kind, c.kind) << c.what;
    // A refusal for size must read the same by either route. For an unreadable picture only the
    // file's wording is pinned down.
    if (c.kind == PictureProblem::kTooLarge) {
      EXPECT_EQ(fromBytes.reason, fromFile.reason) << c.what;
    }
    std::filesystem::remove(path);
  }

  // At the limit itself a picture decodes.
  PictureProblem problem;
  std::vector<uint8_t> bmp;
  cv::imencode(".bmp", cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(7)), bmp);
  // cv::Mat takes rows first and cv::Size takes the width first, so 48 rows of 64 columns compare
  // equal to (64, 48).
  EXPECT_EQ(DecodePictureBytes(bmp, cv::IMREAD_COLOR, int64_t{64} * 48, &problem).size(),
            cv::Size(64, 48));
  EXPECT_EQ(problem.kind, PictureProblem::kNone);
}

TEST(PictureDecodingTest, TheFileSystemsReasonsAreNamedAsWhatTheyAre) {
  namespace fs = std::filesystem;
  const fs::path folder = TempPath("reasons");
  fs::create_directories(folder);
  // A link may be made before its target exists. Both targets are relative and resolve inside this
  // folder, so each link leads to the other and neither ever reaches a file.
  fs::create_symlink("loop-b", folder / "loop-a");
  fs::create_symlink("loop-a", folder / "loop-b");
  WriteBytes(folder / "empty.bmp", {});
  const std::pair<fs::path, std::string> cases[] = {
      {folder / "loop-a", "a symbolic link loop"},
      {folder / "missing.bmp", "no such file"},
      {folder / "missing" / "in-a-folder.bmp", "no such file"},
      {folder, "a folder, not a picture"},
      {folder / "empty.bmp", "an empty file"},
  };
  for (const auto& [path, reason] : cases) {
    PictureProblem problem;
    EXPECT_TRUE(DecodePictureFile(path, cv::IMREAD_COLOR, kDefaultMaxPixels, &problem).empty());
    EXPECT_EQ(problem.kind, PictureProblem::kUnreadable) << path;
    EXPECT_EQ(problem.reason, reason) << path;
    // Asked directly, the reason must be the same text that the failed decode reported.
    EXPECT_EQ(UnreadablePictureReason(path), reason) << path;
  }
  // remove_all deletes links without following them, so the loop does not hold it up.
  fs::remove_all(folder);
}

}  // namespace
}  // namespace trellon
