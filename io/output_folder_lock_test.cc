#include "io/output_folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

// A second lock on a folder, even from the same process, is refused while the first is held and
// names its holder; once the first is given back the folder is free again and no lock file stays.
TEST(OutputFolderLockTest, OneRunAtATimeAndTheRefusalNamesTheFirst) {
  testing::TempFolder scratch;
  const std::string folder = scratch / "new/out";  // made by the lock
  OutputFolderLock first;
  std::string refusal;
  ASSERT_TRUE(first.Take(folder, "trellon-cli batch", &refusal));
  EXPECT_TRUE(first.Holds());
  EXPECT_TRUE(fs::is_directory(folder));

  OutputFolderLock second;
  EXPECT_FALSE(second.Take(folder, "trellon-cli report", &refusal));
  EXPECT_FALSE(second.Holds());
  const std::regex named(folder + " is in use by another run: trellon-cli batch, process " +
                         std::to_string(getpid()) +
                         ", started 20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC");
  EXPECT_TRUE(std::regex_match(refusal, named)) << refusal;

  first.Release();
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(second.Take(folder, "trellon-cli report", &refusal));
  second.Release();
  EXPECT_TRUE(fs::is_empty(folder));
}

// What a killed run can leave: a lock file that nobody holds, or a lock file that is not one. The
// next run takes the folder; what such a file says is never trusted, nor followed if it is a link.
TEST(OutputFolderLockTest, ALeftoverLockFileIsTakenOverAndALinkNeverFollowed) {
  testing::TempFolder scratch;
  const std::string folder = scratch / "out";
  fs::create_directory(folder);
  std::ofstream(fs::path(folder) / kOutputFolderLockName)
      << "process 1\nstarted then\nby \x1b[31m\n";
  OutputFolderLock lock;
  std::string refusal;
  EXPECT_TRUE(lock.Take(folder, "run", &refusal));
  EXPECT_TRUE(lock.Holds());
  lock.Release();

  std::ofstream(scratch / "precious") << "keep";
  fs::create_symlink(scratch / "precious", fs::path(folder) / kOutputFolderLockName);
  EXPECT_TRUE(lock.Take(folder, "run", &refusal));  // taken without a lock file
  EXPECT_FALSE(lock.Holds());
  std::ifstream precious(scratch / "precious");
  std::string kept;
  EXPECT_TRUE(std::getline(precious, kept) && kept == "keep");
}

// A refusal shows what the holder's file says, with any control character (a terminal escape)
// made harmless.
TEST(OutputFolderLockTest, TheHoldersWordsReachTheTerminalWithoutControlCharacters) {
  testing::TempFolder scratch;
  OutputFolderLock first;
  std::string refusal;
  ASSERT_TRUE(first.Take(scratch / "out", "name\x1b]0;title\a", &refusal));
  OutputFolderLock second;
  EXPECT_FALSE(second.Take(scratch / "out", "run", &refusal));
  EXPECT_NE(refusal.find(": name?]0;title?, process "), std::string::npos) << refusal;
}

}  // namespace
}  // namespace trellon
