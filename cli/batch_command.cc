#include "cli/batch_command.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

#include "cli/arguments.h"
#include "cli/batch_runner.h"
#include "cli/batch_summary.h"
#include "cli/console_inspection.h"
#include "cli/exit_codes.h"
#include "cli/shard.h"
#include "evaluation/picture_list.h"

namespace trellon::cli {

const char kBatchUsage[] =
    "trellon-cli batch [--output DIR] [--csv FILE] [--json FILE] [--plot FILE.png]\n"
    "                   [--jobs N] [--shard K/N] [--inspect DIR] FOLDER";

namespace {

// "batch: 24 pictures in 0.310 s, 77.4 pictures/s": listing to the last file written.
std::string ThroughputLine(int pictures, double seconds) {
  char text[128];
  std::snprintf(text, sizeof text, "batch: %d pictures in %.3f s, %.1f pictures/s", pictures,
                seconds, seconds > 0 ? pictures / seconds : 0.0);
  return text;
}

int DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

// Sub-folders whose names end in ".bmp" show in the picture list as "[name]"; they are no
// pictures, so the batch leaves them out (and the shards agree on the rest).
std::vector<std::string> PictureFiles(const std::vector<std::string>& entries) {
  std::vector<std::string> files;
  for (const std::string& entry : entries) {
    if (!IsFolderEntry(entry)) files.push_back(entry);
  }
  return files;
}

}  // namespace

int RunBatchCommand(const std::vector<std::string>& args, Console& console) {
  Arguments parsed;
  std::string error;
  Shard shard;
  int jobs = DefaultJobs();
  if (ParseArguments(args,
                     {"--output", "--csv", "--json", "--plot", "--jobs", "--shard", "--inspect"},
                     {}, &parsed, &error)) {
    if (parsed.positional.size() != 1) {
      error = parsed.positional.empty() ? "no picture folder given" : "more than one folder given";
    } else if (parsed.Has("--jobs") && !ParseInt(parsed.Value("--jobs"), 1, INT_MAX, &jobs)) {
      error = "--jobs needs a whole number of at least 1";
    } else if (parsed.Has("--shard") && !ParseShard(parsed.Value("--shard"), &shard)) {
      error = "--shard needs K/N with 0 <= K < N";
    }
    for (const char* option : {"--output", "--csv", "--json", "--plot", "--inspect"}) {
      if (error.empty() && parsed.Has(option) && parsed.Value(option).empty()) {
        error = std::string(option) + " needs a non-empty value";
      }
    }
  }
  if (!error.empty()) {
    console.Error("trellon-cli batch: " + error);
    console.Error(std::string("usage: ") + kBatchUsage);
    return kExitUsage;
  }

  const auto start = std::chrono::steady_clock::now();
  const std::string folder = parsed.positional[0];
  bool listed = false;
  const std::vector<std::string> all = PictureFiles(ListPictures(folder, &listed));
  if (!listed) {
    console.Error("trellon-cli batch: cannot list the folder " + folder);
    return kExitInput;
  }
  const std::vector<std::string> names = SelectShard(all, shard);

  BatchSettings settings;
  settings.folder = folder;
  settings.jobs = jobs;
  settings.inspectFolder = parsed.Value("--inspect");
  if (!settings.inspectFolder.empty()) {
    PrepareInspectionFolder("batch", settings.inspectFolder, console);
  }
  const auto results = RunBatchPictures(names, settings, console);

  std::vector<PictureRecord> records;
  for (const auto& result : results) {
    if (result) records.push_back(*result);
  }
  const bool allRead = records.size() == results.size();
  console.Error("pictures: " + std::to_string(records.size()) + " processed, " +
                std::to_string(ScoredDistances(records).size()) + " scored, " +
                std::to_string(results.size() - records.size()) + " unreadable");

  bool written = true;
  auto writeRecords = [&](const char* option, const char* label, const std::string& contents) {
    if (!parsed.Has(option)) return;
    const std::string path = parsed.Value(option);
    if (WriteResultFile(path, contents, console)) {
      console.Error(std::string(label) + ": " + path);
    } else {
      written = false;
    }
  };
  writeRecords("--csv", "csv", FormatRecordsCsv(records));
  writeRecords("--json", "json", FormatRecordsJson(records));
  SummaryFiles files;
  files.outputFolder = ChosenOutputFolder(parsed.Value("--output"));
  files.plotPath = parsed.Value("--plot");
  written = WriteSummary(records, files, console) && written;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  console.Error(ThroughputLine(static_cast<int>(names.size()), seconds));
  PrintMeanLine(records, console);

  if (!written) return kExitOutput;
  return allRead ? kExitOk : kExitUnreadable;
}

}  // namespace trellon::cli
