// Command-line arguments of one command: options that take a value ("--jobs 4" or "--jobs=4"),
// flags ("--csv") and positional arguments, in any order; "--" ends the options.
#ifndef TRELLON_CLI_ARGUMENTS_H_
#define TRELLON_CLI_ARGUMENTS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

namespace trellon::cli {

struct Arguments {
  std::map<std::string, std::string> values;  // "--jobs" -> "4"
  std::set<std::string> flags;                // "--csv"
  std::vector<std::string> positional;

  bool Has(const std::string& name) const { return values.count(name) + flags.count(name) > 0; }
  std::string Value(const std::string& name, const std::string& fallback = "") const;
};

// Returns false with a one-line *error for an unknown option, a missing value or an option given
// twice.
bool ParseArguments(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, Arguments* parsed,
                    std::string* error);

// A whole decimal number in [minimum, maximum], nothing else in the text.
bool ParseInt(const std::string& text, int minimum, int maximum, int* value);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_ARGUMENTS_H_
