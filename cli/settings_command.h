// trellon-cli settings [--json]
//
// Lists the methods' settings that `estimate`, `batch`, `compare` and `video` take with
// --set NAME=VALUE: each one's full name, default, allowed values and what it does, part by part
// (edges, texture, surface, fusion). With --json, one array of {name, default, range, doc}
// objects.
#ifndef TRELLON_CLI_SETTINGS_COMMAND_H_
#define TRELLON_CLI_SETTINGS_COMMAND_H_

#include "cli/command.h"

namespace trellon::cli {

class SettingsCommand : public Command {
 public:
  explicit SettingsCommand(CLI::App* program);
  int Run(Console& console) override;

 private:
  CLI::Option* json_ = nullptr;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_SETTINGS_COMMAND_H_
