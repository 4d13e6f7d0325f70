#include "io/bitmap_writer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <system_error>
#include <utility>
#include <vector>

#include "io/atomic_file.h"

namespace trellon {

namespace {

// The line for a bitmap that could not be written. Names the cause, and that later bitmaps failing
// for it go unnamed (a full disk would otherwise fill the console with one line per bitmap).
std::string FailureLine(const std::string& path, const std::string& cause) {
  return "cannot write the inspection bitmap " + path + ": " + cause +
         "; the run goes on, and further bitmaps failing so are not named";
}

size_t Bytes(const cv::Mat& image) { return image.total() * image.elemSize(); }

}  // namespace

BitmapWriter::FailureReport ReportFirstFailureOfEachCause(
    std::function<void(const std::string& line)> sink, std::set<std::string> alreadySaid) {
  struct Said {
    std::mutex mutex;
    std::set<std::string> causes;
  };
  auto said = std::make_shared<Said>();
  said->causes = std::move(alreadySaid);
  return [said, sink = std::move(sink)](const std::string& path, const std::string& cause) {
    {
      std::lock_guard<std::mutex> lock(said->mutex);
      if (!said->causes.insert(cause).second) return;
    }
    sink(FailureLine(path, cause));
  };
}

BitmapWriter::BitmapWriter(FailureReport report)
    : report_(report ? std::move(report)
                     : ReportFirstFailureOfEachCause([](const std::string& line) {
                         std::fprintf(stderr, "%s\n", line.c_str());
                       })) {}

BitmapWriter::~BitmapWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BitmapWriter::Write(const std::string& path, const cv::Mat& image) {
  if (image.empty()) return;
  cv::Mat copy = image.clone();  // the pipeline reuses its buffers for the next picture
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread(&BitmapWriter::WriteWaitingBitmaps, this);
  const size_t bytes = Bytes(copy);
  // A replacement takes no new room; a new path waits for room (or for a replacement to become).
  changed_.wait(lock, [&] {
    return waiting_.count(path) != 0 || waiting_.empty() ||
           waitingBytes_ + bytes <= kMaxWaitingBytes;
  });
  auto queued = waiting_.find(path);
  if (queued != waiting_.end()) {
    waitingBytes_ = waitingBytes_ - Bytes(queued->second) + bytes;
    queued->second = std::move(copy);
    return;
  }
  waiting_.emplace(path, std::move(copy));
  waitingBytes_ += bytes;
  order_.push_back(path);
  lock.unlock();
  changed_.notify_all();
}

void BitmapWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return order_.empty() && !writing_; });
}

void BitmapWriter::EncodeAndReplace(const std::string& path, const cv::Mat& image) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::string cause;
  std::vector<uchar> bytes;
  try {
    if (!cv::imencode(target.extension().string(), image, bytes)) cause = "it does not encode";
  } catch (const cv::Exception&) {
    // No encoder for the extension, or an image it cannot take.
    cause = "no encoder takes it as \"" + target.extension().string() + "\"";
  }
  if (cause.empty()) {
    std::error_code error;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    // A folder that could not be made shows as the write's failure (with the folder's cause).
    error.clear();
    if (ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end()), &error)) return;
    cause = error ? error.message() : "the write failed";
  }
  // The earlier bitmap under this name belongs to another picture; without it a reader finds no
  // bitmap rather than a wrong one. Only a file of our own kind goes: never a device, a pipe or a
  // link that someone put under the name.
  std::error_code ignored;
  if (fs::is_regular_file(fs::symlink_status(target, ignored))) fs::remove(target, ignored);
  report_(path, cause);
}

void BitmapWriter::WriteWaitingBitmaps() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !order_.empty() || stopping_; });
    if (order_.empty()) return;  // stopping, and everything is written
    std::string path = std::move(order_.front());
    order_.pop_front();
    auto queued = waiting_.find(path);
    cv::Mat image = std::move(queued->second);
    waiting_.erase(queued);
    waitingBytes_ -= Bytes(image);
    writing_ = true;
    lock.unlock();
    changed_.notify_all();  // room for one more
    EncodeAndReplace(path, image);
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace trellon
