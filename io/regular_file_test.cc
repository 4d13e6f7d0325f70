/*
 * Runs ReadRegularFile on files, links, a pipe, a device and missing paths, with a bound of 8
 * bytes throughout. One test expects the contents back, the other a refusal with its exact
 * wording, and each builds its files in a temporary folder of its own.
 */
#include "io/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_folder.h"

namespace trellon {
namespace {

TEST(ReadRegularFileTest, ReadsAWholeFileUpToTheBoundAndALinkToOne) {
  const testing::TempFolder folder;
  // The text is exactly 8 bytes, so it also shows that the bound is inclusive. The unnamed stream
  // closes at the end of the statement, before anything reads the file.
  std::ofstream(folder / "records.csv", std::ios::binary) << "a,b\n1,2\n";
  std::filesystem::create_symlink(folder / "records.csv", folder / "link.csv");
  std::ofstream(folder / "empty.csv", std::ios::binary).flush();
  const struct {
    std::string name;
    std::string contents;
  } kCases[] = {{"records.csv", "a,b\n1,2\n"}, {"link.csv", "a,b\n1,2\n"}, {"empty.csv", ""}};
  for (const auto& c : kCases) {
    // Starting from "stale" shows that earlier contents are replaced, which the empty file would
    // otherwise not reveal.
    std::string contents = "stale", problem;
    EXPECT_TRUE(ReadRegularFile(folder / c.name, 8, &contents, &problem)) << c.name << problem;
    EXPECT_EQ(contents, c.contents) << c.name;
  }
}

// A pipe without a writer would block the read for ever and /dev/zero would fill the memory:
// each is refused at once, as is what is not there or larger than the bound.
TEST(ReadRegularFileTest, RefusesWhatIsNotARegularFileOfBoundedSize) {
  const testing::TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe.csv").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.csv");
  std::ofstream(folder / "nine.csv", std::ios::binary) << "123456789";
  // The path that goes on below nine.csv fails with ENOTDIR, not ENOENT, and must read the same as
  // a missing file. By itself nine.csv is one byte over the bound.
  const struct {
    std::string path;
    std::string problem;
  } kCases[] = {
      {folder / "pipe.csv", "not a regular file (a pipe or a device)"},
      {"/dev/zero", "not a regular file (a pipe or a device)"},
      {folder / "folder.csv", "a folder"},
      {folder / "missing.csv", "no such file"},
      {folder / "missing/x.csv", "no such file"},
      {folder / "nine.csv" + "/x.csv", "no such file"},
      {folder / "nine.csv", "larger than 8 bytes"},
  };
  for (const auto& c : kCases) {
    std::string contents, problem;
    EXPECT_FALSE(ReadRegularFile(c.path, 8, &contents, &problem)) << c.path;
    EXPECT_EQ(problem, c.problem) << c.path;
  }
}

}  // namespace
}  // namespace trellon
