// Video files through VideoFileSource: healthy Motion-JPEG and WMV files play to their end,
// Motion-JPEG packets that do not decode or decode at another size end the video there, and the
// kept fuzz reproducers (damaged Motion-JPEG that crashed OpenCV's FFmpeg capture) end quietly.
#include "io/video_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "testing/handmade_avi.h"
#include "testing/picture_bombs.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 6;
const cv::Size kSize(160, 120);

cv::Mat Scene(int i) {
  cv::Mat scene(kSize, CV_8UC3);
  for (int y = 0; y < scene.rows; ++y) scene.row(y).setTo(cv::Scalar(2 * y, 40 + y, 200 - y));
  cv::rectangle(scene, cv::Rect(10 + 12 * i, 30, 40, 50), cv::Scalar(250, 250, 250), cv::FILLED);
  cv::line(scene, cv::Point(0, kSize.height), cv::Point(80 + 5 * i, 40), cv::Scalar(0, 0, 0), 3);
  return scene;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every frame VideoFileSource gives, checking each has the declared size.
std::vector<cv::Mat> ReadAll(VideoFileSource& source) {
  std::vector<cv::Mat> frames;
  cv::Mat frame;
  while (source.Read(&frame)) {
    EXPECT_EQ(frame.size(), source.DeclaredSize()) << "frame " << frames.size();
    frames.push_back(frame.clone());
  }
  EXPECT_TRUE(frame.empty()) << "no frame with a false Read";
  return frames;
}

class VideoFileSourceTest : public ::testing::Test {
 protected:
  // False when this OpenCV cannot write the code.
  bool WriteVideo(const fs::path& path, const char* fourcc) {
    cv::VideoWriter writer;
    try {
      writer.open(path.string(),
                  cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), 25.0, kSize);
    } catch (const cv::Exception&) {
      return false;
    }
    if (!writer.isOpened()) return false;
    for (int i = 0; i < kFrames; ++i) writer.write(Scene(i));
    return true;
  }

  // A healthy Motion-JPEG clip of kFrames frames written as clip.avi: its frames as the source
  // reads them, and its bytes to damage.
  struct Clip {
    std::vector<cv::Mat> frames;
    std::string bytes;
  };
  Clip HealthyClip() {
    const fs::path path = folder_ / "clip.avi";
    Clip clip;
    EXPECT_TRUE(WriteVideo(path, "MJPG"));
    VideoFileSource reference;
    EXPECT_TRUE(reference.Open(path.string()));
    clip.frames = ReadAll(reference);
    clip.bytes = ReadBytes(path);
    return clip;
  }

  testing::TempFolder temp_;
  const fs::path& folder_ = temp_.path();
};

TEST_F(VideoFileSourceTest, MotionJpegPlaysEveryFrameThroughTheJpegReader) {
  const fs::path path = folder_ / "clip.avi";
  ASSERT_TRUE(WriteVideo(path, "MJPG"));
  VideoFileSource source;
  ASSERT_TRUE(source.Open(path.string()));
  EXPECT_TRUE(source.DecodesPackets());
  EXPECT_EQ(source.DeclaredSize(), kSize);
  EXPECT_EQ(source.AnnouncedFrames(), kFrames);
  EXPECT_EQ(source.Fps(), 25.0);

  const std::vector<cv::Mat> frames = ReadAll(source);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(source.Ended());
  EXPECT_EQ(source.StopReason(), "") << "a plain end";
  EXPECT_EQ(source.FramesRead(), kFrames);
  EXPECT_FALSE(source.IsOpened()) << "the file is closed at the end";
  cv::Mat after;
  EXPECT_FALSE(source.Read(&after));

  // The written scenes, up to the codec's loss. The JPEG reader and FFmpeg's decoder differ in
  // rounding and in how they upsample colour: a level on average, more along hard colour edges.
  cv::VideoCapture capture(path.string(), cv::CAP_FFMPEG);
  cv::Mat decoded;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(capture.read(decoded));
    ASSERT_EQ(frames[i].type(), CV_8UC3);
    const double pixels = 3.0 * frames[i].total();
    EXPECT_LT(cv::norm(frames[i], Scene(i), cv::NORM_L1) / pixels, 2.0) << "frame " << i;
    EXPECT_LT(cv::norm(frames[i], decoded, cv::NORM_L1) / pixels, 2.0) << "frame " << i;
  }
}

TEST_F(VideoFileSourceTest, OtherCodecsPlayThroughTheCaptureAsBefore) {
  const fs::path path = folder_ / "clip.wmv";
  // The pinned OpenCV writes WMV; a lost codec must fail, not skip.
  ASSERT_TRUE(WriteVideo(path, "WMV2") || WriteVideo(path, "WMV1"))
      << "this OpenCV cannot write WMV";
  VideoFileSource source;
  ASSERT_TRUE(source.Open(path.string()));
  EXPECT_FALSE(source.DecodesPackets());
  const std::vector<cv::Mat> frames = ReadAll(source);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(source.Ended());
  EXPECT_EQ(source.StopReason(), "");

  cv::VideoCapture capture(path.string(), cv::CAP_FFMPEG);
  cv::Mat decoded;
  for (const cv::Mat& frame : frames) {
    ASSERT_TRUE(capture.read(decoded));
    EXPECT_EQ(cv::norm(frame, decoded, cv::NORM_INF), 0) << "the same decoder";
  }
}

TEST_F(VideoFileSourceTest, ADamagedPacketEndsTheVideoThereAndKeepsTheFramesBefore) {
  const Clip clip = HealthyClip();
  const std::vector<cv::Mat>& expected = clip.frames;
  ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames));
  const std::string& bytes = clip.bytes;
  // The start of frame 3's JPEG picture (start-of-image marker), and its frame header.
  size_t start = 0;
  for (int i = 0; i <= 3; ++i) start = bytes.find("\xFF\xD8\xFF", start + 1);
  ASSERT_NE(start, std::string::npos);
  const size_t header = bytes.find("\xFF\xC0", start);
  ASSERT_NE(header, std::string::npos);
  const size_t end = bytes.find("\xFF\xD9", header);
  ASSERT_NE(end, std::string::npos);

  const struct {
    const char* name;
    size_t offset;
    std::string replacement;
    const char* reason;
  } kCases[] = {
      {"no start marker", start, std::string(2, '\0'), "frame 3 does not decode as a JPEG picture"},
      // The height field of the frame header: 120 becomes 64.
      {"another height", header + 5, std::string("\x00\x40", 2),
       "frame 3 is 160x64 where the file declares 160x120"},
      // The JPEG reader would decode the picture without its end, the rest gray.
      {"no end marker", end, std::string(2, '\0'),
       "frame 3 is not a whole JPEG picture: it has no end"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string damaged = bytes;
    damaged.replace(c.offset, c.replacement.size(), c.replacement);
    const fs::path path = folder_ / "damaged.avi";
    WriteBytes(path, damaged);
    VideoFileSource source;
    ASSERT_TRUE(source.Open(path.string()));
    const std::vector<cv::Mat> frames = ReadAll(source);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(cv::norm(frames[i], expected[i], cv::NORM_INF), 0) << "frame " << i;
    }
    EXPECT_TRUE(source.Ended());
    EXPECT_EQ(source.StopReason(), c.reason);
  }
}

// Where each of the video stream's chunks starts ("00dc" and its size) in an AVI file, in file
// order; the index's own entries come after them.
std::vector<size_t> FrameChunks(const std::string& bytes) {
  std::vector<size_t> chunks;
  const size_t index = bytes.rfind("idx1");
  for (size_t at = bytes.find("00dc", bytes.find("movi")); at < index;
       at = bytes.find("00dc", at + 8)) {
    chunks.push_back(at);
  }
  return chunks;
}

uint32_t Little32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A file cut anywhere gives the frames the file holds whole, exactly as the whole file gives them,
// and says where it was cut; a frame the cut runs through is no frame, however much of it decodes.
TEST_F(VideoFileSourceTest, ACutFileGivesItsWholeFramesOnly) {
  const Clip clip = HealthyClip();
  const std::vector<cv::Mat>& expected = clip.frames;
  const std::string& bytes = clip.bytes;
  const std::vector<size_t> chunks = FrameChunks(bytes);
  ASSERT_EQ(chunks.size(), static_cast<size_t>(kFrames));
  const size_t third = chunks[3];
  const size_t third_end = bytes.find("\xFF\xD9", third);

  const std::string cutShort = "frame 3 is cut short by the end of the file";
  const struct {
    const char* name;
    size_t length;
    size_t frames;
    std::string reason;
  } kCases[] = {
      {"inside frame 3's chunk header", third + 6, 3, ""},
      {"inside frame 3's picture", (third + third_end) / 2, 3, cutShort},
      {"right before frame 3's end marker", third_end, 3, cutShort},
      {"between its end marker and the chunk's end", third_end + 1, 3, cutShort},
      {"after frame 3, before the index", chunks[4], 4, ""},
      {"inside the last frame", chunks[5] + 100, 5, "frame 5 is cut short by the end of the file"},
      {"inside the index", bytes.size() - 10, 6, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_ / "cut.avi";
    WriteBytes(path, bytes.substr(0, c.length));
    VideoFileSource source;
    ASSERT_TRUE(source.Open(path.string()));
    const std::vector<cv::Mat> frames = ReadAll(source);
    ASSERT_EQ(frames.size(), c.frames);
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(cv::norm(frames[i], expected[i], cv::NORM_INF), 0) << "frame " << i;
    }
    EXPECT_EQ(source.StopReason(), c.reason);
  }
}

// One damaged byte in the frame index, or in a chunk's size, loses no frame: an index that does
// not land on the chunks is passed over for the chunks themselves, and a packet's size is checked
// against its chunk header.
TEST_F(VideoFileSourceTest, ADamagedIndexOrChunkSizeLosesNoFrame) {
  const Clip clip = HealthyClip();
  const std::vector<cv::Mat>& expected = clip.frames;
  const std::string& bytes = clip.bytes;
  const std::vector<size_t> chunks = FrameChunks(bytes);
  ASSERT_EQ(chunks.size(), static_cast<size_t>(kFrames));
  const size_t index = bytes.rfind("idx1") + 8;  // the first entry: name, flags, offset, size
  constexpr size_t kEntry = 16;
  ASSERT_EQ(bytes.substr(index, 4), "00dc");
  ASSERT_EQ(Little32At(bytes, index + 12), Little32At(bytes, chunks[0] + 4));

  const struct {
    const char* name;
    size_t at;
    unsigned char flip;
  } kCases[] = {
      {"frame 0's offset in the index", index + 8, 0x40},
      {"frame 3's offset in the index", index + 3 * kEntry + 9, 0x01},
      {"frame 0's size in the index, smaller", index + 12, 0x40},
      {"frame 0's size in the index, larger", index + 14, 0x01},
      {"frame 2's name in the index", index + 2 * kEntry + 1, 0x01},
      {"frame 0's size in its chunk header, larger", chunks[0] + 6, 0x01},
      {"frame 4's size in its chunk header, smaller", chunks[4] + 5, 0x02},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string damaged = bytes;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ c.flip);
    ASSERT_NE(damaged, bytes);
    const fs::path path = folder_ / "damaged.avi";
    WriteBytes(path, damaged);
    VideoFileSource source;
    ASSERT_TRUE(source.Open(path.string()));
    const std::vector<cv::Mat> frames = ReadAll(source);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames)) << source.StopReason();
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(cv::norm(frames[i], expected[i], cv::NORM_INF), 0) << "frame " << i;
    }
  }
}

// Frames the writer dropped (chunks of no bytes) are passed over, with the index naming them and
// without one; every other frame comes, with its number in the file, and the count is kept. A
// damaged frame after a dropped one is named by its number in the file.
TEST_F(VideoFileSourceTest, DroppedFramesArePassedOverAndTheOthersKeepTheirNumbers) {
  constexpr int kClipFrames = 8;
  const struct {
    const char* name;
    std::vector<int> dropped;
    int damaged;  // the frame whose packet has no start marker, -1 for none
    std::string reason;
  } kCases[] = {
      {"one in the middle", {3}, -1, ""},
      {"the first", {0}, -1, ""},
      {"two in a row at the end", {6, 7}, -1, ""},
      {"one before a damaged frame", {1}, 3, "frame 3 does not decode as a JPEG picture"},
  };
  for (const bool withIndex : {true, false}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (withIndex ? ", indexed" : ", without an index"));
      std::vector<std::string> packets;
      std::vector<cv::Mat> expected;
      std::vector<int64_t> numbers;
      for (int i = 0; i < kClipFrames; ++i) {
        std::vector<uchar> jpeg;
        ASSERT_TRUE(cv::imencode(".jpg", Scene(i), jpeg));
        std::string packet(jpeg.begin(), jpeg.end());
        if (std::count(c.dropped.begin(), c.dropped.end(), i) > 0) packet.clear();
        if (i == c.damaged) packet[0] = '\0';
        if (!packet.empty() && (c.damaged < 0 || i < c.damaged)) {
          expected.push_back(cv::imdecode(jpeg, cv::IMREAD_COLOR));
          numbers.push_back(i);
        }
        packets.push_back(packet);
      }
      const fs::path path = folder_ / "dropped.avi";
      WriteBytes(path, testing::HandmadeAvi(packets, kSize.width, kSize.height, withIndex));
      VideoFileSource source;
      ASSERT_TRUE(source.Open(path.string()));
      EXPECT_EQ(source.AnnouncedFrames(), kClipFrames);
      std::vector<int64_t> read;
      cv::Mat frame;
      for (size_t i = 0; source.Read(&frame); ++i) {
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(cv::norm(frame, expected[i], cv::NORM_INF), 0) << "frame " << i;
        read.push_back(source.FrameNumber());
      }
      EXPECT_EQ(read, numbers);
      EXPECT_EQ(source.DroppedFrames(), static_cast<int64_t>(c.dropped.size()));
      EXPECT_EQ(source.StopReason(), c.reason);
    }
  }
}

TEST_F(VideoFileSourceTest, AFrameAboveThePixelLimitEndsTheVideoBeforeItIsDecoded) {
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Scene(0), jpeg));
  const std::string good(jpeg.begin(), jpeg.end());
  const std::vector<uint8_t> bomb = testing::JpegDeclaring(16000, 16000);
  const std::string bombPacket(bomb.begin(), bomb.end());
  const struct {
    const char* name;
    std::vector<std::string> packets;
    cv::Size declared;
    int64_t maxPixels;
    size_t frames;  // read before the end
    std::string reason;
  } kCases[] = {
      {"a frame declaring 16000 x 16000 after two",
       {good, good, bombPacket, good},
       kSize,
       kDefaultMaxPixels,
       2,
       "frame 2 is too large: 16000 x 16000 (256000000 pixels, above the limit of 100000000)"},
      {"a file declaring it too",
       {bombPacket},
       cv::Size(16000, 16000),
       kDefaultMaxPixels,
       0,
       "frame 0 is too large: 16000 x 16000"},
      {"frames above a lowered limit",
       {good, good},
       kSize,
       160 * 120 - 1,
       0,
       "frame 0 is too large: 160 x 120 (19200 pixels, above the limit of 19199)"},
      {"frames at the limit", {good, good}, kSize, int64_t{160} * 120, 2, ""},
  };
  for (const bool withIndex : {true, false}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (withIndex ? ", indexed" : ", without an index"));
      const fs::path path = folder_ / "bomb.avi";
      WriteBytes(path,
                 testing::HandmadeAvi(c.packets, c.declared.width, c.declared.height, withIndex));
      VideoFileSource source;
      source.SetMaxPixels(c.maxPixels);
      ASSERT_TRUE(source.Open(path.string()));
      size_t frames = 0;
      for (cv::Mat frame; source.Read(&frame);) ++frames;
      EXPECT_EQ(frames, c.frames);
      EXPECT_EQ(source.StopReason().substr(0, c.reason.size()), c.reason);
      EXPECT_EQ(source.StopReason().empty(), c.reason.empty()) << source.StopReason();
    }
  }
}

TEST_F(VideoFileSourceTest, KeptFuzzReproducersEndWithoutACrash) {
  // Each declares one frame size and holds corrupt JPEG packets that FFmpeg's decoder turned into
  // frames of another size.
  const struct {
    const char* name;
    int frames;
  } kCases[] = {
      {"crash-0ce06c49a503a720035295b74323b251ac282318", 0},  // AVI, declares 1x560
      {"crash-60c285c8a831afcf419bbd6072accf5f14ea4b37", 0},  // raw Motion-JPEG stream
      {"crash-845ccea9deaa5bc10bed8fa4406eee86173496d5", 0},  // AVI
      // AVI, its first packet decodes but runs past the end of the file: no whole frame.
      {"crash-65f1e6c01af3aada336becde245abff481447f4d", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    VideoFileSource source;
    ASSERT_TRUE(source.Open((fs::path(TRELLON_VIDEO_REGRESSIONS_DIR) / c.name).string()));
    EXPECT_TRUE(source.DecodesPackets());
    EXPECT_EQ(ReadAll(source).size(), static_cast<size_t>(c.frames));
    EXPECT_TRUE(source.Ended());
  }
}

TEST_F(VideoFileSourceTest, FilesThatAreNoVideoDoNotOpen) {
  WriteBytes(folder_ / "junk.avi", "RIFF but nothing else");
  for (const fs::path& path : {folder_ / "junk.avi", folder_ / "missing.avi"}) {
    VideoFileSource source;
    EXPECT_FALSE(source.Open(path.string())) << path;
    EXPECT_FALSE(source.IsOpened());
    cv::Mat frame;
    EXPECT_FALSE(source.Read(&frame));
  }
}

TEST(IsMotionJpegFourccTest, KnowsTheMotionJpegCodesInAnyCase) {
  const struct {
    const char* code;
    bool motionJpeg;
  } kCases[] = {
      {"MJPG", true},  {"mjpg", true},  {"mjpe", true},  {"MJPE", true},
      {"jpeg", true},  {"AVRn", true},  {"dmb1", true},  {"WMV2", false},
      {"XVID", false}, {"H264", false}, {"mjpb", false},  // Motion-JPEG format B has no JPEG
                                                          // markers
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(
        IsMotionJpegFourcc(cv::VideoWriter::fourcc(c.code[0], c.code[1], c.code[2], c.code[3])),
        c.motionJpeg)
        << c.code;
  }
  EXPECT_FALSE(IsMotionJpegFourcc(0));
  EXPECT_FALSE(IsMotionJpegFourcc(-1));
}

}  // namespace
}  // namespace trellon
