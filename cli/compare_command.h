// trellon-cli compare [--methods NAME,...] [--predictions NAME=FILE]... [--plot FILE.png]
//                     [--html FILE] [--html-thumb PX] [--pictures GLOB,...] [--labels FILE]
//                     [--label-columns NAME,X,Y] FOLDER...
//
// For each folder of labelled pictures and each estimation method, one row of a table on standard
// output: the scored pictures, the mean and median normalised error (distance / picture
// diagonal), the shares within 0.05 and 0.10, and the median milliseconds per picture. Every
// picture runs on one worker, so the times compare as one core's. --plot draws the cumulative
// normalised error curve of every folder and method on one plot; --html FILE writes the page with
// each method's thumbnail of every picture side by side (evaluation/html_report.h). Each
// --predictions NAME=FILE (evaluation/predictions.h) stands as a method of that name beside them.
// Exit status: 0 done, 1 usage, 2 a folder cannot be listed, 4 the plot or the page could not be
// written.
#ifndef TRELLON_CLI_COMPARE_COMMAND_H_
#define TRELLON_CLI_COMPARE_COMMAND_H_

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/dataset_options.h"

namespace trellon::cli {

class CompareCommand : public Command {
 public:
  explicit CompareCommand(CLI::App* program);
  int Run(Console& console) override;

 private:
  std::string methods_, plot_;
  std::vector<std::string> predictions_;
  DatasetOptions dataset_;
  CLI::Option* plotOption_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_COMPARE_COMMAND_H_
