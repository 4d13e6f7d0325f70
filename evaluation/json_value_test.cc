/*
 * Pins ParseJson from both sides: one document that mixes nested values, escapes and a line break
 * must come back whole, and each malformed text must be refused with its line and reason.
 */
#include "evaluation/json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace trellon {
namespace {

TEST(JsonValueTest, ReadsTheGrammarWithLines) {
  JsonValue value;
  std::string error;
  ASSERT_TRUE(
      ParseJson("{\"a\": [1, -2.5e1, true, null],\n \"b\\u00e9\\n\": \"x\\\"\\ud83d\\ude00\"}",
                &value, &error))
      << error;
  ASSERT_EQ(value.kind, JsonValue::kObject);
  ASSERT_EQ(value.members.size(), 2u);
  const JsonValue& array = value.members[0].second;
  ASSERT_EQ(array.items.size(), 4u);
  EXPECT_EQ(array.items[1].text, "-2.5e1");
  EXPECT_TRUE(array.items[2].boolean);
  EXPECT_EQ(array.items[3].kind, JsonValue::kNull);
  EXPECT_EQ(value.members[1].first, "b\xC3\xA9\n");
  // The surrogate pair d83d, de00 is one character, U+1F600, and must give one four-byte sequence.
  EXPECT_EQ(value.members[1].second.text, "x\"\xF0\x9F\x98\x80");
  EXPECT_EQ(value.members[1].second.line, 2);
}

TEST(JsonValueTest, RefusesWhatIsNotJsonNamingTheLine) {
  const struct {
    std::string text;
    const char* error;
  } kCases[] = {
      {"[1,\n 2,\n NaN]", "line 3: no JSON value here"},
      {"[1 2]", "line 1: an array's values need ','"},
      {"{\"a\" 1}", "line 1: a key needs ':'"},
      {"\"open", "line 1: a string does not end"},
      {"[1.]", "line 1: a number's fraction without digits"},
      {"[] []", "line 1: text after the JSON value"},
      {"\"\\x\"", "line 1: an unknown escape \\x"},
      {std::string(100000, '['), "line 1: values nested deeper than 64"},
  };
  for (const auto& c : kCases) {
    JsonValue value;
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, &value, &error)) << c.text.substr(0, 20);
    // Searching from position 0 makes this a prefix test, so a message may go on after the
    // expected words.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace trellon
