#include "io/decoder_messages.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>
#include <opencv2/core/utils/logger.hpp>
#include <string>
#include <string_view>
#include <thread>

namespace trellon {

namespace {

// How the decoders' lines begin: imread_ and imdecode_ name the file or buffer they failed on.
constexpr std::string_view kDecoderLineStarts[] = {"imread_(", "imdecode_("};

// True while `text` is, or may still grow into, the start of a decoder's line.
bool MayBeDecoderLine(const std::string& text) {
  for (const std::string_view start : kDecoderLineStarts) {
    const size_t n = std::min(text.size(), start.size());
    if (std::string_view(text).substr(0, n) == start.substr(0, n)) return true;
  }
  return false;
}

bool IsDecoderLine(const std::string& line) {
  for (const std::string_view start : kDecoderLineStarts) {
    if (std::string_view(line).substr(0, start.size()) == start) return true;
  }
  return false;
}

class DecoderMessageFilter : public std::streambuf {
 public:
  explicit DecoderMessageFilter(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    Pending& pending = pending_[std::this_thread::get_id()];
    for (std::streamsize i = 0; i < count; ++i) {
      pending.line += text[i];
      if (text[i] == '\n') EndLine(&pending);
    }
    return count;
  }

  int sync() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pending_.find(std::this_thread::get_id());
    if (found != pending_.end()) {
      Pending& pending = found->second;
      // A line that cannot be a decoder's goes out as soon as it is flushed (a progress line ends
      // in no newline).
      if (!pending.line.empty() && !MayBeDecoderLine(pending.line)) {
        Forward(pending.line);
        pending.line.clear();
        pending.dropEmptyLine = false;
      }
      if (pending.line.empty() && !pending.dropEmptyLine) pending_.erase(found);
    }
    return target_->pubsync();
  }

 private:
  struct Pending {
    std::string line;
    bool dropEmptyLine = false;  // a decoder's line ends with an empty one
  };

  void EndLine(Pending* pending) {
    if (IsDecoderLine(pending->line)) {
      pending->dropEmptyLine = true;
    } else if (!(pending->dropEmptyLine && pending->line == "\n")) {
      Forward(pending->line);
      pending->dropEmptyLine = false;
    } else {
      pending->dropEmptyLine = false;
    }
    pending->line.clear();
  }

  void Forward(const std::string& text) {
    target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  }

  std::streambuf* target_;
  std::mutex mutex_;
  std::map<std::thread::id, Pending> pending_;
};

}  // namespace

std::unique_ptr<std::streambuf> MakeDecoderMessageFilter(std::streambuf* target) {
  return std::make_unique<DecoderMessageFilter>(target);
}

void KeepDecoderMessagesOffStandardError() {
  static std::once_flag once;
  std::call_once(once, [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    // Never freed: std::cerr writes through it until the very end, after static destructors.
    std::cerr.rdbuf(MakeDecoderMessageFilter(std::cerr.rdbuf()).release());
  });
}

}  // namespace trellon
