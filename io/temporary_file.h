// TemporaryFile: a new file "TARGET.tmp-XXXXXX" beside its target, written through fd() and then
// renamed over the target by Install, or removed (by Discard or the destructor). While it exists
// it is among the temporaries in flight (io/temporaries_in_flight.h), so that a program stopped by
// a signal removes it too.
#ifndef TRELLON_IO_TEMPORARY_FILE_H_
#define TRELLON_IO_TEMPORARY_FILE_H_

#include <string>
#include <system_error>

namespace trellon {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { Discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file beside `target`, empty and open for reading and writing. False, with the cause
  // in *error, when it cannot be made; for a missing folder the cause is why it cannot be made
  // ("Permission denied", "Read-only file system") where that is known.
  bool Create(const std::string& target, std::error_code* error);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Makes the file an ordinary one (mode 0644), waits for the disk when `synced`, closes it and
  // renames it over the target. False, with the cause, when any of that fails; the file is then
  // removed and the target left as it was.
  bool Install(bool synced, std::error_code* error);

  // Closes and removes the file; the target stays as it was.
  void Discard();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;
};

// A file that has no name at all (removed as soon as it is made, in $TMPDIR or /tmp), open for
// reading and writing: whatever ends the program, nothing of it stays. -1, with the cause in
// *error, when none can be made.
int OpenNamelessFile(std::error_code* error);

}  // namespace trellon

#endif  // TRELLON_IO_TEMPORARY_FILE_H_
