// trellon-cli batch [--output DIR] [--csv FILE] [--json FILE] [--plot FILE.png]
//                   [--plot-normalised FILE.png] [--html FILE] [--html-thumb PX]
//                   [--method NAME] [--jobs N] [--shard K/N] [--inspect DIR]
//                   [--pictures GLOB,...] [--labels FILE] [--label-columns NAME,X,Y] FOLDER
//
// Runs the still-image estimate on every "*.bmp" picture of FOLDER in picture-list order, scores
// it against its ground truth, writes "VP_Distance.txt" and "VP_Accuracy.png" into the output
// folder and prints the mean distance on the last line of standard output. With --inspect each
// picture's inspection bitmaps go into DIR/<picture name>/. Standard error also gets the
// normalised error (distance / picture diagonal): mean, median, shares within 0.05 and 0.10.
// --html FILE writes the run's self-contained page (evaluation/html_report.h). --pictures takes
// other kinds of picture, --labels one labels file for the folder (cli/dataset_options.h).
// Exit status: 0 all pictures processed, 1 usage, 2 FOLDER cannot be listed, 3 some pictures could
// not be read (the others are processed), 4 a result file could not be written.
#ifndef TRELLON_CLI_BATCH_COMMAND_H_
#define TRELLON_CLI_BATCH_COMMAND_H_

#include <string>

#include "cli/command.h"
#include "cli/dataset_options.h"
#include "evaluation/shard.h"

namespace trellon::cli {

class BatchCommand : public Command {
 public:
  explicit BatchCommand(CLI::App* program);
  int Run(Console& console) override;

 private:
  // Checks the values CLI11 took as text; empty when all are fine.
  std::string ValueProblem(int* jobs, Shard* shard, int* thumbnailWidth) const;

  std::string output_, csv_, json_, plot_, plotNormalised_, jobs_, shard_, inspect_;
  CLI::Option* timings_ = nullptr;
  DatasetOptions dataset_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_BATCH_COMMAND_H_
