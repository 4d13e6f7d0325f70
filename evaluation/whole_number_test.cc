/*
 * Checks ParseInt with the range 1 to 100, covering both bounds, the values just below the lower
 * one, and malformed text.
 */
#include "evaluation/whole_number.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

TEST(ParseIntTest, AcceptsWholeNumbersInRangeOnly) {
  // "99999999999" fits a long long, so the range check refuses it, not strtoll's overflow error.
  const struct {
    std::string text;
    bool ok;
    int value;
  } kCases[] = {{"4", true, 4},    {"1", true, 1},   {"0", false, 0},           {"", false, 0},
                {"4x", false, 0},  {" 4", false, 0}, {"99999999999", false, 0}, {"-1", false, 0},
                {"100", true, 100}};
  for (const auto& c : kCases) {
    int value = 0;
    EXPECT_EQ(ParseInt(c.text, 1, 100, &value), c.ok) << "\"" << c.text << "\"";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace trellon
