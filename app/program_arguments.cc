/*
 * Separates the toolkit's options from the program's own and turns the latter into a method, a
 * folder and a help flag. WithoutToolkitOptions has to run before ParseProgramArguments, which
 * refuses a toolkit option such as "-platform" as unknown. InformationAskedFor is a separate scan
 * that validates nothing, so help is answered even beside a bad argument. No state is kept between
 * calls: results go out through return values or the caller's pointers.
 */
#include "app/program_arguments.h"

#include <algorithm>
#include <iterator>

namespace trellon {

namespace {

// Qt 5's options with a value, those of its X11 platform among them, and those without one.
constexpr const char* kToolkitOptionsWithValue[] = {
    "-platform",
    "-platformpluginpath",
    "-platformtheme",
    "-plugin",
    "-qwindowgeometry",
    "-geometry",
    "-qwindowicon",
    "-icon",
    "-qwindowtitle",
    "-title",
    "-session",
    "-style",
    "-stylesheet",
    "-display",
    "-name",
    "-visual",
};
constexpr const char* kToolkitFlags[] = {"-reverse", "-testability", "-widgetcount", "-nograb",
                                         "-dograb"};
// Matched as prefixes: the value sits in the same argument after the "=", so no following argument
// is skipped.
constexpr const char* kToolkitOptionsWithEquals[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

bool Among(const std::string& option, const char* const* begin, const char* const* end) {
  return std::any_of(begin, end, [&](const char* known) { return option == known; });
}

// Writes the method only once the name is known, so after a failure *parsed still holds the
// default or the last good choice.
bool SetMethod(const std::string& name, ProgramArguments* parsed, std::string* error) {
  const auto method = ParseMethodName(name);
  if (!method) {
    *error = "--method: unknown method \"" + name + "\"";
    return false;
  }
  parsed->method = *method;
  return true;
}

}  // namespace

bool ParseProgramArguments(const std::vector<std::string>& arguments, ProgramArguments* parsed,
                           std::string* error) {
  static const std::string kMethodEquals = "--method=";
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is too short to be an option and counts as a folder, as does whatever follows the
    // first "--".
    const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!option) {
      if (!parsed->folder.empty()) {
        *error = "one folder only: \"" + parsed->folder + "\" and \"" + argument + "\"";
        return false;
      }
      parsed->folder = argument;
    } else if (argument == "--help" || argument == "-h" || argument == "--version") {
      // Parsing goes on, so a bad argument further along still makes the call fail.
      parsed->help = true;
    } else if (argument == "--method") {
      if (i + 1 == arguments.size()) {
        *error = "--method needs a method name";
        return false;
      }
      // The increment consumes the name, so the loop does not take it for a folder; a value that
      // starts with "-" is consumed the same way.
      if (!SetMethod(arguments[++i], parsed, error)) return false;
    } else if (argument.compare(0, kMethodEquals.size(), kMethodEquals) == 0) {
      if (!SetMethod(argument.substr(kMethodEquals.size()), parsed, error)) return false;
    } else {
      *error = "unknown argument \"" + argument + "\"";
      return false;
    }
  }
  return true;
}

std::string ProgramUsage() {
  std::string usage =
      "usage: trellon [--method NAME] [FOLDER]\n"
      "       trellon --help | --version\n"
      "  FOLDER         the folder of pictures listed at start (\"Image Load\" chooses another)\n"
      "  --method NAME  the estimation method at start:\n";
  for (const std::string& line : MethodHelpLines()) usage += "      " + line + "\n";
  return usage;
}

std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> own;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // The toolkit reads "--platform" as "-platform".
    const std::string option =
        arguments[i].compare(0, 2, "--") == 0 ? arguments[i].substr(1) : arguments[i];
    // An option without its value, as in a list of just "-platform", fails this test, matches no
    // flag or prefix below and is kept.
    if (Among(option, std::begin(kToolkitOptionsWithValue), std::end(kToolkitOptionsWithValue)) &&
        i + 1 < arguments.size()) {
      ++i;
    } else if (!Among(option, std::begin(kToolkitFlags), std::end(kToolkitFlags)) &&
               std::none_of(std::begin(kToolkitOptionsWithEquals),
                            std::end(kToolkitOptionsWithEquals), [&](const char* prefix) {
                              return option.compare(0, std::char_traits<char>::length(prefix),
                                                    prefix) == 0;
                            })) {
      // Keeps the spelling as given: for "--method" the local option holds "-method", which the
      // parser would refuse.
      own.push_back(arguments[i]);
    }
  }
  return own;
}

std::optional<std::string> InformationAskedFor(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // What follows is a folder name, even "--help".
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return ProgramUsage();
    if (argument == "--version") return std::string("trellon ") + TRELLON_VERSION + "\n";
  }
  return std::nullopt;
}

}  // namespace trellon
