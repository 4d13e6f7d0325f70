#include "evaluation/csv.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

// Blanks and empty text stay bare, while a lone CR is enough to force quotes.
TEST(CsvFieldTest, QuotesOnlyFieldsThatNeedIt) {
  const struct {
    std::string text;
    std::string field;
  } kCases[] = {
      {"walk_0001.bmp", "walk_0001.bmp"},
      {"", ""},
      {"a b", "a b"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(CsvField(c.text), c.field) << "text: " << c.text;
}

// The last row is written as a single comma, which must come back as two empty fields and not be
// skipped as a blank line.
TEST(ParseCsvTest, ReadsBackWhatIsWrittenWhateverTheFieldsHold) {
  const std::vector<CsvRow> rows = {
      {"path", "x"}, {"a,b.bmp", "1"}, {"q\"uote", ""}, {"multi\nline\r\nname", "-3"}, {"", ""}};
  std::string text;
  for (const CsvRow& row : rows) text += CsvRecord(row);
  std::vector<CsvRow> parsed;
  std::string error;
  ASSERT_TRUE(ParseCsv(text, &parsed, &error)) << error;
  EXPECT_EQ(parsed, rows);
}

TEST(ParseCsvTest, AcceptsCrlfAMissingFinalLineEndAndBlankLines) {
  std::vector<CsvRow> parsed;
  std::string error;
  ASSERT_TRUE(ParseCsv("a,b\r\n\r\n1,\"2\"\r\n3,4", &parsed, &error)) << error;
  EXPECT_EQ(parsed, (std::vector<CsvRow>{{"a", "b"}, {"1", "2"}, {"3", "4"}}));
}

// Spreadsheets save CSV with a byte-order mark; it belongs to no field. The lines let a reader of
// the records name the line a bad record starts on, quoted line ends and blank lines counted.
TEST(ParseCsvTest, PassesOverAByteOrderMarkAndTellsTheLineOfEachRecord) {
  std::vector<CsvRow> parsed;
  std::vector<int> lines;
  std::string error;
  ASSERT_TRUE(
      ParseCsv("\xEF\xBB\xBFname,x\r\n\"two\nlines\",1\n\n\nc,2\n", &parsed, &error, &lines))
      << error;
  EXPECT_EQ(parsed, (std::vector<CsvRow>{{"name", "x"}, {"two\nlines", "1"}, {"c", "2"}}));
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 6}));
  // Only at the start is it a mark; elsewhere it is a field's text.
  ASSERT_TRUE(ParseCsv("a\n\xEF\xBB\xBF", &parsed, &error)) << error;
  EXPECT_EQ(parsed, (std::vector<CsvRow>{{"a"}, {"\xEF\xBB\xBF"}}));
}

TEST(ParseCsvTest, RejectsBrokenQuotingNamingTheLine) {
  const struct {
    std::string text;
    std::string error;
  } kCases[] = {
      {"a\n\"open,1\n", "line 2: unterminated quoted field"},
      {"a\nb\n\"x\"y,1\n", "line 3: text after a closing quote"},
  };
  for (const auto& c : kCases) {
    std::vector<CsvRow> parsed;
    std::string error;
    EXPECT_FALSE(ParseCsv(c.text, &parsed, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace trellon
