#include "io/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "io/output_target.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many entries the folder holds: a temporary left behind shows as one too many.
int Entries(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Both writers behave alike here; each case runs through both.
using Writer = bool (*)(const std::string&, const std::string&, std::error_code*);
const Writer kWriters[] = {WriteFileAtomically, ReplaceFileAtomically};

// A symbolic link, or a chain of them through a linked folder, keeps being a link: the file it
// leads to is the one replaced, whole, and no temporary stays beside either.
TEST(AtomicFileTest, ALinkIsFollowedAndItsTargetReplaced) {
  for (Writer write : kWriters) {
    testing::TempFolder folder;
    fs::create_directory(folder / "real");
    fs::create_directory_symlink("real", folder / "linked");
    std::ofstream(folder / "real/report.txt") << "old contents, longer than the new";
    fs::create_symlink("linked/report.txt", folder / "hop");
    fs::create_symlink("hop", folder / "report.txt");

    std::error_code error;
    ASSERT_TRUE(write(folder / "report.txt", "new\n", &error)) << error.message();
    EXPECT_TRUE(fs::is_symlink(folder / "report.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "hop"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "real/report.txt")));
    EXPECT_EQ(Bytes(folder / "real/report.txt"), "new\n");
    EXPECT_EQ(Entries(folder.path()), 4);  // real, linked, hop, report.txt
    EXPECT_EQ(Entries(folder / "real"), 1);
  }
}

// /dev/null given directly or through a link is written to, and stays the device it was.
TEST(AtomicFileTest, ADeviceIsWrittenThroughAndNeverReplaced) {
  for (Writer write : kWriters) {
    testing::TempFolder folder;
    fs::create_symlink("/dev/null", folder / "discard");
    struct stat before = {};
    ASSERT_EQ(stat("/dev/null", &before), 0);
    for (const std::string& path : {std::string("/dev/null"), folder / "discard"}) {
      std::error_code error;
      EXPECT_TRUE(write(path, "bytes for nobody", &error)) << path << ": " << error.message();
    }
    struct stat after = {};
    ASSERT_EQ(stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_TRUE(fs::is_symlink(folder / "discard"));
    EXPECT_EQ(Entries(folder.path()), 1);
  }
}

// A named pipe gets every byte, in order, however large, and stays a pipe.
TEST(AtomicFileTest, ANamedPipeGetsTheWholeContents) {
  testing::TempFolder folder;
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string contents;
  for (int i = 0; i < 100000; ++i) contents += std::to_string(i) + "\n";  // past a pipe's buffer
  std::string received;
  std::thread reader([&] { received = Bytes(pipe); });
  std::error_code error;
  const bool written = WriteFileAtomically(pipe, contents, &error);
  reader.join();
  EXPECT_TRUE(written) << error.message();
  EXPECT_EQ(received, contents);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_EQ(Entries(folder.path()), 1);
}

// /proc/self/fd/N (where /dev/stdout leads) writes into the open descriptor itself, after what it
// already holds, so that a shell's `> file` keeps everything the program prints there.
TEST(AtomicFileTest, ANameForAnOpenDescriptorWritesIntoIt) {
  testing::TempFolder folder;
  const std::string log = folder / "log";
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "before\n", 7), 7);
  struct stat before = {};
  ASSERT_EQ(fstat(fd, &before), 0);
  std::error_code error;
  EXPECT_TRUE(WriteFileAtomically("/proc/self/fd/" + std::to_string(fd), "report\n", &error))
      << error.message();
  ASSERT_EQ(write(fd, "after\n", 6), 6);
  close(fd);
  struct stat after = {};
  ASSERT_EQ(stat(log.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Bytes(log), "before\nreport\nafter\n");
}

// What cannot be written to is named with its cause, and nothing is made in its stead.
TEST(AtomicFileTest, WhatCannotTakeTheFileIsNamedWithItsCause) {
  testing::TempFolder folder;
  fs::create_symlink("nowhere/missing.txt", folder / "dangling");
  fs::create_symlink("loop-b", folder / "loop-a");
  fs::create_symlink("loop-a", folder / "loop-b");
  fs::create_directory(folder / "folder");
  fs::create_symlink("folder", folder / "to-folder");
  fs::create_symlink(std::string(300, 'x'), folder / "too-long");
  const struct {
    const char* name;
    std::error_code cause;
  } cases[] = {
      {"dangling", OutputTargetError::kDanglingLink},
      {"loop-a", OutputTargetError::kLinkLoop},
      {"folder", std::make_error_code(std::errc::is_a_directory)},
      {"to-folder", std::make_error_code(std::errc::is_a_directory)},
      {"too-long", std::make_error_code(std::errc::filename_too_long)},
  };
  for (const auto& c : cases) {
    std::error_code error;
    EXPECT_FALSE(WriteFileAtomically(folder / c.name, "x", &error)) << c.name;
    EXPECT_EQ(error, c.cause) << c.name << ": " << error.message();
  }
  EXPECT_EQ(std::error_code(OutputTargetError::kDanglingLink).message(),
            "a symbolic link to a file that does not exist");
  EXPECT_FALSE(fs::exists(folder / "nowhere"));
  EXPECT_EQ(Entries(folder.path()), 6);
  EXPECT_TRUE(fs::is_symlink(folder / "too-long"));
  EXPECT_TRUE(fs::is_empty(folder / "folder"));
}

}  // namespace
}  // namespace trellon
