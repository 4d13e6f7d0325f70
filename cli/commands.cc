#include "cli/commands.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "cli/batch_command.h"
#include "cli/command.h"
#include "cli/command_help.h"
#include "cli/compare_command.h"
#include "cli/estimate_command.h"
#include "cli/exit_codes.h"
#include "cli/report_command.h"
#include "cli/score_command.h"
#include "cli/settings_command.h"
#include "cli/video_command.h"

namespace trellon::cli {

namespace {

// "estimate": the program's usage lines up the commands' options.
constexpr std::size_t kLongestName = 8;

// `help [COMMAND]`: the program's help, or a command's, on standard output.
class HelpCommand : public Command {
 public:
  explicit HelpCommand(CLI::App* program)
      : Command(program, "help", {"[COMMAND]"}, "Prints this help, or the help of COMMAND.",
                "COMMAND", "the command to describe") {}

  int Run(Console& console) override {
    const CLI::App& program = *app()->get_parent();
    if (arguments().empty()) {
      // The program's own help: its help() would hand over to the chosen command, this one.
      console.out() << program.get_formatter()->make_help(&program, "", CLI::AppFormatMode::Normal);
      return kExitOk;
    }
    if (arguments().size() > 1) return UsageError("give one command", console);
    for (const CLI::App* command : program.get_subcommands({})) {
      if (command->get_name() == arguments()[0]) {
        console.out() << command->help();
        return kExitOk;
      }
    }
    return UsageError("unknown command " + arguments()[0], console);
  }
};

}  // namespace

int RunCli(const std::vector<std::string>& args, Console& console,
           const VideoReaderFactory& videoReaders) {
  CLI::App program(
      "Runs the vanishing-point estimate of the desktop program without a screen.\n"
      "Standard output carries the results only; messages, the files written and the progress\n"
      "line go to standard error.",
      "trellon-cli");
  program.set_help_flag("-h,--help", "print this help and exit");
  program.set_version_flag("--version", std::string("trellon-cli ") + TRELLON_VERSION,
                           "print the version and exit");
  program.require_subcommand(0, 1);
  EstimateCommand estimate(&program);
  BatchCommand batch(&program);
  ReportCommand report(&program);
  VideoCommand video(&program, videoReaders);
  CompareCommand compare(&program);
  ScoreCommand score(&program);
  SettingsCommand settings(&program);
  HelpCommand help(&program);
  program.footer("`trellon-cli COMMAND --help` lists a command's options.");
  Command* const commands[] = {&estimate, &batch, &report,   &video,
                               &compare,  &score, &settings, &help};
  std::string usage = "usage:";
  for (const Command* command : commands) usage += "\n" + command->Usage("  ", kLongestName);
  usage += "\n  trellon-cli --version";
  program.formatter(std::make_shared<CommandHelp>(usage));

  auto chosen = [&]() -> Command* {
    for (Command* command : commands) {
      if (program.got_subcommand(command->app())) return command;
    }
    return nullptr;
  };
  auto unknownCommand = [&]() {
    if (!args.empty()) console.Error("trellon-cli: unknown command " + args[0]);
    console.Error(usage);
    return kExitUsage;
  };
  if (args.empty()) return unknownCommand();

  // Once a command holds a positional argument CLI11 hands whatever follows "--" back to the
  // program, which has no use for it; the command takes those arguments itself.
  const auto dashes = std::find(args.begin() + 1, args.end(), "--");
  try {
    // CLI11 takes the arguments last first.
    program.parse(std::vector<std::string>(std::make_reverse_iterator(dashes), args.rend()));
  } catch (const CLI::CallForHelp&) {
    console.out() << program.help();  // the chosen command's, if any
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    console.out() << version.what() << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // The program's own options are -h, --help and --version; anything else in a command's place
    // is no command.
    Command* command = chosen();
    if (command == nullptr || args[0] != command->app()->get_name()) return unknownCommand();
    return command->UsageError(UsageProblem(program, *command->app(), error), console);
  }
  Command* command = chosen();
  if (command == nullptr) return unknownCommand();
  if (dashes != args.end()) command->AddArguments({dashes + 1, args.end()});
  const std::string problem = command->RepeatedOrValuedOption();
  if (!problem.empty()) return command->UsageError(problem, console);
  // The batch library's warnings name no program; on the command line they name the command.
  console.SetWarningPrefix("trellon-cli " + command->app()->get_name() + ": ");
  return command->Run(console);
}

}  // namespace trellon::cli
