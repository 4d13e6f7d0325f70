/*
 * Joins the picture records of several CSV files into one set of batch results. Run checks the
 * options, reads and parses the files one after another into a single list, has MergeRecords order
 * it and refuse repeated names, then passes it to the batch's own output writer and mean line. A
 * refused input ends the run before the output folder is locked or a result file is written, so
 * the order of input, lock and output matters.
 */
#include "cli/report_command.h"

#include <algorithm>

#include "cli/exit_codes.h"
#include "evaluation/batch_outputs.h"
#include "evaluation/batch_summary.h"
#include "evaluation/html_report.h"
#include "evaluation/picture_list.h"
#include "io/output_folder_lock.h"
#include "io/printable_name.h"
#include "io/regular_file.h"

namespace trellon::cli {

namespace {

// A CSV of ten million pictures is under 1 GB; what is larger is no batch's records (a device or
// a runaway file), and would only exhaust the memory.
constexpr size_t kMaxCsvBytes = size_t{1} << 30;

}  // namespace

// Takes the records by value so that it can sort its own copy and move it out at the end. *merged
// is assigned on success alone: after a false return it still holds what the caller had, and
// *error is set.
bool MergeRecords(std::vector<PictureRecord> records, std::vector<PictureRecord>* merged,
                  std::string* error) {
  std::sort(records.begin(), records.end(), [](const PictureRecord& a, const PictureRecord& b) {
    return LessIgnoringCase(a.name, b.name);
  });
  // Starting at 1 gives each record a predecessor to compare with, and lets an empty list or a
  // single record through as a valid merge.
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].name == records[i - 1].name) {
      *error = "picture " + PrintableName(records[i].name) + " occurs more than once";
      return false;
    }
  }
  *merged = std::move(records);
  return true;
}

ReportCommand::ReportCommand(CLI::App* program)
    : Command(program, "report",
              {"[--output DIR] [--plot FILE.png] [--html FILE] [--html-thumb PX]",
               "[--pictures DIR] CSV..."},
              "Merges the records of several batch runs into one report.\n"
              "Merges the per-picture CSVs of `batch --csv` (shards or earlier runs) into one\n"
              "VP_Distance.txt, curve and mean, in picture-list order: the same files and mean\n"
              "line as one batch over the same pictures. A picture in two CSVs is an error.\n"
              "--html writes the batch's page, its thumbnails read from the pictures folder.\n"
              "Exit status: 0 merged, 1 usage, 2 a CSV cannot be read or is malformed,\n"
              "4 a result file could not be written or the output folder is in use by another\n"
              "run.",
              "CSV", "the CSV files of the runs to merge") {
  AddValueOption("--output", "DIR",
                 "the output folder (default: $TRELLON_OUTPUT_DIR, else ./trellon-output)",
                 &output_);
  AddValueOption("--plot", "FILE.png", "write the curve to FILE.png, not the output folder",
                 &plot_);
  AddHtmlOptions();
  AddValueOption("--pictures", "DIR",
                 "the records' pictures are in DIR, for --html (default: the working folder)",
                 &pictures_);
}

int ReportCommand::Run(Console& console) {
  if (arguments().empty()) return UsageError("no CSV file given", console);
  int thumbnailWidth = 0;
  const std::string problem = HtmlProblem(&thumbnailWidth);
  if (!problem.empty()) return UsageError(problem, console);
  // Tests whether the option was given, not whether pictures_ is empty, so an explicitly empty
  // folder without a page is refused too.
  if (app()->count("--pictures") > 0 && htmlPath().empty()) {
    return UsageError("--pictures needs --html", console);
  }

  std::vector<PictureRecord> all;
  for (const std::string& path : arguments()) {
    std::string text, problem;
    // The size limit holds for each file by itself, not for their sum. One unreadable file ends
    // the run, even if earlier ones parsed.
    if (!ReadRegularFile(path, kMaxCsvBytes, &text, &problem)) {
      console.Error("trellon-cli report: cannot read " + PrintableName(path) + ": " + problem);
      return kExitInput;
    }
    std::vector<PictureRecord> records;
    std::string error;
    if (!ParseRecordsCsv(text, &records, &error)) {
      console.Error("trellon-cli report: " + PrintableName(path) + ": " + error);
      return kExitInput;
    }
    all.insert(all.end(), records.begin(), records.end());
  }
  std::vector<PictureRecord> merged;
  std::string error;
  if (!MergeRecords(std::move(all), &merged, &error)) {
    console.Error("trellon-cli report: " + error);
    return kExitInput;
  }

  BatchOutputs outputs;
  outputs.summary.outputFolder = ChosenOutputFolder(output_);
  outputs.summary.plotPath = plot_;
  OutputFolderLock folderLock;
  std::string refusal;
  if (!folderLock.Take(outputs.summary.outputFolder, "trellon-cli report", &refusal)) {
    console.Error("trellon-cli report: " + refusal);
    return kExitOutput;
  }
  outputs.html = htmlPath();
  // One CSV gives "Trellon report of 1 run", three give "Trellon report of 3 runs": the number
  // counts files, not pictures.
  outputs.page.title = "Trellon report of " + std::to_string(arguments().size()) +
                       (arguments().size() == 1 ? " run" : " runs");
  outputs.page.pictureFolder = pictures_;
  outputs.page.thumbnailWidth = thumbnailWidth;
  outputs.warnMissingPictures = false;
  const bool written = WriteBatchOutputs(merged, outputs, console);
  // Printed even after a failed write: the mean comes from the records, not from the files, and
  // the exit status tells of the failure.
  PrintMeanLine(merged, console);
  return written ? kExitOk : kExitOutput;
}

}  // namespace trellon::cli
