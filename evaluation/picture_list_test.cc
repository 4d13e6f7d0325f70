/*
 * Checks the listing against real entries in a temporary folder, and the comparison and bracket
 * test on plain strings.
 */
#include "evaluation/picture_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

TEST(PictureListTest, ListsBmpEntriesSortedIgnoringCaseWithBracketedFolders) {
  const testing::TempFolder folder;
  const fs::path& dir = folder.path();
  fs::create_directories(dir / "sub.bmp");
  fs::create_directories(dir / "plain");
  // In f.bmp.txt the suffix is not at the end, and bmp is shorter than the suffix, so neither may
  // be listed.
  for (const char* name : {"b.bmp", "A.bmp", "c.BMP", "d.Bmp", "e.jpg", "f.bmp.txt", "bmp"}) {
    std::ofstream(dir / name) << "x";
  }
  bool ok = false;
  // '[' sorts before the letters, as punctuation does in the list box.
  const std::vector<std::string> expected = {"[sub.bmp]", "A.bmp", "b.bmp", "c.BMP", "d.Bmp"};
  EXPECT_EQ(ListPictures(dir.string(), &ok), expected);
  EXPECT_TRUE(ok);
}

TEST(PictureListTest, MissingFolderIsReported) {
  // Starts as true so that the last check proves the call wrote false.
  bool ok = true;
  EXPECT_TRUE(ListPictures("/nonexistent/trellon/folder", &ok).empty());
  EXPECT_FALSE(ok);
}

TEST(PictureListTest, OrderIsTotal) {
  EXPECT_TRUE(LessIgnoringCase("a.bmp", "B.bmp"));
  EXPECT_TRUE(LessIgnoringCase("A.bmp", "a.bmp"));  // same letters: byte order decides
  // The reverse of the pair above must be false, as std::sort requires a strict ordering.
  EXPECT_FALSE(LessIgnoringCase("a.bmp", "A.bmp"));
  EXPECT_TRUE(LessIgnoringCase("ab", "abc"));
  EXPECT_TRUE(IsFolderEntry("[x.bmp]"));
  EXPECT_FALSE(IsFolderEntry("x.bmp"));
}

}  // namespace
}  // namespace trellon
