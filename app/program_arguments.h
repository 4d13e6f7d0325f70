// The desktop program's own command line, after Qt has taken its options: `--method NAME` (or
// `--method=NAME`) chooses the estimation method at start, `--help` says so.
#ifndef TRELLON_APP_PROGRAM_ARGUMENTS_H_
#define TRELLON_APP_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

#include "estimation/estimation_method.h"

namespace trellon {

struct ProgramArguments {
  EstimationMethod method = kDefaultMethod;
  bool help = false;
};

// Returns false with *error naming the bad argument.
bool ParseProgramArguments(const std::vector<std::string>& arguments, ProgramArguments* parsed,
                           std::string* error);

// The usage and the methods, for --help and after an error.
std::string ProgramUsage();

}  // namespace trellon

#endif  // TRELLON_APP_PROGRAM_ARGUMENTS_H_
