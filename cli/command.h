// One trellon-cli command on CLI11: its name, usage line and options, the usage error it prints in
// the command line's own words, and the run that follows a command line it accepts.
//
// The command line's rules, whichever command: options may come before or after the other
// arguments, "--name value" and "--name=value" are the same, "--" ends the options, and an option
// given twice or a flag given a value is a usage error.
#ifndef TRELLON_CLI_COMMAND_H_
#define TRELLON_CLI_COMMAND_H_

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "estimation/estimation_method.h"
#include "estimation/method_options.h"
#include "evaluation/console.h"

namespace trellon::cli {

class Command {
 public:
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  CLI::App* app() const { return app_; }
  // "<prefix>trellon-cli NAME [--option VALUE]... ARGUMENT...", the name padded to `nameWidth`
  // and the synopsis's later lines set under its first.
  std::string Usage(const std::string& prefix, std::size_t nameWidth = 0) const;

  // The arguments that followed "--", which RunCli keeps away from CLI11.
  void AddArguments(const std::vector<std::string>& arguments);
  // Once CLI11 has accepted the command line: what it lets through and the command does not, an
  // option given twice or a flag given a value ("option --jobs given twice"); empty when none.
  std::string RepeatedOrValuedOption() const;
  // Prints "trellon-cli NAME: REASON" and the usage line on the error stream; returns the usage
  // error status.
  int UsageError(const std::string& reason, Console& console) const;

  virtual int Run(Console& console) = 0;

 protected:
  // Adds the command `name` to `program`. `synopsis`: the lines of its usage after the name;
  // `description`: a one-line summary, then the details; `argumentsName` empty for a command that
  // takes none.
  Command(CLI::App* program, const std::string& name, std::vector<std::string> synopsis,
          const std::string& description, const std::string& argumentsName,
          const std::string& argumentsHelp);

  // An option that takes a value, shown as "NAME VALUE_NAME".
  CLI::Option* AddValueOption(const std::string& name, const std::string& valueName,
                              const std::string& help, std::string* value);
  // An option that may be given several times, each value kept in order.
  CLI::Option* AddRepeatableOption(const std::string& name, const std::string& valueName,
                                   const std::string& help, std::vector<std::string>* values);
  CLI::Option* AddFlag(const std::string& name, const std::string& help);
  // A flag that may carry a value, "--name" or "--name=VALUE" (never a separate word, which stays
  // an argument); bare it sets *value to `bareValue`.
  CLI::Option* AddFlagWithValue(const std::string& name, const std::string& valueName,
                                const std::string& bareValue, const std::string& help,
                                std::string* value);
  // --method NAME, the estimation method (edges, the default, texture or fused).
  void AddMethodOption();
  // The method asked for; nothing, with *problem saying why, for an unknown name.
  std::optional<EstimationMethod> ChosenMethod(std::string* problem) const;
  const std::vector<std::string>& arguments() const { return arguments_; }
  // --set NAME=VALUE, repeatable: one of the methods' settings (`trellon-cli settings` lists them).
  void AddSettingsOption();
  // The settings asked for, the rest at their defaults; nothing, with *problem saying why, for an
  // unknown name or a value out of its range. A setting given twice takes the last value.
  std::optional<MethodOptions> ChosenSettings(std::string* problem) const;
  // --threads N, the threads one estimate may use (default: the machine's cores, at most
  // kMostAutomaticThreads).
  void AddThreadsOption();
  // The setting asked for (0: automatic); nothing, with *problem saying why, for a bad value.
  std::optional<int> ChosenThreads(std::string* problem) const;

  // --max-pixels N: pictures (or video frames) of more pixels are refused, named with their size.
  void AddMaxPixelsOption();
  // The limit asked for (kDefaultMaxPixels without the option); nothing, with *problem saying
  // why, for a value that is no whole number of at least 1.
  std::optional<int64_t> ChosenMaxPixels(std::string* problem) const;

  // --html FILE and --html-thumb PX: the self-contained page of the run and its thumbnails' width.
  void AddHtmlOptions();
  // Empty when the values are fine; else why not (a width out of range, a width without a page).
  std::string HtmlProblem(int* thumbnailWidth) const;
  const std::string& htmlPath() const { return html_; }

 private:
  CLI::App* app_;
  std::vector<std::string> synopsis_;
  std::vector<std::string> arguments_;
  std::string method_ = MethodName(kDefaultMethod);
  std::vector<const CLI::Option*> valuedFlags_;  // AddFlagWithValue's
  std::vector<const CLI::Option*> repeatable_;   // AddRepeatableOption's
  std::string html_, htmlThumb_;
  std::string threads_;
  std::vector<std::string> settings_;
  std::string maxPixels_;
};

// What CLI11 found wrong with a command line, in the command line's own words ("unknown option
// --nope", "option --jobs needs a value"); CLI11's own message where there are none.
std::string UsageProblem(const CLI::App& program, const CLI::App& command,
                         const CLI::ParseError& error);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_COMMAND_H_
