/*
 * Sorts a command's words into option values, flags and positionals in one left-to-right pass, and
 * turns a value's text into a bounded int. The caller's name sets include the dashes, and the same
 * strings become the keys for lookup. Parsing stops at the first mistake, leaving in *parsed
 * whatever came before it.
 */
#include "cli/arguments.h"

#include <cerrno>
#include <cstdlib>

namespace trellon::cli {

std::string Arguments::Value(const std::string& name, const std::string& fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

bool ParseArguments(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                    const std::set<std::string>& flagOptions, Arguments* parsed,
                    std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A single dash does not make an option: "-1" is positional.
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      parsed->positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = arg.find('=');
    // Without '=', equals is npos and substr takes the whole word; "--output=a=b" splits at the
    // first '='.
    const std::string name = arg.substr(0, equals);
    if (parsed->Has(name)) {
      *error = "option " + name + " given twice";
      return false;
    }
    if (flagOptions.count(name) > 0) {
      if (equals != std::string::npos) {
        *error = "option " + name + " takes no value";
        return false;
      }
      parsed->flags.insert(name);
    } else if (valueOptions.count(name) > 0) {
      if (equals != std::string::npos) {
        parsed->values[name] = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like: "--jobs --csv" stores "--csv" as the
        // value.
        parsed->values[name] = args[++i];
      } else {
        *error = "option " + name + " needs a value";
        return false;
      }
    } else {
      *error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

bool ParseInt(const std::string& text, int minimum, int maximum, int* value) {
  // strtoll would skip leading blanks, so " 4" must fail here; a misplaced sign as in "4-" passes
  // and fails at the *end test.
  if (text.empty() || text.find_first_not_of("0123456789-+") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  // The range is tested on the long long, before the cast could cut it; on failure *value keeps
  // its old content.
  if (errno != 0 || *end != '\0' || number < minimum || number > maximum) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace trellon::cli
