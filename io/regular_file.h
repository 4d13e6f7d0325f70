// Reading a whole file that a user names, for the records and lists a command merges: only a
// regular file (or a link to one) is read, because a named pipe blocks the read until a writer
// comes and a device such as /dev/zero never ends, and at most a stated number of bytes of it.
#ifndef TRELLON_IO_REGULAR_FILE_H_
#define TRELLON_IO_REGULAR_FILE_H_

#include <cstddef>
#include <string>

namespace trellon {

// Reads all of `path` into *contents. Returns false with *problem saying why not: "no such
// file", "a folder", "not a regular file (a pipe or a device)", "larger than N bytes", or the
// system's reason for an open or a read that fails ("cannot be opened (Permission denied)").
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* contents,
                     std::string* problem);

}  // namespace trellon

#endif  // TRELLON_IO_REGULAR_FILE_H_
