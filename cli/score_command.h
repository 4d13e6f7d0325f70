// trellon-cli score [--labels FILE] [--label-columns NAME,X,Y] [--pictures DIR] [--name NAME]
//                   [--output DIR] [--csv FILE] [--json FILE] [--plot FILE.png]
//                   [--plot-normalised FILE.png] [--html FILE] [--html-thumb PX] PREDICTIONS
//
// Scores another method's estimates (evaluation/predictions.h) as a batch scores Trellon's: the
// same report, curves, CSV, JSON, summary lines, mean line and page, the predictions standing as
// the records of a method named NAME. The labels come from --labels FILE, or from the ground-truth
// .txt files beside the pictures in --pictures DIR, where the pictures' sizes (when the
// predictions lack width and height) and the page's thumbnails are read too.
// Exit status: 0 scored, 1 usage, 2 a file is refused or a picture's size cannot be read, 4 a
// result file could not be written.
#ifndef TRELLON_CLI_SCORE_COMMAND_H_
#define TRELLON_CLI_SCORE_COMMAND_H_

#include <string>

#include "cli/command.h"

namespace trellon::cli {

class ScoreCommand : public Command {
 public:
  explicit ScoreCommand(CLI::App* program);
  int Run(Console& console) override;

 private:
  std::string labels_, labelColumns_, pictures_, name_ = "predictions";
  std::string output_, csv_, json_, plot_, plotNormalised_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_SCORE_COMMAND_H_
