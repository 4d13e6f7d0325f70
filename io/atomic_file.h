// Files that matter (reports, lists) are written to a temporary file in the same folder and renamed
// into place: a crash or a full disk never leaves a half-written file over a good one.
#ifndef TRELLON_IO_ATOMIC_FILE_H_
#define TRELLON_IO_ATOMIC_FILE_H_

#include <string>
#include <system_error>

namespace trellon {

// Returns false, leaving any existing file as it was, when the contents could not be written; the
// cause then goes into *error when it is given.
bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         std::error_code* error = nullptr);

}  // namespace trellon

#endif  // TRELLON_IO_ATOMIC_FILE_H_
