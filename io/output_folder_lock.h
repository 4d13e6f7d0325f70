// OutputFolderLock: one run at a time writes a batch's files into an output folder. Two batches
// into one folder would each rename their files into place, and the folder would end up with the
// report of one run beside the curve of the other. The lock is an flock(2) on the file
// ".trellon.lock" inside the folder, held while the lock object lives; the file holds the holder's
// process id, start time and name, so that a run refused can say which run has the folder. The
// system drops the lock when its process ends, however it ends: a killed run never leaves the
// folder locked (at most the lock file, which a later run takes over).
#ifndef TRELLON_IO_OUTPUT_FOLDER_LOCK_H_
#define TRELLON_IO_OUTPUT_FOLDER_LOCK_H_

#include <string>

namespace trellon {

inline constexpr char kOutputFolderLockName[] = ".trellon.lock";

class OutputFolderLock {
 public:
  OutputFolderLock() = default;
  ~OutputFolderLock() { Release(); }
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  // Takes `folder` (made when it does not exist yet) for this run, `holder` naming it for others
  // ("trellon-cli batch"). False when another run holds it, with *refusal saying so and naming that
  // run ("out is in use by another run: trellon-cli batch, process 4242, started 2027-01-03
  // 00:12:05 UTC"). A folder that takes no lock file (read-only, on a file system without locks)
  // is taken without one: nothing can mix there, and the writes name what fails.
  bool Take(const std::string& folder, const std::string& holder, std::string* refusal);

  // Gives the folder back and removes the lock file; the destructor does it too.
  void Release();

  // Whether this object holds a lock file now.
  bool Holds() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace trellon

#endif  // TRELLON_IO_OUTPUT_FOLDER_LOCK_H_
