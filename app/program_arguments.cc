#include "app/program_arguments.h"

namespace trellon {

namespace {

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
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      parsed->help = true;
    } else if (argument == "--method") {
      if (i + 1 == arguments.size()) {
        *error = "--method needs a method name";
        return false;
      }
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
      "usage: trellon [--method NAME]\n  --method NAME  the estimation method at start:\n";
  for (const std::string& line : MethodHelpLines()) usage += "      " + line + "\n";
  return usage;
}

}  // namespace trellon
