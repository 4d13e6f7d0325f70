#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace trellon {

namespace {

// The cause of the failed call just made, into *error when it is given.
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

bool WriteThroughTemporary(const std::string& path, const std::string& contents, bool synced,
                           std::error_code* error) {
  std::vector<char> temp(path.begin(), path.end());
  const std::string suffix = ".tmp-XXXXXX";
  temp.insert(temp.end(), suffix.begin(), suffix.end());
  temp.push_back('\0');
  const int fd = mkstemp(temp.data());
  if (fd < 0 && errno == ENOENT) return MissingFolder(path, error);
  if (fd < 0) return Fail(error);
  bool ok = true;
  for (size_t done = 0; ok && done < contents.size();) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (synced) ok = ok && fsync(fd) == 0;
  // mkstemp makes the file private; a report is an ordinary file.
  ok = ok && fchmod(fd, 0644) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.data(), path.c_str()) == 0) return true;
  // Taken before removing the temporary, which must not replace the cause.
  Fail(error);
  std::remove(temp.data());
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         std::error_code* error) {
  return WriteThroughTemporary(path, contents, true, error);
}

bool ReplaceFileAtomically(const std::string& path, const std::string& contents,
                           std::error_code* error) {
  return WriteThroughTemporary(path, contents, false, error);
}

}  // namespace trellon
