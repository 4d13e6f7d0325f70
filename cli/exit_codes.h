// Exit statuses shared by every trellon-cli command, so scripts can tell the failures apart.
#ifndef TRELLON_CLI_EXIT_CODES_H_
#define TRELLON_CLI_EXIT_CODES_H_

namespace trellon::cli {

inline constexpr int kExitOk = 0;
// A usage error; `estimate` also uses it when one of its pictures could not be read.
inline constexpr int kExitUsage = 1;
// The input (batch folder, video file, report CSV) could not be listed, opened or understood.
inline constexpr int kExitInput = 2;
// The batch went on past pictures that could not be read.
inline constexpr int kExitUnreadable = 3;
// A result file (report, curve, CSV, JSON, video) could not be written.
inline constexpr int kExitOutput = 4;

}  // namespace trellon::cli

#endif  // TRELLON_CLI_EXIT_CODES_H_
