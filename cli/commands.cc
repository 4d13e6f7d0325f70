#include "cli/commands.h"

#include "cli/batch_command.h"
#include "cli/estimate_command.h"
#include "cli/exit_codes.h"
#include "cli/report_command.h"
#include "cli/video_command.h"

namespace trellon::cli {

namespace {

void PrintUsage(Console& console) {
  console.Error("usage:");
  for (const char* usage : {kEstimateUsage, kBatchUsage, kReportUsage, kVideoUsage}) {
    console.Error(std::string("  ") + usage);
  }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, Console& console) {
  if (args.empty()) {
    PrintUsage(console);
    return kExitUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "estimate") return RunEstimateCommand(rest, console);
  if (command == "batch") return RunBatchCommand(rest, console);
  if (command == "report") return RunReportCommand(rest, console);
  if (command == "video") return RunVideoCommand(rest, console);
  if (command == "help" || command == "--help" || command == "-h") {
    PrintUsage(console);
    return kExitOk;
  }
  console.Error("trellon-cli: unknown command " + command);
  PrintUsage(console);
  return kExitUsage;
}

}  // namespace trellon::cli
