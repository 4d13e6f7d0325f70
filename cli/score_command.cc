/*
 * Scores a table of predicted points against labels and writes the results a batch would write.
 * Run checks the options first, then locks the output folder, then reads the predictions and has
 * ScorePredictionTable turn them into picture records. Those records feed the result files, the
 * normalised-error summary and the mean line, while notes and counts go to the console. The folder
 * that is locked and the folder that is written both come from ChosenOutputFolder(output_), and
 * the two calls must stay alike for the lock to cover the writing.
 */
#include "cli/score_command.h"

#include "cli/exit_codes.h"
#include "evaluation/batch_outputs.h"
#include "evaluation/batch_summary.h"
#include "evaluation/html_report.h"
#include "evaluation/label_table.h"
#include "evaluation/normalised_error.h"
#include "evaluation/predictions.h"
#include "io/output_folder_lock.h"

namespace trellon::cli {

ScoreCommand::ScoreCommand(CLI::App* program)
    : Command(program, "score",
              {"[--labels FILE] [--label-columns NAME,X,Y] [--pictures DIR] [--name NAME]",
               "[--output DIR] [--csv FILE] [--json FILE] [--plot FILE.png]",
               "[--plot-normalised FILE.png] [--html FILE] [--html-thumb PX] PREDICTIONS"},
              "Scores another method's predictions as a batch scores Trellon's estimates.\n"
              "PREDICTIONS is a CSV (columns name, x, y; found, width, height optional) or JSON\n"
              "file. Writes the batch's VP_Distance.txt, curve, CSV, JSON and page from them and\n"
              "prints the same summary and mean line. Points are rounded to whole pixels.\n"
              "Exit status: 0 scored, 1 usage, 2 a file is refused or a picture cannot be read,\n"
              "4 a result file could not be written or the output folder is in use by another\n"
              "run.",
              "PREDICTIONS", "the predictions file") {
  AddValueOption("--labels", "FILE",
                 "the labels (CSV or JSON; default: the .txt beside each picture in --pictures)",
                 &labels_);
  AddValueOption("--label-columns", "NAME,X,Y", "the labels file's columns", &labelColumns_);
  AddValueOption("--pictures", "DIR",
                 "the pictures' folder: their sizes, their .txt ground truth and the page's\n"
                 "thumbnails",
                 &pictures_);
  AddValueOption("--name", "NAME", "the method name the records carry (default: predictions)",
                 &name_);
  AddValueOption("--output", "DIR",
                 "the output folder (default: $TRELLON_OUTPUT_DIR, else ./trellon-output)",
                 &output_);
  AddValueOption("--csv", "FILE", "write one CSV record a picture into FILE", &csv_);
  AddValueOption("--json", "FILE", "write the same records as JSON into FILE", &json_);
  AddValueOption("--plot", "FILE.png", "write the curve to FILE.png, not the output folder",
                 &plot_);
  AddValueOption("--plot-normalised", "FILE.png",
                 "also write the curve over the normalised error to FILE.png", &plotNormalised_);
  AddHtmlOptions();
}

int ScoreCommand::Run(Console& console) {
  if (arguments().size() != 1) {
    return UsageError(
        arguments().empty() ? "no predictions file given" : "more than one predictions file given",
        console);
  }
  // Further down, an empty string stands for an option that was not given. A typed --labels ""
  // would pass for no --labels at all, so the option's count is checked together with its value
  // and the empty one is refused by name.
  for (const auto& [option, value] : {std::pair{"--labels", &labels_},
                                      {"--pictures", &pictures_},
                                      {"--name", &name_},
                                      {"--output", &output_},
                                      {"--csv", &csv_},
                                      {"--json", &json_},
                                      {"--plot", &plot_},
                                      {"--plot-normalised", &plotNormalised_}}) {
    if (app()->count(option) > 0 && value->empty()) {
      return UsageError(std::string(option) + " needs a non-empty value", console);
    }
  }
  ScoreRequest request;
  // Without the option, request.columns keeps the value it was constructed with. With it, a labels
  // file is required, since the columns describe that file.
  if (app()->count("--label-columns") > 0) {
    if (labels_.empty()) return UsageError("--label-columns needs --labels", console);
    std::string why;
    if (!ParseLabelColumns(labelColumns_, &request.columns, &why)) {
      return UsageError(why, console);
    }
  }
  // Either source of ground truth is enough. Both may be given: --pictures then still serves for
  // sizes and thumbnails.
  if (labels_.empty() && pictures_.empty()) {
    return UsageError("give --labels FILE, or --pictures DIR with the .txt ground truth", console);
  }
  int thumbnailWidth = 0;
  const std::string problem = HtmlProblem(&thumbnailWidth);
  if (!problem.empty()) return UsageError(problem, console);
  request.method = name_;
  request.labelsFile = labels_;
  request.picturesFolder = pictures_;

  // Before the pictures are read for their sizes, so that a run into a folder in use is turned
  // away at once; held until the last file is written.
  OutputFolderLock folderLock;
  std::string refusal;
  if (!folderLock.Take(ChosenOutputFolder(output_), "trellon-cli score", &refusal)) {
    console.Warn(refusal);
    return kExitOutput;
  }
  const std::string& path = arguments()[0];
  Table predictions;
  ScoreResult result;
  std::string error;
  // The short circuit keeps ScorePredictionTable from running on a table that was not read. Both
  // calls report through the same error string, and either failure returns before any result file
  // is written.
  if (!ReadTableFile(path, &predictions, &error) ||
      !ScorePredictionTable(predictions, path, request, &result, &error)) {
    console.Warn(error);
    return kExitInput;
  }
  for (const std::string& note : result.notes) console.Warn(note);
  const std::vector<PictureRecord>& records = result.records;
  // Labelled pictures without a prediction cause a warning, not a failure: the run goes on and its
  // exit status stays as it was. Three of them give one line with the count and the first name,
  // not three lines.
  if (!result.unpredicted.empty()) {
    console.Warn(std::to_string(result.unpredicted.size()) +
                 " labelled pictures have no prediction, the first " + result.unpredicted[0]);
  }
  // The first number counts the records, the second the distances ScoredDistances yields: ten
  // records with eight distances print "pictures: 10 predicted, 8 scored".
  console.Error("pictures: " + std::to_string(records.size()) + " predicted, " +
                std::to_string(ScoredDistances(records).size()) + " scored");

  BatchOutputs outputs;
  outputs.csv = csv_;
  outputs.json = json_;
  outputs.summary.outputFolder = ChosenOutputFolder(output_);
  outputs.summary.plotPath = plot_;
  outputs.summary.normalisedPlotPath = plotNormalised_;
  outputs.html = htmlPath();
  outputs.page.title = "Trellon score of " + path;
  outputs.page.pictureFolder = pictures_;
  outputs.page.thumbnailWidth = thumbnailWidth;
  outputs.page.notes = result.notes;
  const bool written = WriteBatchOutputs(records, outputs, console);
  // An empty list means that no record yielded a normalised error; the summary line is then left
  // out instead of being computed over nothing.
  const std::vector<float> normalised = NormalisedErrors(records);
  if (!normalised.empty()) {
    console.Error(FormatNormalisedErrorSummary(SummariseNormalisedErrors(normalised)));
  }
  PrintMeanLine(records, console);
  return written ? kExitOk : kExitOutput;
}

}  // namespace trellon::cli
