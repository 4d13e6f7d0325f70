/*
 * Compares estimation methods over folders of labelled pictures and prints one Markdown table row
 * for each pair of folder and method. The constructor binds the options to members, and Run reads
 * them once the command line is parsed. Run first settles the usage errors, then lists the folders
 * and loads labels and predictions, and only then estimates. Estimated and ready-made predictions
 * both end as PictureRecords scored against the same labels, so they share the row format, the
 * curves and the page. The curves and pages gathered along the way feed the optional plot and HTML
 * file at the end.
 */
#include "cli/compare_command.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "cli/exit_codes.h"
#include "evaluation/accuracy_curve.h"
#include "evaluation/batch_runner.h"
#include "evaluation/batch_summary.h"
#include "evaluation/html_report.h"
#include "evaluation/labels.h"
#include "evaluation/normalised_error.h"
#include "evaluation/picture_list.h"
#include "evaluation/predictions.h"
#include "evaluation/run_figures.h"
#include "io/printable_name.h"

namespace trellon::cli {

namespace {

// One table row, its cells in the order of the header that Run prints; a column added here must be
// added there. The two shares are fractions turned into percentages, so 0.875 shows as "87.5 %".
std::string Row(const std::string& folder, const std::string& method,
                const std::vector<PictureRecord>& records) {
  const RunFigures figures = FiguresOf(records);
  const NormalisedErrorSummary& s = figures.errors;
  char text[512];
  std::snprintf(text, sizeof text, "| %s | %s | %d | %.4f | %.4f | %.1f %% | %.1f %% | %.2f |\n",
                folder.c_str(), method.c_str(), s.count, s.mean, s.median, 100 * s.withinFive,
                100 * s.withinTen, figures.medianMs);
  return text;
}

// Every method, in the table's order: "edges,texture,fused,surface".
std::string AllMethods() {
  std::string names;
  // The comma goes before every name but the first, so the list has no empty item when Run splits
  // it again.
  for (const std::string& name : MethodNames()) names += (names.empty() ? "" : ",") + name;
  return names;
}

}  // namespace

// The option values land in this object's members while CLI11 parses, so nothing here can check
// them yet; Run does that.
CompareCommand::CompareCommand(CLI::App* program)
    : Command(program, "compare",
              {"[--methods NAME,...] [--predictions NAME=FILE]... [--plot FILE.png]",
               "[--html FILE] [--html-thumb PX] [--pictures GLOB,...] [--labels FILE]",
               "[--label-columns NAME,X,Y] [--max-pixels N] [--set NAME=VALUE]... FOLDER..."},
              "Compares the estimation methods on folders of labelled pictures.\n"
              "For each FOLDER and method prints a table row: the scored pictures, the mean and\n"
              "median normalised error (distance / picture diagonal), the shares within 0.05 and\n"
              "0.10, and the median milliseconds per picture, all estimated on one worker.\n"
              "With --plot, the normalised error curves of every folder and method on one plot.\n"
              "--html writes a page with each method's thumbnail of every picture side by side.\n"
              "--predictions NAME=FILE adds another method's predictions (as `score` takes them)\n"
              "as a method NAME; --pictures and --labels as for `batch`.\n"
              "Exit status: 0 done, 1 usage, 2 a folder cannot be listed, 4 the plot or the page\n"
              "could not be written.",
              "FOLDER", "the picture folders (NAME.bmp with its ground truth NAME.txt)") {
  // Set before the option is added, because the help text quotes it. It is also the value Run
  // finds when --methods is not given.
  methods_ = AllMethods();
  AddValueOption("--methods", "NAME,...",
                 "the methods to compare, separated by commas (default: " + methods_ + ")",
                 &methods_);
  // The option itself is kept so that Run can tell an empty value from no --plot at all.
  plotOption_ = AddValueOption("--plot", "FILE.png",
                               "also draw the cumulative normalised error of every folder and\n"
                               "method into FILE.png (PNG)",
                               &plot_);
  AddRepeatableOption("--predictions", "NAME=FILE",
                      "add the predictions of FILE (CSV or JSON: name, x, y) as the method NAME",
                      &predictions_);
  AddHtmlOptions();
  // The dataset options are added through a callback, since AddValueOption is a protected member
  // that `dataset_` cannot call itself.
  dataset_.AddTo([this](const std::string& name, const std::string& valueName,
                        const std::string& help,
                        std::string* value) { AddValueOption(name, valueName, help, value); });
  AddMaxPixelsOption();
  AddSettingsOption();
}

namespace {

// One --predictions option: name and file come from its text, the records from the file once Run
// has listed the folders.
struct NamedPredictions {
  std::string name;
  std::string file;
  std::vector<PictureRecord> records;
};

// "mine=out/mine.csv"; false with *why.
bool ParsePredictionsOption(const std::string& text, NamedPredictions* named, std::string* why) {
  // The first "=" divides the text, so the file's name may hold others: "a=b=c.csv" is the method
  // "a" with the file "b=c.csv".
  const size_t equals = text.find('=');
  // Refuses an empty name ("=x.csv"), a text without "=" and an empty file ("mine="). `named` is
  // left untouched then.
  if (equals == 0 || equals == std::string::npos || equals + 1 == text.size()) {
    *why = "--predictions needs NAME=FILE, not \"" + text + "\"";
    return false;
  }
  named->name = text.substr(0, equals);
  named->file = text.substr(equals + 1);
  return true;
}

}  // namespace

// The order of the steps matters: usage errors come before any folder is read, and every folder,
// label and prediction file is read before the first estimate, so a mistake in the last of them
// does not cost a long run.
int CompareCommand::Run(Console& console) {
  if (arguments().empty()) return UsageError("no picture folder given", console);
  std::vector<EstimationMethod> methods;
  std::istringstream names(methods_);
  // Splits at commas: "edges,fused" gives two names in the order typed, which is also the order of
  // the rows. A trailing comma adds no name and an empty text gives none, the case caught after
  // the loop. A repeated name is kept and runs twice.
  for (std::string name; std::getline(names, name, ',');) {
    const std::optional<EstimationMethod> method = ParseMethodName(name);
    if (!method) return UsageError("--methods: unknown method \"" + name + "\"", console);
    methods.push_back(*method);
  }
  if (methods.empty()) return UsageError("--methods names no method", console);
  if (plotOption_->count() > 0 && plot_.empty()) return UsageError("--plot needs a file", console);
  int thumbnailWidth = 0;
  const std::string problem = HtmlProblem(&thumbnailWidth);
  if (!problem.empty()) return UsageError(problem, console);
  const std::string datasetProblem = dataset_.Problem(*app());
  if (!datasetProblem.empty()) return UsageError(datasetProblem, console);
  // One labels file can serve only one folder, so it is refused with several before any of them is
  // listed.
  if (!dataset_.labelsFile().empty() && arguments().size() > 1) {
    return UsageError("--labels names the pictures of one folder; give one FOLDER", console);
  }
  std::vector<NamedPredictions> predictions;
  for (const std::string& option : predictions_) {
    // The reference holds only until the next emplace_back, which may move the elements, so it is
    // not kept beyond this pass.
    NamedPredictions& named = predictions.emplace_back();
    std::string why;
    if (!ParsePredictionsOption(option, &named, &why)) return UsageError(why, console);
  }
  std::string limitProblem;
  const std::optional<int64_t> maxPixels = ChosenMaxPixels(&limitProblem);
  if (!maxPixels) return UsageError(limitProblem, console);
  const std::optional<MethodOptions> options = ChosenSettings(&limitProblem);
  if (!options) return UsageError(limitProblem, console);

  std::vector<std::pair<std::string, std::vector<std::string>>> folders;
  // Runs parallel to `folders`: each pass of the loop adds one entry to both or returns, so
  // labels[f] belongs to folders[f].
  std::vector<BatchLabels> labels;
  std::set<std::string> allPictures;
  for (const std::string& folder : arguments()) {
    // Tells a folder that cannot be listed, which ends the run, from one that merely holds no
    // picture, which at most gives a warning.
    bool listed = false;
    std::vector<std::string> pictures;
    for (const std::string& entry : ListPictures(folder, dataset_.patterns(), &listed)) {
      if (!IsFolderEntry(entry)) pictures.push_back(entry);
    }
    if (!listed) {
      console.Error("trellon-cli compare: cannot list the folder " + PrintableName(folder));
      return kExitInput;
    }
    if (pictures.empty()) {
      const std::string hint = NoPictureHint(folder, dataset_.patterns());
      if (!hint.empty()) console.Warn(hint);
    }
    std::string error;
    if (!LoadBatchLabels(folder, pictures, pictures, dataset_.labelsFile(), dataset_.columns(),
                         &labels.emplace_back(), &error)) {
      console.Warn("labels refused: " + error);
      return kExitInput;
    }
    for (const std::string& note : labels.back().notes) console.Warn(note);
    // Has to come before the next line, which moves the names out of `pictures`.
    allPictures.insert(pictures.begin(), pictures.end());
    folders.emplace_back(folder, std::move(pictures));
  }
  // Every prediction is read, and names a picture of a folder, before any estimate runs.
  for (NamedPredictions& named : predictions) {
    std::string error;
    if (!ReadPredictionsFile(named.file, named.name, &named.records, &error)) {
      console.Warn("predictions refused: " + error);
      return kExitInput;
    }
    for (const PictureRecord& r : named.records) {
      // The name is looked up among the pictures of all the folders together, so one file may
      // cover several folders. A name found in none refuses the whole file.
      if (allPictures.count(r.name) == 0) {
        console.Warn("predictions refused: " + named.file + ": no picture \"" + r.name +
                     "\" in the folders compared");
        return kExitInput;
      }
    }
  }

  std::ostream& out = console.out();
  std::vector<NamedErrors> curves;
  out << "| folder | method | pictures | mean | median | <= 0.05 | <= 0.10 | median ms |\n"
      << "|---|---|---|---|---|---|---|---|\n";
  std::vector<CompareFolder> pages;
  // For each folder the estimated methods come first, then the predictions in the order given.
  // Rows, curves and page runs are added side by side, so all three show the same order.
  for (size_t f = 0; f < folders.size(); ++f) {
    const auto& [folder, pictures] = folders[f];
    CompareFolder& page = pages.emplace_back();
    page.folder = folder;
    for (EstimationMethod method : methods) {
      BatchSettings settings;
      settings.folder = folder;
      // One worker, so that the milliseconds of the methods can be compared without pictures
      // competing for the processor.
      settings.jobs = 1;
      settings.method = method;
      settings.options = *options;
      // A pointer into `labels`, which must not grow from here on; the loop that fills it has
      // ended.
      settings.labels = &labels[f].points;
      settings.maxPixels = *maxPixels;
      std::vector<PictureRecord> records;
      for (const auto& record : RunBatchPictures(pictures, settings, console)) {
        // A picture may come back without a record; it is left out of the row, the curve and the
        // page.
        if (record) records.push_back(*record);
      }
      // Flushed so that each row shows as soon as its method is done, while the next may still
      // take long.
      out << Row(folder, MethodName(method), records) << std::flush;
      // The folder is part of the curve's name only when there are several: "a: edges" against
      // plain "edges".
      const std::string name =
          folders.size() > 1 ? folder + ": " + MethodName(method) : std::string(MethodName(method));
      // The errors are taken before the records are moved into the page on the next line.
      curves.push_back({name, NormalisedErrors(records)});
      page.runs.push_back({MethodName(method), std::move(records)});
    }
    // Narrows each prediction file to this folder. A name that occurs in two folders is scored in
    // both, each time against that folder's labels.
    const std::set<std::string> here(pictures.begin(), pictures.end());
    for (const NamedPredictions& named : predictions) {
      std::vector<PictureRecord> records;
      for (const PictureRecord& r : named.records) {
        // Copied, not moved, because the following folders search the same records.
        if (here.count(r.name) > 0) records.push_back(r);
      }
      std::string error;
      // The sizes give the diagonal that the normalised error divides by: in a 640 x 480 picture
      // it is 800, so a distance of 40 pixels is 0.05.
      if (!FillPictureSizes(folder, &records, &error)) {
        console.Warn(error);
        return kExitInput;
      }
      ScorePredictions(labels[f].points, &records);
      out << Row(folder, named.name, records) << std::flush;
      curves.push_back({folders.size() > 1 ? folder + ": " + named.name : named.name,
                        NormalisedErrors(records)});
      page.runs.push_back({named.name, std::move(records)});
    }
  }
  int status = kExitOk;
  if (plotOption_->count() > 0) {
    std::error_code error;
    if (!WriteNormalisedAccuracyCurves(plot_, curves, &error)) {
      // The system's reason is added only when there is one, as the writing can fail with `error`
      // still unset.
      console.Error("trellon-cli compare: cannot write the plot " + plot_ +
                    (error ? ": " + error.message() : std::string()));
      status = kExitOutput;
    }
  }
  if (htmlPath().empty()) return status;
  std::string title = "Trellon comparison of";
  for (const CompareFolder& page : pages) title += " " + page.folder;
  if (!WriteResultFile(htmlPath(), FormatComparePage(pages, title, thumbnailWidth), console)) {
    return kExitOutput;
  }
  // No failure: the note goes to the error stream so that standard output holds nothing but the
  // table.
  console.Error("html: " + htmlPath());
  return kExitOk;
}

}  // namespace trellon::cli
