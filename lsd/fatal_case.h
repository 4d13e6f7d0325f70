// Test helper: a table row for the death tests of the detector's fatal errors, and the check that
// the process printed exactly "LSD Error: <message>" and a line feed and exited with status 1.
#ifndef TRELLON_LSD_FATAL_CASE_H_
#define TRELLON_LSD_FATAL_CASE_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>

struct FatalCase {
  const char* message;
  std::function<void()> call;
};

// The message as a POSIX extended regular expression that matches it literally.
inline std::string LiteralPattern(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

inline void ExpectFatal(const FatalCase& c) {
  EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1),
              "^LSD Error: " + LiteralPattern(c.message) + "\n$")
      << c.message;
}

#endif  // TRELLON_LSD_FATAL_CASE_H_
