// The AVI index is read in bounded memory: one claiming a gigabyte (the file holds it, sparse) is
// not read at all, and one of more entries than the reader keeps is passed over for the frames as
// the "movi" list lays them out, so no frame is lost to either.
#include "io/avi_chunks.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "testing/handmade_avi.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFrames = 6;

void Put32At(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The peak resident set of this process so far, in bytes (Linux reports kilobytes).
double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024.0;
}

TEST(AviChunksTest, TheIndexIsReadInBoundedMemory) {
  std::vector<std::string> packets;
  for (size_t i = 0; i < kFrames; ++i) {
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(
        ".jpg", cv::Mat(24, 32, CV_8UC3, cv::Scalar(40.0 * static_cast<double>(i), 90, 200)),
        jpeg));
    packets.emplace_back(jpeg.begin(), jpeg.end());
  }
  const std::string clip = testing::HandmadeAvi(packets, 32, 24, true);
  const size_t index = clip.rfind("idx1");
  ASSERT_EQ(clip.size(), index + 8 + 16 * kFrames);
  // Entries of the stream's audio kind, which name no frame, pad the index to `entries`.
  auto withEntries = [&](size_t entries) {
    std::string file = clip;
    std::string padding;
    for (size_t e = kFrames; e < entries; ++e)
      padding += std::string("00wb", 4) + std::string(12, '\0');
    file += padding;
    Put32At(&file, index + 4, static_cast<uint32_t>(16 * entries));
    Put32At(&file, 4, static_cast<uint32_t>(file.size() - 8));
    return file;
  };
  constexpr uint32_t kGigabyte = uint32_t{1} << 30;

  const struct {
    const char* name;
    std::string bytes;
    uint64_t sparseSize;  // the file is extended to this size with a hole, 0 for none
    bool fromIndex;
  } kCases[] = {
      {"an index of the most entries kept", withEntries(AviChunks::kMaxIndexEntries), 0, true},
      {"one entry more", withEntries(AviChunks::kMaxIndexEntries + 1), 0, false},
      {"an index claiming a gigabyte the file holds", withEntries(kFrames),
       index + 8 + uint64_t{kGigabyte}, false},
  };
  testing::TempFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder.path() / "clip.avi";
    std::string bytes = c.bytes;
    if (c.sparseSize > 0) {
      Put32At(&bytes, index + 4, static_cast<uint32_t>(c.sparseSize - index - 8));
      Put32At(&bytes, 4, static_cast<uint32_t>(c.sparseSize - 8));
    }
    std::ofstream(path, std::ios::binary) << bytes;
    if (c.sparseSize > 0) fs::resize_file(path, c.sparseSize);

    const double peakBefore = PeakResidentBytes();
    AviChunks chunks;
    ASSERT_TRUE(chunks.Open(path.string()));
    EXPECT_EQ(chunks.FromIndex(), c.fromIndex);
    cv::Mat packet;
    for (size_t i = 0; i < kFrames; ++i) {
      ASSERT_EQ(chunks.Read(&packet), AviChunks::Next::kPacket) << "frame " << i;
      EXPECT_EQ(std::string(packet.ptr<char>(), packet.total()), packets[i]) << "frame " << i;
      EXPECT_EQ(chunks.Number(), static_cast<int64_t>(i));
    }
    EXPECT_EQ(chunks.Read(&packet), AviChunks::Next::kEnd);
    // The most the kept entries take, and the reader's own blocks.
    EXPECT_LT(PeakResidentBytes() - peakBefore, 64e6);
  }
}

}  // namespace
}  // namespace trellon
