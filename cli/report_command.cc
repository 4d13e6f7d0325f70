#include "cli/report_command.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/arguments.h"
#include "cli/batch_summary.h"
#include "cli/exit_codes.h"
#include "evaluation/picture_list.h"

namespace trellon::cli {

const char kReportUsage[] = "trellon-cli report [--output DIR] [--plot FILE.png] CSV...";

namespace {

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  *text = contents.str();
  return !file.bad();
}

}  // namespace

bool MergeRecords(std::vector<PictureRecord> records, std::vector<PictureRecord>* merged,
                  std::string* error) {
  std::sort(records.begin(), records.end(), [](const PictureRecord& a, const PictureRecord& b) {
    return LessIgnoringCase(a.name, b.name);
  });
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].name == records[i - 1].name) {
      *error = "picture " + records[i].name + " occurs more than once";
      return false;
    }
  }
  *merged = std::move(records);
  return true;
}

int RunReportCommand(const std::vector<std::string>& args, Console& console) {
  Arguments parsed;
  std::string error;
  if (!ParseArguments(args, {"--output", "--plot"}, {}, &parsed, &error) ||
      parsed.positional.empty()) {
    console.Error("trellon-cli report: " + (error.empty() ? "no CSV file given" : error));
    console.Error(std::string("usage: ") + kReportUsage);
    return kExitUsage;
  }

  std::vector<PictureRecord> all;
  for (const std::string& path : parsed.positional) {
    std::string text;
    if (!ReadWholeFile(path, &text)) {
      console.Error("trellon-cli report: cannot read " + path);
      return kExitInput;
    }
    std::vector<PictureRecord> records;
    if (!ParseRecordsCsv(text, &records, &error)) {
      console.Error("trellon-cli report: " + path + ": " + error);
      return kExitInput;
    }
    all.insert(all.end(), records.begin(), records.end());
  }
  std::vector<PictureRecord> merged;
  if (!MergeRecords(std::move(all), &merged, &error)) {
    console.Error("trellon-cli report: " + error);
    return kExitInput;
  }

  SummaryFiles files;
  files.outputFolder = ChosenOutputFolder(parsed.Value("--output"));
  files.plotPath = parsed.Value("--plot");
  const bool written = WriteSummary(merged, files, console);
  PrintMeanLine(merged, console);
  return written ? kExitOk : kExitOutput;
}

}  // namespace trellon::cli
