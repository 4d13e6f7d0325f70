/*
 * Pins the exact wording of the progress line, and checks that Progress writes to the error stream
 * only when the console is a terminal and leaves standard output empty either way.
 */
#include "evaluation/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace trellon {
namespace {

TEST(FormatProgressTest, ShowsCountRateAndTimeLeft) {
  // 12 pictures in 4.0 s make 3.0/s, so the 12 left need 4 s.
  EXPECT_EQ(FormatProgress(12, 24, 4.0), "12/24 pictures, 3.0/s, 4 s left");
  EXPECT_EQ(FormatProgress(24, 24, 8.0), "24/24 pictures, 3.0/s, 0 s left");
  EXPECT_EQ(FormatProgress(0, 24, 0.0), "0/24 pictures");
}

TEST(ProgressTest, DrawsOnATerminalOnly) {
  for (bool terminal : {false, true}) {
    std::ostringstream out, err;
    Console console(out, err, terminal);
    Progress progress(console, 2);
    progress.Step();
    progress.Step();
    progress.Finish();
    if (terminal) {
      EXPECT_NE(err.str().find("\r\033[K2/2 pictures"), std::string::npos) << err.str();
      EXPECT_EQ(err.str().back(), '\n');
    } else {
      EXPECT_EQ(err.str(), "");
    }
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace trellon
