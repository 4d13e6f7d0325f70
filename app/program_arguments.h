// The desktop program's own command line, after Qt has taken its options: `--method NAME` (or
// `--method=NAME`) chooses the estimation method at start, a FOLDER the pictures listed at start
// (`--` before one that starts with "-"), `--help` and `--version` say what the program is.
#ifndef TRELLON_APP_PROGRAM_ARGUMENTS_H_
#define TRELLON_APP_PROGRAM_ARGUMENTS_H_

#include <optional>
#include <string>
#include <vector>

#include "estimation/estimation_method.h"

namespace trellon {

struct ProgramArguments {
  EstimationMethod method = kDefaultMethod;
  std::string folder;  // empty: the fixed start folder
  bool help = false;
};

// Returns false with *error naming the bad argument.
bool ParseProgramArguments(const std::vector<std::string>& arguments, ProgramArguments* parsed,
                           std::string* error);

// The usage, the methods and the folder, for --help and after an error.
std::string ProgramUsage();

// `arguments` without the toolkit's own options (Qt's "-platform NAME", "-style=NAME", "-reverse",
// and the X11 platform's "-display NAME", each also with two dashes), as the toolkit takes them out
// when it starts: the program's own arguments are checked before the toolkit looks for a display.
std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& arguments);

// The text `--help` (or `-h`) or `--version` asks for anywhere among the options, else none. It
// needs no display, so the program answers it before the toolkit opens one.
std::optional<std::string> InformationAskedFor(const std::vector<std::string>& arguments);

}  // namespace trellon

#endif  // TRELLON_APP_PROGRAM_ARGUMENTS_H_
