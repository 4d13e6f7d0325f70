#include "io/printable_name.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

// Text stays as it is; what a terminal would run, what would split the line and what is not UTF-8
// becomes an escape, so one name is one readable line.
TEST(PrintableNameTest, EscapesControlsAndBytesThatAreNotUtf8AndKeepsText) {
  const struct {
    std::string name;
    std::string printable;
  } kCases[] = {
      {"walk_0001.bmp", "walk_0001.bmp"},
      {"", ""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.bmp",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.bmp"},
      {"no\xC2\xA0"
       "break",
       "no\xC2\xA0"
       "break"},                        // U+00A0 is text, not a control
      {"caf\xE9.bmp", "caf\\xe9.bmp"},  // Latin-1
      {"two\nlines\r.bmp", "two\\x0alines\\x0d.bmp"},
      {"\x1B]0;title\x07\x1B[31m.bmp", "\\x1b]0;title\\x07\\x1b[31m.bmp"},
      {"del\x7F", "del\\x7f"},
      {"c1 \xC2\x9B"
       "31m",
       "c1 \\xc2\\x9b31m"},  // the one-byte CSI, UTF-8 encoded
      {"back\\slash", "back\\\\slash"},
      {"\xC0\xAF", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},           // an encoded surrogate
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xE2\x82", "\\xe2\\x82"},                    // cut short at the end
      {"\xE2\x82"
       "A",
       "\\xe2\\x82"
       "A"},                       // cut short by text
      {"\x80\xBF", "\\x80\\xbf"},  // stray continuation bytes
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PrintableName(c.name), c.printable) << c.printable;
    // A message that escaped its names passes the line's own escaping unchanged.
    EXPECT_EQ(PrintableLine("cannot read " + PrintableName(c.name)), "cannot read " + c.printable);
  }
  EXPECT_EQ(PrintableLine("C:\\walk\n.bmp"), "C:\\walk\\x0a.bmp");
}

TEST(Utf8SequenceLengthTest, MeasuresWellFormedSequencesOnly) {
  const struct {
    std::string text;
    size_t at;
    size_t length;
  } kCases[] = {
      {"a", 0, 1},
      {"\xC3\xA9", 0, 2},
      {"\xE2\x82\xAC", 0, 3},
      {"\xF0\x9F\x98\x80", 0, 4},
      {"\xF4\x8F\xBF\xBF", 0, 4},
      {"\xEF\xBF\xBF", 0, 3},
      {"\xC3\xA9", 1, 0},
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xE2\x82\xC3", 0, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8SequenceLength(c.text, c.at), c.length)
        << PrintableName(c.text) << " at " << c.at;
  }
}

}  // namespace
}  // namespace trellon
