// The help text of trellon-cli and of each of its commands, laid out by CLI11: the usage comes
// first (the same lines a usage error shows), then the description, the arguments and one line per
// option, each shown with the value it takes ("--jobs N").
#ifndef TRELLON_CLI_COMMAND_HELP_H_
#define TRELLON_CLI_COMMAND_HELP_H_

#include <CLI/CLI.hpp>
#include <string>

namespace trellon::cli {

class CommandHelp : public CLI::Formatter {
 public:
  // `usage`: the whole usage text, "usage: trellon-cli video [--out FILE.avi] ...".
  explicit CommandHelp(std::string usage);

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;

 private:
  std::string usage_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_COMMAND_HELP_H_
