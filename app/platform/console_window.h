// The console window: the process's standard output stands in for the console window beside the
// dialog. Opening and closing it always succeed; a write is flushed at once so it shows while the
// dialog runs.
#ifndef TRELLON_APP_PLATFORM_CONSOLE_WINDOW_H_
#define TRELLON_APP_PLATFORM_CONSOLE_WINDOW_H_

#include <cstdio>
#include <string>

namespace trellon {

inline bool OpenConsole() { return true; }
inline bool CloseConsole() { return std::fflush(stdout) == 0; }

inline void ConsoleWrite(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_CONSOLE_WINDOW_H_
