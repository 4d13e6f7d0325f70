// trellon-cli estimate [--csv | --json] [--timings] [--inspect DIR] IMAGE...
//
// Runs the still-image estimate on each picture, one after another through one estimator, and
// prints one result per picture in argument order:
//   default: "x y ms path" lines
//   --csv:   header "path,x,y,ms,score,found,method,source", one RFC 4180 record per picture
//   --json:  an array of {"path", "x", "y", "ms", "score", "found", "method", "source"} objects
// --timings adds the method's stages (estimate_summary.h) after those: " STAGE=ms" on a line,
// columns STAGE_ms in CSV, fields STAGE_ms in JSON.
// A picture that cannot be read is named on the error stream and left out; the others are still
// processed and the exit status is 1.
#ifndef TRELLON_CLI_ESTIMATE_COMMAND_H_
#define TRELLON_CLI_ESTIMATE_COMMAND_H_

#include <string>

#include "cli/command.h"

namespace trellon::cli {

class EstimateCommand : public Command {
 public:
  explicit EstimateCommand(CLI::App* program);
  int Run(Console& console) override;

 private:
  CLI::Option* csv_;
  CLI::Option* json_;
  CLI::Option* inspect_;
  CLI::Option* timings_;
  std::string inspectFolder_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_ESTIMATE_COMMAND_H_
