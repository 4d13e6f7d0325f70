#include "io/motion_jpeg_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "io/output_target.h"
#include "io/temporary_file.h"

namespace trellon {

namespace {

// The header's layout: every field the writer fills in later sits at a fixed place.
constexpr uint64_t kRiffSizeAt = 4;
// The "avih" data starts at byte 32, after eight 4-byte words, and the frame count is its fifth
// field: 32 + 4 * 4 = 48. Adding or moving a field in Header shifts such offsets, and Finish would
// then overwrite the wrong bytes.
constexpr uint64_t kTotalFramesAt = 48;
constexpr uint64_t kHeaderBufferAt = 60;
constexpr uint64_t kStreamLengthAt = 140;
constexpr uint64_t kStreamBufferAt = 144;
constexpr uint64_t kMoviSizeAt = 216;
constexpr uint64_t kMoviStart = 220;  // the "movi" fourcc
constexpr uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME: every Motion-JPEG frame stands alone
constexpr uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;
constexpr int kJpegQuality = 90;

// Lowest byte first, as RIFF requires, whatever the machine's own order: 0x12345678 is stored as
// 78 56 34 12.
void Put32(std::string* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put16(std::string* bytes, uint16_t value) {
  bytes->push_back(static_cast<char>(value & 0xFF));
  bytes->push_back(static_cast<char>(value >> 8));
}
void PutTag(std::string* bytes, const char* tag) { bytes->append(tag, 4); }

// Everything before the first frame, with zero counts and sizes.
std::string Header(cv::Size size, double fps) {
  const auto width = static_cast<uint32_t>(size.width);
  const auto height = static_cast<uint32_t>(size.height);
  // Stored as a fraction over the scale of 1000 written below, so 12.5 frames per second become
  // 12500 / 1000. Open's limit of 1e6 keeps the product within 32 bits.
  const auto rate = static_cast<uint32_t>(std::lround(fps * 1000));
  std::string h;
  PutTag(&h, "RIFF");
  Put32(&h, 0);
  PutTag(&h, "AVI ");
  PutTag(&h, "LIST");
  // Bytes after this field: the "hdrl" tag 4, the "avih" chunk 8 + 56 and the stream list 8 + 116,
  // together 192.
  Put32(&h, 192);
  PutTag(&h, "hdrl");
  PutTag(&h, "avih");
  Put32(&h, 56);
  Put32(&h, static_cast<uint32_t>(std::lround(1e6 / fps)));  // microseconds per frame
  Put32(&h, 0);                                              // bytes per second
  Put32(&h, 0);                                              // padding granularity
  Put32(&h, kHasIndex);
  Put32(&h, 0);  // total frames
  Put32(&h, 0);  // initial frames
  Put32(&h, 1);  // streams
  Put32(&h, 0);  // suggested buffer size
  Put32(&h, width);
  Put32(&h, height);
  for (int i = 0; i < 4; ++i) Put32(&h, 0);
  PutTag(&h, "LIST");
  // The "strl" tag 4, the "strh" chunk 8 + 56 and the "strf" chunk 8 + 40 make 116.
  Put32(&h, 116);
  PutTag(&h, "strl");
  PutTag(&h, "strh");
  Put32(&h, 56);
  PutTag(&h, "vids");
  PutTag(&h, "MJPG");
  Put32(&h, 0);  // flags
  Put32(&h, 0);  // priority, language
  Put32(&h, 0);  // initial frames
  Put32(&h, 1000);
  Put32(&h, rate);
  Put32(&h, 0);           // start
  Put32(&h, 0);           // length
  Put32(&h, 0);           // suggested buffer size
  Put32(&h, 0xFFFFFFFF);  // quality: the default
  Put32(&h, 0);           // sample size: varies
  Put16(&h, 0);
  Put16(&h, 0);
  Put16(&h, static_cast<uint16_t>(width));
  Put16(&h, static_cast<uint16_t>(height));
  PutTag(&h, "strf");
  Put32(&h, 40);
  Put32(&h, 40);
  Put32(&h, width);
  Put32(&h, height);
  Put16(&h, 1);   // planes
  Put16(&h, 24);  // bits per pixel
  PutTag(&h, "MJPG");
  Put32(&h, width * height * 3);
  for (int i = 0; i < 4; ++i) Put32(&h, 0);
  PutTag(&h, "LIST");
  Put32(&h, 0);
  PutTag(&h, "movi");
  return h;
}

// The `size` bytes of `from` (from its start) into `to`. False, errno set, on failure.
bool SendWhole(int from, uint64_t size, int to) {
  std::vector<char> buffer(1 << 16);
  for (uint64_t done = 0; done < size;) {
    const ssize_t n = pread(from, buffer.data(),
                            static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done)),
                            static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(n))) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

MotionJpegWriter::~MotionJpegWriter() { Abandon(); }

bool MotionJpegWriter::Open(const std::string& path, cv::Size size, double fps) {
  Abandon();
  problem_.clear();
  index_.clear();
  largestFrame_ = 0;
  size_ = size;
  if (size.width <= 0 || size.height <= 0 || size.width > 0xFFFF || size.height > 0xFFFF ||
      !(fps > 0 && fps < 1e6)) {
    return Fail("frames of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                " at this frame rate cannot be stored");
  }
  OutputTarget target;
  std::error_code error;
  if (!ResolveOutputTarget(path, &target, &error)) return Fail(error.message());
  if (target.kind == OutputTarget::Kind::kWriteThrough) {
    // A device or a pipe takes the bytes in order, but the header's counts are known only at the
    // end: the file is made where it cannot be left behind and sent whole by Finish.
    throughFd_ = OpenForWritingThrough(target, &error);
    if (throughFd_ < 0) return Fail(error.message());
    fd_ = OpenNamelessFile(&error);
  } else if (temporary_.Create(target.path, &error)) {
    fd_ = temporary_.fd();
  }
  if (fd_ < 0) return Fail(error.message());
  written_ = 0;
  const std::string header = Header(size, fps);
  if (!WriteBytes(header.data(), header.size())) return false;
  moviStart_ = kMoviStart;
  return true;
}

bool MotionJpegWriter::Write(const cv::Mat& frame) {
  if (fd_ < 0) return false;
  if (frame.size() != size_ || frame.type() != CV_8UC3) {
    return Fail("a frame is not 8-bit colour of the video's size");
  }
  std::vector<uchar> jpeg;
  try {
    if (!cv::imencode(".jpg", frame, jpeg, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality})) {
      return Fail("a frame does not encode as JPEG");
    }
  } catch (const cv::Exception&) {
    return Fail("a frame does not encode as JPEG");
  }
  return WriteChunk(jpeg.data(), jpeg.size());
}

bool MotionJpegWriter::WriteDropped() { return fd_ >= 0 && WriteChunk(nullptr, 0); }

bool MotionJpegWriter::WriteChunk(const uchar* data, size_t size) {
  const uint64_t padded = size + (size & 1);
  // The frame, the index entry it adds and the index's own header must all fit.
  if (written_ + 8 + padded + 16 * (index_.size() + 1) + 8 > kMaxFileBytes) {
    return Fail("the video would exceed the 4 GB an AVI file holds");
  }
  std::string chunk;
  PutTag(&chunk, "00dc");
  Put32(&chunk, static_cast<uint32_t>(size));
  const uint64_t at = written_;
  if (!WriteBytes(chunk.data(), chunk.size()) || (size > 0 && !WriteBytes(data, size))) {
    return false;
  }
  if ((size & 1) != 0 && !WriteBytes("", 1)) return false;
  index_.push_back({static_cast<uint32_t>(at - moviStart_), static_cast<uint32_t>(size)});
  largestFrame_ = std::max(largestFrame_, static_cast<uint32_t>(size));
  return true;
}

bool MotionJpegWriter::Finish() {
  if (fd_ < 0) return false;
  const uint64_t moviEnd = written_;
  std::string index;
  PutTag(&index, "idx1");
  Put32(&index, static_cast<uint32_t>(16 * index_.size()));
  for (const IndexEntry& entry : index_) {
    PutTag(&index, "00dc");
    Put32(&index, entry.size > 0 ? kKeyFrame : 0);  // a dropped frame is no key frame
    Put32(&index, entry.offset);
    Put32(&index, entry.size);
  }
  const auto frames = static_cast<uint32_t>(index_.size());
  if (!WriteBytes(index.data(), index.size()) ||
      !WriteAt(kRiffSizeAt, static_cast<uint32_t>(written_ - 8)) ||
      !WriteAt(kTotalFramesAt, frames) || !WriteAt(kHeaderBufferAt, largestFrame_) ||
      !WriteAt(kStreamLengthAt, frames) || !WriteAt(kStreamBufferAt, largestFrame_) ||
      !WriteAt(kMoviSizeAt, static_cast<uint32_t>(moviEnd - moviStart_))) {
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (throughFd_ >= 0) {
    const bool sent = SendWhole(fd, written_, throughFd_);
    const std::string cause = sent ? std::string() : std::strerror(errno);
    close(fd);
    const int through = throughFd_;
    throughFd_ = -1;
    if (!sent) return Fail(cause);
    if (close(through) != 0) return Fail(std::strerror(errno));
    return true;
  }
  // A full disk may show only now, when the file system allocates what it had deferred.
  std::error_code error;
  if (!temporary_.Install(true, &error)) return Fail(error.message());
  return true;
}

void MotionJpegWriter::Abandon() {
  if (fd_ >= 0 && fd_ != temporary_.fd()) close(fd_);
  fd_ = -1;
  if (throughFd_ >= 0) close(throughFd_);
  throughFd_ = -1;
  temporary_.Discard();
}

bool MotionJpegWriter::WriteBytes(const void* data, size_t size) {
  if (!WriteAll(fd_, data, size)) return Fail(std::strerror(errno));
  written_ += size;
  return true;
}

// pwrite leaves the file position alone, and written_ stays as it is because no bytes are added.
bool MotionJpegWriter::WriteAt(uint64_t offset, uint32_t value) {
  std::string bytes;
  Put32(&bytes, value);
  if (pwrite(fd_, bytes.data(), 4, static_cast<off_t>(offset)) != 4) {
    return Fail(errno != 0 ? std::strerror(errno) : "a short write");
  }
  return true;
}

// Keeps the first cause, since later ones may only follow from it. It returns false so that
// callers can report and leave in one statement.
bool MotionJpegWriter::Fail(const std::string& cause) {
  if (problem_.empty()) problem_ = cause;
  Abandon();
  return false;
}

}  // namespace trellon
