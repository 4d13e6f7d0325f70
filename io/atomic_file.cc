/*
 * Resolves the output path first, then either streams the bytes straight into the target or fills
 * a temporary file and installs it at the resolved path. The two public functions differ only in
 * the synced flag passed to Install. A false return stops the sequence at the step that failed.
 */
#include "io/atomic_file.h"

#include <unistd.h>

#include <cerrno>

#include "io/output_target.h"
#include "io/temporary_file.h"

namespace trellon {

namespace {

// Reads errno, so call it right after the failing call; the constant false lets callers return it
// directly.
bool Fail(std::error_code* error) {
  if (error != nullptr) *error = std::error_code(errno, std::generic_category());
  return false;
}

// A device or a named pipe gets the bytes as they come: there is no file to swap in whole.
bool WriteThrough(const OutputTarget& target, const std::string& contents, std::error_code* error) {
  const int fd = OpenForWritingThrough(target, error);
  if (fd < 0) return false;
  if (!WriteAll(fd, contents.data(), contents.size())) {
    // Comes before close, which may overwrite errno and hide the write's cause.
    Fail(error);
    close(fd);
    return false;
  }
  // Some write errors surface only at close, so its failure fails the whole write.
  return close(fd) == 0 || Fail(error);
}

bool Write(const std::string& path, const std::string& contents, bool synced,
           std::error_code* error) {
  OutputTarget target;
  if (!ResolveOutputTarget(path, &target, error)) return false;
  if (target.kind == OutputTarget::Kind::kWriteThrough) {
    return WriteThrough(target, contents, error);
  }
  TemporaryFile temporary;
  if (!temporary.Create(target.path, error)) return false;
  if (!WriteAll(temporary.fd(), contents.data(), contents.size())) return Fail(error);
  return temporary.Install(synced, error);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         std::error_code* error) {
  return Write(path, contents, true, error);
}

bool ReplaceFileAtomically(const std::string& path, const std::string& contents,
                           std::error_code* error) {
  return Write(path, contents, false, error);
}

}  // namespace trellon
