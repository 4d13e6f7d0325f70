// A small file system of its own for the tests of full disks and read-only folders: a tmpfs of a
// few hundred kilobytes mounted on a fresh temporary folder, unmounted at the end of its scope.
// Mounting needs root; CI runs as root, so there a mount that fails is a failure
// (TRELLON_REQUIRE_MOUNT), and elsewhere the test is skipped. Header only: for tests.
#ifndef TRELLON_TESTING_SMALL_MOUNT_H_
#define TRELLON_TESTING_SMALL_MOUNT_H_

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace trellon::testing {

class SmallMount {
 public:
  explicit SmallMount(int kilobytes) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      problem_ = std::strerror(errno);
    }
  }
  // Lazily, so that a file a test left open does not keep the mount; the folder is removed after.
  ~SmallMount() {
    if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallMount(const SmallMount&) = delete;
  SmallMount& operator=(const SmallMount&) = delete;

  bool mounted() const { return mounted_; }
  // Why the mount failed, for the test's message.
  const std::string& problem() const { return problem_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }

  // Fills every free byte, so that the next write fails with "No space left on device".
  void Fill() const {
    std::ofstream filler(folder_.path() / "filler", std::ios::binary);
    const std::vector<char> block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) {
    }
    filler.clear();
    while (filler.put('x').flush()) {  // the last partial block
    }
  }
  // Remounts it read-only (what is on it stays readable); false when that fails.
  bool MakeReadOnly() const {
    return mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempFolder folder_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace trellon::testing

// Ends the test when `mount` did not mount: a failure when running as root, else a skip.
#define TRELLON_REQUIRE_MOUNT(mount)                                               \
  do {                                                                             \
    if (!(mount).mounted()) {                                                      \
      if (geteuid() == 0) FAIL() << "cannot mount a tmpfs: " << (mount).problem(); \
      GTEST_SKIP() << "mounting a tmpfs needs root: " << (mount).problem();        \
    }                                                                              \
  } while (false)

#endif  // TRELLON_TESTING_SMALL_MOUNT_H_
