#include "io/temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "io/temporaries_in_flight.h"

namespace trellon {

namespace {

bool Fail(std::error_code* error) {
  if (error != nullptr) *error = std::error_code(errno, std::generic_category());
  return false;
}

// The file's folder does not exist. The reason it could not be made is the cause worth naming
// ("Read-only file system", "Permission denied"), not "No such file or directory": the nearest
// folder that exists is asked whether it takes new entries.
bool MissingFolder(const std::string& path, std::error_code* error) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::path nearest = fs::absolute(path, ignored).parent_path();
  while (nearest.has_relative_path() && !fs::exists(nearest, ignored)) {
    nearest = nearest.parent_path();
  }
  if (!fs::is_directory(nearest, ignored)) {
    errno = ENOTDIR;
  } else if (access(nearest.c_str(), W_OK | X_OK) == 0) {
    errno = ENOENT;
  }
  return Fail(error);
}

// Six letters or digits that no other writer, in this process or another, is likely to pick at
// the same moment.
std::string RandomSuffix() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<unsigned> counter{0};
    auto mixed = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    mixed ^= (static_cast<unsigned long long>(getpid()) << 32) ^
             (static_cast<unsigned long long>(counter++) * 2654435761u);
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed = (mixed >> 8) | (mixed << 56);
    }
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return suffix;
}

}  // namespace

bool TemporaryFile::Create(const std::string& target, std::error_code* error) {
  Discard();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = target + ".tmp-" + RandomSuffix();
    // Remembered before it exists: a signal between the two removes a name not yet made, never
    // leaves a file made but not yet remembered.
    const int slot = RememberTemporary(path.c_str());
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      target_ = target;
      path_ = std::move(path);
      fd_ = fd;
      slot_ = slot;
      return true;
    }
    const int cause = errno;
    ForgetTemporary(slot);
    errno = cause;
    if (cause == EEXIST) continue;
    if (cause == ENOENT) return MissingFolder(target, error);
    return Fail(error);
  }
  errno = EEXIST;
  return Fail(error);
}

bool TemporaryFile::Install(bool synced, std::error_code* error) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail(error);
  }
  // Made private by Create; a report is an ordinary file.
  bool ok = fchmod(fd_, 0644) == 0;
  if (ok && synced) ok = fsync(fd_) == 0;
  const int fd = fd_;
  fd_ = -1;
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(path_.c_str(), target_.c_str()) == 0) {
    ForgetTemporary(slot_);
    slot_ = -1;
    path_.clear();
    return true;
  }
  // Taken before removing the file, which must not replace the cause.
  Fail(error);
  Discard();
  return false;
}

void TemporaryFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  ForgetTemporary(slot_);
  slot_ = -1;
  path_.clear();
}

int OpenNamelessFile(std::error_code* error) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without O_TMPFILE: a named file, removed at once.
  std::string path = std::string(folder) + "/trellon-XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail(error);
    return -1;
  }
  unlink(path.c_str());
  return fd;
}

}  // namespace trellon
