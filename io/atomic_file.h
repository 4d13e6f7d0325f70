// Files that matter (reports, lists) are written to a temporary file beside their place and renamed
// into it: a crash or a full disk never leaves a half-written file over a good one. A symbolic link
// is followed and the file it leads to replaced; a device or a named pipe is written through, as
// io/output_target.h tells.
#ifndef TRELLON_IO_ATOMIC_FILE_H_
#define TRELLON_IO_ATOMIC_FILE_H_

#include <string>
#include <system_error>

namespace trellon {

// Returns false, leaving any existing file as it was, when the contents could not be written; the
// cause then goes into *error when it is given.
bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         std::error_code* error = nullptr);

// The same without waiting for the disk (no fsync): a kill of the program still leaves the old
// file or the new one, whole, but a power cut may not. For files that are cheap to make again, such
// as the inspection bitmaps, written many times a second.
bool ReplaceFileAtomically(const std::string& path, const std::string& contents,
                           std::error_code* error = nullptr);

}  // namespace trellon

#endif  // TRELLON_IO_ATOMIC_FILE_H_
