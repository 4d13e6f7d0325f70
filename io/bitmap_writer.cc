#include "io/bitmap_writer.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <system_error>
#include <utility>
#include <vector>

#include "io/atomic_file.h"

namespace trellon {

namespace {

void EncodeAndReplace(const std::string& path, const cv::Mat& image) {
  const std::filesystem::path target(path);
  std::vector<uchar> bytes;
  try {
    if (!cv::imencode(target.extension().string(), image, bytes)) return;
  } catch (const cv::Exception&) {
    return;  // no encoder for the extension, or an image it cannot take
  }
  std::error_code ignored;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
  ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end()));
}

size_t Bytes(const cv::Mat& image) { return image.total() * image.elemSize(); }

}  // namespace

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
