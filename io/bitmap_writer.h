// BitmapWriter: writes inspection bitmaps on a thread of its own, so a run waits neither for the
// encoding nor for the disk. Only the latest bitmap of a path is worth writing: a newer one for a
// path that is still waiting replaces it in the queue. Each file is encoded, written to a temporary
// file in the same folder and renamed into place, so a reader (or a kill in the middle) finds the
// previous complete bitmap or the new one, never half of one; replacing by rename also spares the
// wait that truncating an existing file costs on a disk with discard. There is no fsync: the files
// are for looking at, and the rename keeps them whole across a crash of the program.
//
// The format follows the path's extension (".bmp"), exactly as cv::imwrite would pick it. Folders
// are created when needed. Inspection output is best effort: a bitmap that cannot be written (a
// full disk, a read-only folder) must not stop a run, but it must not go unexplained either. The
// first failure of each cause is reported, once, with the path and the cause; and a bitmap that
// could not be replaced is removed where it can be, so that no earlier picture's bitmap passes for
// the latest one.
#ifndef TRELLON_IO_BITMAP_WRITER_H_
#define TRELLON_IO_BITMAP_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <opencv2/core.hpp>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace trellon {

class BitmapWriter {
 public:
  // The copies waiting take at most this many bytes (or one copy, however large); Write waits for
  // room beyond that, so a producer faster than the disk is held back rather than filling memory.
  // About two pictures' bitmaps at 640 x 480.
  static constexpr size_t kMaxWaitingBytes = size_t{16} << 20;

  // Receives each bitmap that could not be written and the cause ("No space left on device").
  // Called on the writer's thread.
  using FailureReport = std::function<void(const std::string& path, const std::string& cause)>;

  // Without a report, the first failure of each cause goes to standard error.
  explicit BitmapWriter(FailureReport report = nullptr);
  // Writes everything still waiting, then ends the thread.
  ~BitmapWriter();
  BitmapWriter(const BitmapWriter&) = delete;
  BitmapWriter& operator=(const BitmapWriter&) = delete;

  // Queues a copy of `image` for `path`; an empty image is ignored. The thread starts on the first
  // call.
  void Write(const std::string& path, const cv::Mat& image);
  // Returns once every bitmap queued before the call is on disk (or has failed).
  void Flush();

 private:
  void WriteWaitingBitmaps();
  // Writes one bitmap; on failure reports it when its cause is new. On the writer's thread only.
  void EncodeAndReplace(const std::string& path, const cv::Mat& image);

  FailureReport report_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> order_;           // paths in the order they were first queued
  std::map<std::string, cv::Mat> waiting_;  // the latest image of each queued path
  size_t waitingBytes_ = 0;                 // their pixels
  bool writing_ = false;                    // a bitmap has been taken and is being written
  bool stopping_ = false;
  std::thread thread_;
};

// A report for one or several writers (a batch's workers) that passes `sink` one line for the first
// failure of each cause, however many bitmaps fail so: "cannot write the inspection bitmap
// out/phase.bmp: No space left on device; the run goes on, ...". Thread-safe; copies share what
// was said. Causes in `alreadySaid` were told otherwise (for the whole folder, say) and are not
// told again.
BitmapWriter::FailureReport ReportFirstFailureOfEachCause(
    std::function<void(const std::string& line)> sink, std::set<std::string> alreadySaid = {});

}  // namespace trellon

#endif  // TRELLON_IO_BITMAP_WRITER_H_
