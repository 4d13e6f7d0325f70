// trellon-cli report [--output DIR] [--plot FILE.png] [--html FILE] [--html-thumb PX]
//                    [--pictures DIR] CSV...
//
// Merges per-picture CSVs written by `batch --csv` (from shards or earlier runs) into one
// "VP_Distance.txt", curve and mean, in picture-list order: the same files and mean line as one
// unsharded batch over the same pictures. A picture named in two CSVs is an error. --html FILE
// writes the batch's page, its thumbnails read from --pictures DIR (the working folder by default).
// Exit status: 0 merged, 1 usage, 2 a CSV cannot be read or is malformed, 4 a result file could not
// be written.
#ifndef TRELLON_CLI_REPORT_COMMAND_H_
#define TRELLON_CLI_REPORT_COMMAND_H_

#include <string>
#include <vector>

#include "cli/command.h"
#include "evaluation/picture_record.h"

namespace trellon::cli {

class ReportCommand : public Command {
 public:
  explicit ReportCommand(CLI::App* program);
  int Run(Console& console) override;

 private:
  std::string output_, plot_, pictures_;
};

// Records of several runs in picture-list order. Returns false with *error naming a picture that
// occurs twice.
bool MergeRecords(std::vector<PictureRecord> records, std::vector<PictureRecord>* merged,
                  std::string* error);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_REPORT_COMMAND_H_
