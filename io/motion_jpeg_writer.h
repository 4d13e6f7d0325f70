// MotionJpegWriter: a Motion-JPEG AVI file written frame by frame, where every write is checked.
// The frames go into a temporary file beside the target, renamed into place by Finish: a full disk,
// a kill or a failed write never leaves a broken video under the target's name, and a video that
// was there before stays until the new one is whole. A failure is kept with its cause, and every
// later call does nothing; the temporary file is then removed. A target that is a symbolic link is
// followed; one that is a device or a named pipe is opened by Open and gets the whole file from
// Finish (the frames wait in a file without a name), as io/output_target.h tells.
//
// The file is AVI 1.0 (RIFF "AVI ", one video stream "00dc", an "idx1" index), which holds up to
// 4 GB: a frame that would take the file past that fails with its own cause.
#ifndef TRELLON_IO_MOTION_JPEG_WRITER_H_
#define TRELLON_IO_MOTION_JPEG_WRITER_H_

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "io/temporary_file.h"

namespace trellon {

class MotionJpegWriter {
 public:
  MotionJpegWriter() = default;
  ~MotionJpegWriter();  // without Finish, removes the temporary file
  MotionJpegWriter(const MotionJpegWriter&) = delete;
  MotionJpegWriter& operator=(const MotionJpegWriter&) = delete;

  // Starts the file for frames of `size` at `fps` frames per second. False, with Problem() set,
  // when the temporary file cannot be made or its header written.
  bool Open(const std::string& path, cv::Size size, double fps);
  bool IsOpen() const { return fd_ >= 0; }
  // Appends an 8-bit BGR frame of the opened size. False once anything failed.
  bool Write(const cv::Mat& frame);
  // Appends a frame the source dropped: a chunk of no bytes, which keeps the later frames' numbers
  // and times (players show the frame before it). False once anything failed.
  bool WriteDropped();
  // Writes the index and the header's counts, syncs, closes and renames the file into place.
  bool Finish();
  // Ends a file without Finish: the temporary file is removed, the target left as it was.
  void Abandon();

  // The cause of the first failure ("No space left on device"), empty while all went well.
  const std::string& Problem() const { return problem_; }

 private:
  // A "00dc" chunk of `size` bytes and its index entry.
  bool WriteChunk(const uchar* data, size_t size);
  bool WriteBytes(const void* data, size_t size);
  bool WriteAt(uint64_t offset, uint32_t value);
  bool Fail(const std::string& cause);

  TemporaryFile temporary_;  // beside a regular target
  int fd_ = -1;              // the file the frames go into: temporary_'s, or one without a name
  int throughFd_ = -1;       // a device's or a pipe's, that gets the whole file
  cv::Size size_;
  uint64_t written_ = 0;    // bytes in the file so far
  uint64_t moviStart_ = 0;  // where the "movi" fourcc is
  uint32_t largestFrame_ = 0;
  struct IndexEntry {
    uint32_t offset;  // from the "movi" fourcc
    uint32_t size;
  };
  std::vector<IndexEntry> index_;
  std::string problem_;
};

}  // namespace trellon

#endif  // TRELLON_IO_MOTION_JPEG_WRITER_H_
