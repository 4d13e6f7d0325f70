#include "io/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trellon {

namespace {

// Why a file of this kind is not read; empty for a regular file.
std::string KindProblem(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return "";
  if (S_ISDIR(status.st_mode)) return "a folder";
  return "not a regular file (a pipe or a device)";
}

std::string OpenProblem(int error) {
  if (error == ENOENT || error == ENOTDIR) return "no such file";
  return std::string("cannot be opened (") + std::strerror(error) + ")";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* contents,
                     std::string* problem) {
  // The kind is checked before opening, which would block on a pipe, and again on what was
  // opened (without blocking), in case the name was replaced in between.
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) {
    *problem = OpenProblem(errno);
    return false;
  }
  *problem = KindProblem(status);
  if (!problem->empty()) return false;
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    *problem = OpenProblem(errno);
    return false;
  }
  if (fstat(file.get(), &status) != 0) {
    *problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  *problem = KindProblem(status);
  if (!problem->empty()) return false;
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
    *problem = tooLarge;
    return false;
  }
  // The size may change while it is read: the bound holds for what is read, not for what stat
  // said.
  contents->clear();
  contents->reserve(static_cast<size_t>(status.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *problem = std::string("cannot be read (") + std::strerror(errno) + ")";
      return false;
    }
    if (got == 0) return true;
    if (contents->size() + static_cast<size_t>(got) > maxBytes) {
      *problem = tooLarge;
      return false;
    }
    contents->append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace trellon
