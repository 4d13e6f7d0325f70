#include "io/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace trellon {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path before it calls them a loop.
constexpr int kMaxLinks = 40;

bool Fail(std::error_code cause, std::error_code* error) {
  if (error != nullptr) *error = cause;
  return false;
}

bool FailWithErrno(std::error_code* error) {
  return Fail(std::error_code(errno, std::generic_category()), error);
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string result(real);
  std::free(real);
  return result;
}

// The descriptor a link in the program's own descriptor folder (/proc/self/fd, which /dev/stdout
// and /dev/fd lead into) stands for, or -1 for any other link.
int DescriptorNamedBy(const fs::path& link) {
  const std::string own = RealPath("/proc/self/fd");
  const fs::path parent = link.has_parent_path() ? link.parent_path() : fs::path(".");
  if (own.empty() || RealPath(parent.string()) != own) return -1;
  const std::string name = link.filename().string();
  if (name.empty() || name.size() > 9 ||
      name.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::atoi(name.c_str());
}

std::string ReadLink(const fs::path& link) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
  if (length >= 0 && static_cast<size_t>(length) >= buffer.size()) errno = ENAMETOOLONG;
  if (length < 0 || static_cast<size_t>(length) >= buffer.size()) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(length));
}

class OutputTargetCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "output target"; }
  std::string message(int code) const override {
    switch (static_cast<OutputTargetError>(code)) {
      case OutputTargetError::kDanglingLink:
        return "a symbolic link to a file that does not exist";
      case OutputTargetError::kLinkLoop:
        return "symbolic links that lead round in a loop";
    }
    return "unknown output target error";
  }
};

}  // namespace

std::error_code make_error_code(OutputTargetError error) {
  static const OutputTargetCategory category;
  return {static_cast<int>(error), category};
}

bool ResolveOutputTarget(const std::string& path, OutputTarget* target, std::error_code* error) {
  *target = OutputTarget{OutputTarget::Kind::kReplace, path, -1};
  fs::path current(path);
  struct stat node = {};
  // The links are followed one by one, so that the file at the end is known by a name whose folder
  // takes the temporary, and so that a name for an open descriptor is seen as one.
  for (int links = 0;; ++links) {
    if (lstat(current.c_str(), &node) != 0) {
      if (errno == ELOOP) return Fail(OutputTargetError::kLinkLoop, error);
      // A new file, or a folder that cannot be reached: the write names what went wrong.
      if (links == 0) return true;
      // Never written in the link's place: a link stays a link.
      if (errno == ENOENT || errno == ENOTDIR) {
        return Fail(OutputTargetError::kDanglingLink, error);
      }
      return FailWithErrno(error);
    }
    if (!S_ISLNK(node.st_mode)) break;
    if (links == kMaxLinks) return Fail(OutputTargetError::kLinkLoop, error);
    const int descriptor = DescriptorNamedBy(current);
    if (descriptor >= 0) {
      *target = OutputTarget{OutputTarget::Kind::kWriteThrough, current.string(), descriptor};
      return true;
    }
    const std::string next = ReadLink(current);
    if (next.empty()) return FailWithErrno(error);
    current = fs::path(next).is_absolute() ? fs::path(next) : current.parent_path() / next;
  }
  if (S_ISDIR(node.st_mode)) return Fail(std::make_error_code(std::errc::is_a_directory), error);
  target->kind =
      S_ISREG(node.st_mode) ? OutputTarget::Kind::kReplace : OutputTarget::Kind::kWriteThrough;
  target->path = current.string();
  return true;
}

int OpenForWritingThrough(const OutputTarget& target, std::error_code* error) {
  int fd = -1;
  if (target.descriptor >= 0) {
    fd = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
  } else {
    do {
      // No O_CREAT: the node exists, and nothing must be made in its stead.
      fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) FailWithErrno(error);
  return fd;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace trellon
