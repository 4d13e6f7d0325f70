// File-system services: extensions, working directory changes that fail, quiet deletion.
#include "app/platform/file_system.h"

#include <gtest/gtest.h>

#include "app/dialog_test_support.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

TEST(FileSystemTest, TheExtensionRunsFromTheLastDot) {
  struct Case {
    const char* name;
    const char* extension;
  };
  // Covers one dot, two dots, none, and a trailing dot, which is itself the extension.
  for (const Case& c :
       {Case{"a.bmp", ".bmp"}, Case{"d.bmp.txt", ".txt"}, Case{"README", ""}, Case{"x.", "."}}) {
    EXPECT_EQ(ExtensionOf(c.name), c.extension) << c.name;
  }
  EXPECT_EQ(ToUpper("c.Bmp"), "C.BMP");
  EXPECT_EQ(FileNameOf("/videos/clip.Avi"), "clip.Avi");
}

TEST(FileSystemTest, FailuresLeaveThingsAsTheyWere) {
  testing::TempFolder folder;
  // Makes the temporary folder current, so the bare names passed to DeleteFileQuietly below
  // resolve inside it.
  ASSERT_TRUE(SetWorkingDirectory(folder.path().string()));
  const std::string before = WorkingDirectory();
  EXPECT_FALSE(SetWorkingDirectory((folder.path() / "missing").string()));
  EXPECT_EQ(WorkingDirectory(), before);

  // The marker entry shows whether a failed enumeration clears or changes the list.
  std::vector<std::string> names = {"kept"};
  EXPECT_FALSE(EnumerateFolder((folder.path() / "missing").string(), &names));
  EXPECT_EQ(names, (std::vector<std::string>{"kept"}));

  // An empty folder with a picture's extension: a plain remove would succeed on it, so its
  // survival proves the folder check.
  fs::create_directory(folder.path() / "sub.bmp");
  DeleteFileQuietly("sub.bmp");  // a folder is not a file
  DeleteFileQuietly("gone.bmp");
  EXPECT_TRUE(fs::exists(folder.path() / "sub.bmp"));
  // Success replaces the marker, and the sub-folder is listed by its bare name.
  ASSERT_TRUE(EnumerateFolder(folder.path().string(), &names));
  EXPECT_EQ(names, (std::vector<std::string>{"sub.bmp"}));
}

}  // namespace
}  // namespace trellon
