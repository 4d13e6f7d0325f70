/*
 * Runs a batch from its option texts to its exit status. The constructor only registers options;
 * CLI11 leaves most of their values as text in the members, and Run has them checked by
 * ValueProblem and the inherited Chosen methods before it looks at the folder. Run then lists the
 * pictures, loads labels, takes the output folder's lock, estimates, and passes the readable
 * records to the writers. Usage, input and lock failures return early, while an unreadable picture
 * or a failed write shows up in the status at the end. Progress and totals go to standard error,
 * which leaves standard output to the mean line.
 */
#include "cli/batch_command.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include "cli/exit_codes.h"
#include "estimation/shared_tables_ahead.h"
#include "evaluation/batch_outputs.h"
#include "evaluation/batch_runner.h"
#include "evaluation/batch_summary.h"
#include "evaluation/console_inspection.h"
#include "evaluation/html_report.h"
#include "evaluation/labels.h"
#include "evaluation/normalised_error.h"
#include "evaluation/picture_list.h"
#include "evaluation/shard.h"
#include "evaluation/whole_number.h"
#include "io/output_folder_lock.h"

namespace trellon::cli {

namespace {

// "batch: 24 pictures in 0.310 s, 77.4 pictures/s": listing to the last file written.
std::string ThroughputLine(int pictures, double seconds) {
  char text[128];
  // 24 pictures in 0.310 s give 24 / 0.310 = 77.4 a second. A clock that shows no time passed
  // gives 0.0 instead of a division by zero.
  std::snprintf(text, sizeof text, "batch: %d pictures in %.3f s, %.1f pictures/s", pictures,
                seconds, seconds > 0 ? pictures / seconds : 0.0);
  return text;
}

// ", 2 ground truths read loosely" after the picture counts, when there are any.
std::string LooseCount(size_t notes) {
  if (notes == 0) return "";
  return ", " + std::to_string(notes) +
         (notes == 1 ? " ground truth read loosely" : " ground truths read loosely");
}

}  // namespace

// The options are bound to this object's members, which CLI11 fills while parsing, so the command
// has to stay alive and in place until then. Each synopsis string becomes one line of the usage
// text.
BatchCommand::BatchCommand(CLI::App* program)
    : Command(
          program, "batch",
          {"[--output DIR] [--csv FILE] [--json FILE] [--timings] [--plot FILE.png]",
           "[--plot-normalised FILE.png] [--html FILE] [--html-thumb PX]",
           "[--method NAME] [--jobs N] [--shard K/N] [--inspect DIR]",
           "[--pictures GLOB,...] [--labels FILE] [--label-columns NAME,X,Y]",
           "[--max-pixels N] [--set NAME=VALUE]... FOLDER"},
          "Estimates and scores a folder of pictures with ground truth.\n"
          "Estimates every *.bmp picture of FOLDER in picture-list order, scores it against\n"
          "its ground truth (the .txt of the same name), writes VP_Distance.txt and\n"
          "VP_Accuracy.png into the output folder and prints the mean distance; on standard\n"
          "error also the normalised error (distance / picture diagonal): mean, median and\n"
          "the shares within 0.05 and 0.10. --html writes a page to look at the results.\n"
          "Exit status: 0 all pictures processed, 1 usage, 2 FOLDER cannot be listed,\n"
          "3 some pictures could not be read (or were too large, or ran out of memory),\n"
          "4 a result file could not be written or the output folder is in use by another run.\n"
          "--pictures takes other kinds of picture ('*.png,*.jpg'), --labels one labels\n"
          "file for the folder (a picture without a label is estimated, not scored).",
          "FOLDER", "the picture folder") {
  AddValueOption("--output", "DIR",
                 "the output folder (default: $TRELLON_OUTPUT_DIR, else ./trellon-output)",
                 &output_);
  AddValueOption("--csv", "FILE", "write one CSV record a picture into FILE", &csv_);
  AddValueOption("--json", "FILE", "write the same records as JSON into FILE", &json_);
  // A flag has no text member to fill, so its option pointer is kept; ValueProblem and Run ask its
  // count whether it was given.
  timings_ = AddFlag("--timings",
                     "add each estimate's stage times to the --csv and --json records: a column\n"
                     "STAGE_ms per stage of the method after the others (the files without it\n"
                     "stay as they are)");
  AddValueOption("--plot", "FILE.png", "write the curve to FILE.png, not the output folder",
                 &plot_);
  AddValueOption("--plot-normalised", "FILE.png",
                 "also write the curve over the normalised error (0 to 0.25 diagonals) to FILE.png",
                 &plotNormalised_);
  AddHtmlOptions();
  AddMethodOption();
  AddValueOption("--jobs", "N", "estimate on N workers at once (default: one per core)", &jobs_);
  AddValueOption("--shard", "K/N",
                 "take only the pictures at list positions K, K + N, K + 2N, ... (0 <= K < N)",
                 &shard_);
  AddValueOption("--inspect", "DIR",
                 "write each picture's inspection bitmaps into DIR/<picture name>/", &inspect_);
  // DatasetOptions registers through this callback, so what it adds gets the same treatment of
  // repeats as the command's own options.
  dataset_.AddTo([this](const std::string& name, const std::string& valueName,
                        const std::string& help,
                        std::string* value) { AddValueOption(name, valueName, help, value); });
  AddMaxPixelsOption();
  AddSettingsOption();
}

// Returns the first problem found. jobs and shard are left alone when their option is absent, so
// the caller's initial values serve as the defaults.
std::string BatchCommand::ValueProblem(int* jobs, Shard* shard, int* thumbnailWidth) const {
  if (arguments().size() != 1) {
    return arguments().empty() ? "no picture folder given" : "more than one folder given";
  }
  // The count is asked, not whether the text is empty, so that an option given with an empty value
  // is still parsed and does not pass as absent.
  if (app()->count("--jobs") > 0 && !ParseInt(jobs_, 1, INT_MAX, jobs)) {
    return "--jobs needs a whole number of at least 1";
  }
  // List positions start at 0: 2/3 takes positions 2, 5, 8 and so on, and 3/3 is refused.
  if (app()->count("--shard") > 0 && !ParseShard(shard_, shard)) {
    return "--shard needs K/N with 0 <= K < N";
  }
  // Later steps read an empty text here as "not given", for example to choose the default folder
  // or curve path. An explicitly empty value is therefore refused, or it would silently turn into
  // the default.
  const std::pair<const char*, const std::string*> files[] = {
      {"--output", &output_},
      {"--csv", &csv_},
      {"--json", &json_},
      {"--plot", &plot_},
      {"--plot-normalised", &plotNormalised_},
      {"--inspect", &inspect_}};
  for (const auto& [option, value] : files) {
    if (app()->count(option) > 0 && value->empty()) {
      return std::string(option) + " needs a non-empty value";
    }
  }
  if (timings_->count() > 0 && app()->count("--csv") == 0 && app()->count("--json") == 0) {
    return "--timings needs --csv or --json, the records it adds to";
  }
  // Also sets the thumbnail width, to its default when --html-thumb is absent, so success here
  // leaves thumbnailWidth ready to use.
  return HtmlProblem(thumbnailWidth);
}

// Every usage check comes before the first access to the folder, so a mistyped option costs no
// work and leaves no files.
int BatchCommand::Run(Console& console) {
  BatchSettings settings;
  int thumbnailWidth = 0;
  // The parsed numbers go straight into settings, which keeps its own defaults for options that
  // were not given.
  const std::string problem = ValueProblem(&settings.jobs, &settings.shard, &thumbnailWidth);
  if (!problem.empty()) return UsageError(problem, console);
  const std::string datasetProblem = dataset_.Problem(*app());
  if (!datasetProblem.empty()) return UsageError(datasetProblem, console);
  std::string methodProblem;
  const std::optional<EstimationMethod> method = ChosenMethod(&methodProblem);
  if (!method) return UsageError(methodProblem, console);
  const std::optional<int64_t> maxPixels = ChosenMaxPixels(&methodProblem);
  if (!maxPixels) return UsageError(methodProblem, console);
  settings.maxPixels = *maxPixels;
  const std::optional<MethodOptions> options = ChosenSettings(&methodProblem);
  if (!options) return UsageError(methodProblem, console);
  settings.options = *options;
  settings.folder = arguments()[0];
  settings.method = *method;
  settings.inspectFolder = inspect_;
  settings.timings = timings_->count() > 0;
  settings.pictures = dataset_.patterns();
  std::string invalid;
  // Comes after the single options are parsed and stored, because it judges the settings as a
  // whole. The labels are added later.
  if (!settings.IsValid(&invalid)) return UsageError(invalid, console);

  // A steady clock does not jump when the system time is set. It starts after the usage checks, so
  // the reported time covers listing, labels, estimating and writing.
  const auto start = std::chrono::steady_clock::now();
  // A named local, so it lives until Run returns and thus through the whole estimation.
  const SharedTablesAhead tables(settings.method);
  std::vector<std::string> allNames;
  // Lists with a default Shard even when --shard is given: the hint and the labels below need the
  // names of the whole folder, not just this shard's part.
  if (!ListBatchPictures(settings.folder, Shard{}, &allNames, settings.pictures)) {
    console.Warn("cannot list the folder " + settings.folder);
    return kExitInput;
  }
  const std::vector<std::string> names = SelectShard(allNames, settings.shard);
  // Looks at the whole list, so a shard that happens to get nothing, such as 2/3 of two pictures,
  // gives no hint. An empty folder is no failure either: the run goes on and can end with status
  // 0.
  if (allNames.empty()) {
    const std::string hint = NoPictureHint(settings.folder, settings.pictures);
    if (!hint.empty()) console.Warn(hint);
  }
  BatchLabels labels;
  std::string labelsProblem;
  if (!LoadBatchLabels(settings.folder, allNames, names, dataset_.labelsFile(), dataset_.columns(),
                       &labels, &labelsProblem)) {
    console.Warn("labels refused: " + labelsProblem);
    return kExitInput;
  }
  for (const std::string& note : labels.notes) console.Warn(note);
  // Points into the local labels, which must outlive RunBatchPictures.
  settings.labels = &labels.points;
  // Taken before the first picture, so that a second batch into the folder is turned away at once
  // rather than after its work; held until the last file is written.
  OutputFolderLock folderLock;
  std::string refusal;
  // Locks the same folder that outputs.summary gets below. Both must come from ChosenOutputFolder,
  // or the lock would guard a different folder from the one written.
  if (!folderLock.Take(ChosenOutputFolder(output_), "trellon-cli batch", &refusal)) {
    console.Warn(refusal);
    return kExitOutput;
  }
  // Waits until the lock is held, so a run that is turned away leaves the inspection folder
  // untouched.
  if (!settings.inspectFolder.empty()) PrepareInspectionFolder(settings.inspectFolder, console);
  const auto results = RunBatchPictures(names, settings, console);

  std::vector<PictureRecord> records;
  for (const auto& result : results) {
    // Unreadable pictures are empty entries. Dropping them keeps the list order but shortens
    // records, and the difference from results is the unreadable count. Four names with one
    // unreadable and one without ground truth read "3 processed, 2 scored, 1 unreadable".
    if (result) records.push_back(*result);
  }
  const bool allRead = records.size() == results.size();
  console.Error("pictures: " + std::to_string(records.size()) + " processed, " +
                std::to_string(ScoredDistances(records).size()) + " scored, " +
                std::to_string(results.size() - records.size()) + " unreadable" +
                LooseCount(labels.notes.size()));
  // What the records do not say: the settings they were estimated with, when not the defaults.
  std::string changed;
  for (const std::string& setting : ChangedMethodSettings(settings.options)) {
    changed += (changed.empty() ? "" : " ") + setting;
  }
  if (!changed.empty()) console.Error("settings: " + changed);

  BatchOutputs outputs;
  outputs.csv = csv_;
  outputs.json = json_;
  outputs.summary.outputFolder = ChosenOutputFolder(output_);
  outputs.summary.plotPath = plot_;
  outputs.summary.normalisedPlotPath = plotNormalised_;
  outputs.html = htmlPath();
  outputs.page.title = "Trellon batch of " + settings.folder;
  outputs.page.pictureFolder = settings.folder;
  outputs.page.thumbnailWidth = thumbnailWidth;
  outputs.page.notes = labels.notes;
  outputs.warnMissingPictures = false;
  // A failed write does not end the run here: the figures below come from the records in memory
  // and are still printed.
  const bool written = WriteBatchOutputs(records, outputs, console);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Counts the names tried, unreadable ones included, since they took time too.
  console.Error(ThroughputLine(static_cast<int>(names.size()), seconds));
  const std::vector<float> normalised = NormalisedErrors(records);
  // Without a scored picture there is nothing to take a mean or median of, so the line is left
  // out.
  if (!normalised.empty()) {
    console.Error(FormatNormalisedErrorSummary(SummariseNormalisedErrors(normalised)));
  }
  PrintMeanLine(records, console);

  // A failed write outranks unreadable pictures: when both happen the status is kExitOutput.
  if (!written) return kExitOutput;
  return allRead ? kExitOk : kExitUnreadable;
}

}  // namespace trellon::cli
