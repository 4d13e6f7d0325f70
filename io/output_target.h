// Where the bytes for an output path go. A regular file (or a name not yet taken) is replaced
// whole: a temporary beside it renamed over it. A symbolic link is followed, and the file it leads
// to is replaced the same way; the link stays a link. Anything else that exists under the name (a
// device such as /dev/null, a named pipe) cannot be renamed over without replacing the node
// itself, so it is opened and written through, as a shell's redirection would. A name for one of
// the program's own open descriptors (/dev/stdout, /dev/fd/3) is written to that descriptor, so
// that a redirection to a file (`> log`, `>> log`) gets the bytes where the shell put it.
#ifndef TRELLON_IO_OUTPUT_TARGET_H_
#define TRELLON_IO_OUTPUT_TARGET_H_

#include <cstddef>
#include <string>
#include <system_error>

namespace trellon {

struct OutputTarget {
  enum class Kind { kReplace, kWriteThrough };
  Kind kind = Kind::kReplace;
  std::string path;     // the file to replace or to open: the given path with its links followed
  int descriptor = -1;  // kWriteThrough to an open descriptor of the program's: its number
};

// Decides where `path` is written. False, with the cause in *error, for a folder, a symbolic link
// to nothing and links that loop (OutputTargetError below). Other failures (a missing folder, no
// permission) are left to the write, which names them.
bool ResolveOutputTarget(const std::string& path, OutputTarget* target, std::error_code* error);

// Opens a kWriteThrough target for writing (a named pipe: once a reader has opened it); the
// caller closes what it returns. -1, with the cause in *error, when it cannot be opened.
int OpenForWritingThrough(const OutputTarget& target, std::error_code* error);

// Writes all of `data` to `fd`, going on after a signal interrupts. False, errno set, on failure.
bool WriteAll(int fd, const void* data, size_t size);

enum class OutputTargetError { kDanglingLink = 1, kLinkLoop };
std::error_code make_error_code(OutputTargetError error);

}  // namespace trellon

template <>
struct std::is_error_code_enum<trellon::OutputTargetError> : std::true_type {};

#endif  // TRELLON_IO_OUTPUT_TARGET_H_
