#include "evaluation/picture_name.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

TEST(PictureNameTest, OnlyANameInsideTheFolderIsAPictureFileName) {
  const struct {
    std::string name;
    bool inside;
  } kCases[] = {
      {"walk_0001.bmp", true},
      {"a..b.bmp", true},
      {"...", true},
      {".hidden.bmp", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../secret.bmp", false},
      {"/etc/passwd", false},
      {"sub/a.bmp", false},
      {"a.bmp/", false},
      {std::string("a\0.bmp", 6), false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsPictureFileName(c.name), c.inside) << c.name;
}

// A spreadsheet runs a field starting with one of = + - @ (a tab, a carriage return) as a formula:
// such names are written after a quote, and every name reads back as it was.
TEST(PictureNameTest, NamesThatLookLikeFormulasAreQuotedAndReadBackUnchanged) {
  const struct {
    std::string name;
    std::string field;
  } kCases[] = {
      {"walk.bmp", "walk.bmp"},
      {"=HYPERLINK(\"x\").bmp", "'=HYPERLINK(\"x\").bmp"},
      {"+1.bmp", "'+1.bmp"},
      {"-2.bmp", "'-2.bmp"},
      {"@SUM(A1).bmp", "'@SUM(A1).bmp"},
      {"\tx.bmp", "'\tx.bmp"},
      {"\rx.bmp", "'\rx.bmp"},
      {"a=b.bmp", "a=b.bmp"},
      {"'quoted.bmp", "'quoted.bmp"},
      {"'=x.bmp", "''=x.bmp"},
      {"''", "''"},
      {"'", "'"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CsvFieldOfName(c.name), c.field) << c.name;
    EXPECT_EQ(NameFromCsvField(CsvFieldOfName(c.name)), c.name) << c.name;
  }
  // Files written before the quote was added hold such names bare; they read as they are.
  EXPECT_EQ(NameFromCsvField("=x.bmp"), "=x.bmp");
}

}  // namespace
}  // namespace trellon
