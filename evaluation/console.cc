#include "evaluation/console.h"

#include "io/printable_name.h"

namespace trellon {

// On a terminal a progress line may be showing: clear it first so the message stands on its own
// line (the progress line is redrawn at its next update).
void Console::Error(const std::string& line) {
  ErrorRaw((errIsTerminal_ ? "\r\033[K" : "") + line + "\n");
}

void Console::Warn(const std::string& message) { Error(warningPrefix_ + PrintableLine(message)); }

void Console::ErrorRaw(const std::string& text) {
  std::lock_guard<std::mutex> lock(errMutex_);
  err_ << text << std::flush;
}

}  // namespace trellon
