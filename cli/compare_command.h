// trellon-cli compare [--methods NAME,...] [--plot FILE.png] FOLDER...
//
// For each folder of labelled pictures and each estimation method, one row of a table on standard
// output: the scored pictures, the mean and median normalised error (distance / picture
// diagonal), the shares within 0.05 and 0.10, and the median milliseconds per picture. Every
// picture runs on one worker, so the times compare as one core's.
// With --plot, the cumulative normalised error curve of every folder and method on one plot.
// Exit status: 0 done, 1 usage, 2 a folder cannot be listed, 4 the plot cannot be written.
#ifndef TRELLON_CLI_COMPARE_COMMAND_H_
#define TRELLON_CLI_COMPARE_COMMAND_H_

#include <string>

#include "cli/command.h"

namespace trellon::cli {

class CompareCommand : public Command {
 public:
  explicit CompareCommand(CLI::App* program);
  int Run(Console& console) override;

 private:
  std::string methods_, plot_;
  CLI::Option* plotOption_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_COMPARE_COMMAND_H_
