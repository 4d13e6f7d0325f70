/*
 * Gives each subcommand its CLI11 registration, its usage text and the options that several
 * commands share. CLI11 is set to accept repeated options and to hand values over as text;
 * RepeatedOrValuedOption and the Chosen and Problem methods judge them afterwards, so that
 * refusals come in the program's own words. All of these work on parse results and make sense only
 * once parsing is done. A Chosen method returns nullopt and fills its problem text on a bad value,
 * which a command can pass to UsageError.
 */
#include "cli/command.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "cli/command_help.h"
#include "cli/exit_codes.h"
#include "evaluation/html_report.h"
#include "evaluation/whole_number.h"
#include "io/picture_decoding.h"
#include "pipeline/thread_team.h"

namespace trellon::cli {

namespace {

// A text shorter than the prefix is no special case: compare takes what there is and finds it
// unequal.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The usage text is built once, in the body, because Usage reads both app_ and synopsis_. CLI11
// keeps a reference to arguments_, so the object must not move before parsing.
Command::Command(CLI::App* program, const std::string& name, std::vector<std::string> synopsis,
                 const std::string& description, const std::string& argumentsName,
                 const std::string& argumentsHelp)
    : app_(program->add_subcommand(name, description)), synopsis_(std::move(synopsis)) {
  app_->group("Commands");
  app_->formatter(std::make_shared<CommandHelp>(Usage("usage: ")));
  app_->set_help_flag("-h,--help", "print this help and exit");
  // The command checks the count itself, in its own words ("no picture given"). A command without
  // arguments names none.
  if (!argumentsName.empty()) app_->add_option(argumentsName, arguments_, argumentsHelp);
}

// The bound text is left as it was when the option is absent, so an empty text alone cannot tell
// "not given" from "given empty"; the option's count can.
CLI::Option* Command::AddValueOption(const std::string& name, const std::string& valueName,
                                     const std::string& help, std::string* value) {
  // CLI11 would refuse a repeat with its own message; RepeatedOrValuedOption words it.
  return app_->add_option(name, *value, help)
      ->option_text(valueName)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* Command::AddRepeatableOption(const std::string& name, const std::string& valueName,
                                          const std::string& help,
                                          std::vector<std::string>* values) {
  // An option bound to a vector would by default go on taking the arguments after it, so "--set
  // a=1 FOLDER" would swallow FOLDER. These limits make it one value for each use, and TakeAll
  // keeps the values of all uses.
  CLI::Option* option = app_->add_option(name, *values, help)
                            ->option_text(valueName)
                            ->expected(1)
                            ->allow_extra_args(false)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // Exempts the option from the "given twice" refusal in RepeatedOrValuedOption.
  repeatable_.push_back(option);
  return option;
}

CLI::Option* Command::AddFlag(const std::string& name, const std::string& help) {
  // A flag takes its last value, so a repeat gets here as well.
  return app_->add_flag(name, help);
}

CLI::Option* Command::AddFlagWithValue(const std::string& name, const std::string& valueName,
                                       const std::string& bareValue, const std::string& help,
                                       std::string* value) {
  // CLI11 reads the braces after the name as the value that the bare flag stands for; any other
  // value has to be attached with "=".
  CLI::Option* option = app_->add_flag(name + "{" + bareValue + "}", *value, help)
                            ->option_text("[=" + valueName + "]")
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // CLI11 reports an expected maximum of 0 for this option, as for a plain flag. Without this
  // entry RepeatedOrValuedOption would refuse its value.
  valuedFlags_.push_back(option);
  return option;
}

// Indents each line after the first to start under the first. With "usage: " and batch the head is
// 7 + 12 + 5 + 1 = 25 characters, so the others begin with 25 spaces.
std::string Command::Usage(const std::string& prefix, std::size_t nameWidth) const {
  std::string name = app_->get_name();
  // Pads a short name so that the synopses of several commands line up. Taking the larger width
  // keeps a longer name from being cut.
  name.resize(std::max(name.size(), nameWidth), ' ');
  const std::string head = prefix + "trellon-cli " + name + " ";
  std::string usage;
  for (const std::string& line : synopsis_) {
    usage += (usage.empty() ? head : "\n" + std::string(head.size(), ' ')) + line;
  }
  return usage;
}

void Command::AddArguments(const std::vector<std::string>& arguments) {
  arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
}

// Makes up for the leniency of the Add methods: returns the first misuse in the order the options
// were registered, or an empty text.
std::string Command::RepeatedOrValuedOption() const {
  for (const CLI::Option* option : app_->get_options()) {
    // Positional arguments may come several at a time; their number is for the command to judge.
    if (option->get_positional()) continue;
    const std::string name = option->get_name();
    // A flag given bare holds "true"; "--csv=yes" holds "yes".
    const bool isFlag =
        option->get_expected_max() == 0 &&
        std::find(valuedFlags_.begin(), valuedFlags_.end(), option) == valuedFlags_.end();
    for (const std::string& result : option->results()) {
      if (isFlag && result != "true") return "option " + name + " takes no value";
    }
    const bool repeatable =
        std::find(repeatable_.begin(), repeatable_.end(), option) != repeatable_.end();
    // The count covers every use, although TakeLast would pass on just the last value, so "--csv a
    // --csv b" is caught here.
    if (option->count() > 1 && !repeatable) return "option " + name + " given twice";
  }
  return "";
}

// Returns the status so that a command can end with "return UsageError(...)".
int Command::UsageError(const std::string& reason, Console& console) const {
  console.Error("trellon-cli " + app_->get_name() + ": " + reason);
  console.Error(Usage("usage: "));
  return kExitUsage;
}

std::string UsageProblem(const CLI::App& program, const CLI::App& command,
                         const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // Asks the subcommands as well, since what follows the command's name is left over there and
    // not in the program.
    const std::vector<std::string> extras = program.remaining(true);
    if (!extras.empty()) {
      const std::string& extra = extras.front();
      // A lone "-" counts as an argument, not an option. The value is cut off, so "--colour=red"
      // is reported as "--colour"; without "=" the whole text stays.
      if (extra.size() > 1 && extra[0] == '-') {
        return "unknown option " + extra.substr(0, extra.find('='));
      }
      return "unexpected argument " + extra;
    }
  }
  // With every option taking its last value, CLI11's only mismatch is a value that is missing;
  // its message starts with the option's name ("--jobs: 1 required N missing").
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    for (const CLI::Option* option : command.get_options()) {
      // The colon is part of the comparison, or a message about --plot-normalised would also match
      // --plot.
      if (!option->get_positional() && StartsWith(error.what(), option->get_name() + ":")) {
        return "option " + option->get_name() + " needs a value";
      }
    }
  }
  return error.what();
}

void Command::AddMethodOption() {
  std::string help = "the estimation method:";
  for (const std::string& line : MethodHelpLines()) help += "\n" + line;
  AddValueOption("--method", "NAME", help, &method_);
}

// On an unknown name the problem lists every accepted one. On success problem is not touched, so a
// caller may reuse one text for several checks.
std::optional<EstimationMethod> Command::ChosenMethod(std::string* problem) const {
  const std::optional<EstimationMethod> method = ParseMethodName(method_);
  if (!method) {
    std::string names;
    for (const std::string& name : MethodNames()) names += (names.empty() ? "" : ", ") + name;
    *problem = "--method needs one of " + names + ", not \"" + method_ + "\"";
  }
  return method;
}

void Command::AddSettingsOption() {
  AddRepeatableOption("--set", "NAME=VALUE",
                      "change one of the methods' settings, e.g. edges.support_angle=2.5;\n"
                      "repeatable (`trellon-cli settings` lists them with their defaults)",
                      &settings_);
}

// Starts from the default options and applies the assignments in command-line order. The first one
// refused ends the loop, and the partly changed options are dropped.
std::optional<MethodOptions> Command::ChosenSettings(std::string* problem) const {
  MethodOptions options;
  for (const std::string& assignment : settings_) {
    std::string why;
    if (!ApplyMethodSetting(assignment, &options, &why)) {
      *problem = "--set: " + why;
      return std::nullopt;
    }
  }
  return options;
}

void Command::AddThreadsOption() {
  AddValueOption("--threads", "N",
                 "threads one estimate may use, 1 for one core (default: the machine's cores,\n"
                 "at most " +
                     std::to_string(kMostAutomaticThreads) + "); the points are the same at any",
                 &threads_);
}

std::optional<int> Command::ChosenThreads(std::string* problem) const {
  // 0 stands for "no number chosen". It cannot be confused with a given value, as those start at
  // 1.
  if (threads_.empty()) return 0;
  int threads = 0;
  if (!ParseInt(threads_, 1, kMostThreads, &threads)) {
    *problem = "--threads needs a whole number from 1 to " + std::to_string(kMostThreads);
    return std::nullopt;
  }
  return threads;
}

void Command::AddMaxPixelsOption() {
  AddValueOption("--max-pixels", "N",
                 "refuse pictures of more than N pixels, read from the file's header before\n"
                 "decoding where the format tells (default " +
                     std::to_string(kDefaultMaxPixels) + ")",
                 &maxPixels_);
}

std::optional<int64_t> Command::ChosenMaxPixels(std::string* problem) const {
  // Goes by the count, so a value given as empty text reaches the parser and is not taken for the
  // default.
  if (app_->count("--max-pixels") == 0) return kDefaultMaxPixels;
  int64_t limit = 0;
  if (!ParseInt64(maxPixels_, 1, INT64_MAX, &limit)) {
    *problem = "--max-pixels needs a whole number of at least 1, not \"" + maxPixels_ + "\"";
    return std::nullopt;
  }
  return limit;
}

void Command::AddHtmlOptions() {
  AddValueOption("--html", "FILE",
                 "also write FILE, one self-contained HTML page of every picture, worst first",
                 &html_);
  AddValueOption("--html-thumb", "PX",
                 "the page's thumbnails at most PX pixels wide (default " +
                     std::to_string(kDefaultThumbnailWidth) + ")",
                 &htmlThumb_);
}

std::string Command::HtmlProblem(int* thumbnailWidth) const {
  *thumbnailWidth = kDefaultThumbnailWidth;
  if (app_->count("--html") > 0 && html_.empty()) return "--html needs a non-empty value";
  if (app_->count("--html-thumb") == 0) return "";
  // An empty --html was refused two checks earlier, so an empty html_ here means that the option
  // was not given.
  if (html_.empty()) return "--html-thumb needs --html";
  // Stores the width through the caller's pointer, replacing the default set at the top.
  if (!ParseInt(htmlThumb_, kMinThumbnailWidth, kMaxThumbnailWidth, thumbnailWidth)) {
    return "--html-thumb needs a whole number from " + std::to_string(kMinThumbnailWidth) + " to " +
           std::to_string(kMaxThumbnailWidth);
  }
  return "";
}

}  // namespace trellon::cli
