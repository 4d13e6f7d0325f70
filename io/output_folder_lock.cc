#include "io/output_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "io/output_target.h"

namespace trellon {

namespace {

// What a holder writes into the lock file, one fact a line.
constexpr char kProcessKey[] = "process ";
constexpr char kStartedKey[] = "started ";
constexpr char kHolderKey[] = "by ";
// A lock file is a few lines; whatever else sits there is not read further.
constexpr size_t kMaxLockFileBytes = 1024;

std::string NowInUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc = {};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

// One line of the file as it may be shown on a terminal: no control characters.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// "trellon-cli batch, process 4242, started 2027-01-03 00:12:05 UTC", from the holder's lock file;
// empty when it holds nothing readable (it may be between taking the lock and writing it).
std::string DescribeHolder(int fd) {
  std::string contents(kMaxLockFileBytes, '\0');
  const ssize_t n = pread(fd, contents.data(), contents.size(), 0);
  contents.resize(n > 0 ? static_cast<size_t>(n) : 0);
  std::istringstream lines(contents);
  std::string process, started, holder;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kProcessKey, 0) == 0) process = Printable(line.substr(sizeof kProcessKey - 1));
    if (line.rfind(kStartedKey, 0) == 0) started = Printable(line.substr(sizeof kStartedKey - 1));
    if (line.rfind(kHolderKey, 0) == 0) holder = Printable(line.substr(sizeof kHolderKey - 1));
  }
  std::string description = holder;
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!description.empty()) description += ", ";
    description += part;
  };
  if (!process.empty()) add("process " + process);
  if (!started.empty()) add("started " + started);
  return description;
}

bool SameFile(int fd, const std::string& path) {
  struct stat open = {}, named = {};
  return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

bool OutputFolderLock::Take(const std::string& folder, const std::string& holder,
                            std::string* refusal) {
  namespace fs = std::filesystem;
  Release();
  std::error_code ignored;  // a folder that cannot be made shows up as failed writes later
  fs::create_directories(folder, ignored);
  const std::string path = (fs::path(folder) / kOutputFolderLockName).string();
  // A run that ends removes its lock file while it still holds it; a run that opened that file
  // just before then finds it gone from the folder once it has the lock, and starts again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Never through a link: the file is truncated, and a link could lead anywhere.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      if (busy) {
        const std::string first = DescribeHolder(fd);
        *refusal = folder + " is in use by another run" + (first.empty() ? "" : ": " + first);
      }
      close(fd);
      return !busy;
    }
    if (!SameFile(fd, path)) {
      close(fd);
      continue;
    }
    std::ostringstream contents;
    contents << kProcessKey << getpid() << "\n"
             << kStartedKey << NowInUtc() << "\n"
             << kHolderKey << Printable(holder) << "\n";
    const std::string text = contents.str();
    // What is written here only describes the holder; the lock is the flock alone.
    if (ftruncate(fd, 0) == 0) WriteAll(fd, text.data(), text.size());
    path_ = path;
    fd_ = fd;
    return true;
  }
  return true;
}

void OutputFolderLock::Release() {
  if (fd_ < 0) return;
  // Only the file this run made: whatever has been put under its name since stays.
  if (SameFile(fd_, path_)) unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace trellon
