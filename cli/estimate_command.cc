/*
 * Estimates the pictures named on the command line one after another with a single runner and
 * prints a text line, CSV record or JSON object for each success. The constructor declares the
 * options. Run turns them into checked values and stops with a usage error at the first bad one,
 * before anything is printed or estimated. It then sets up the inspection and the runner, writes
 * the heading and loops over the arguments. A picture that fails is reported on the error stream
 * and changes the exit status, but the loop goes on.
 */
#include "cli/estimate_command.h"

#include <memory>

#include "cli/exit_codes.h"
#include "estimation/estimate_summary.h"
#include "estimation/still_run.h"
#include "evaluation/batch_runner.h"
#include "evaluation/console_inspection.h"
#include "evaluation/csv.h"
#include "evaluation/picture_name.h"
#include "evaluation/picture_record.h"
#include "io/printable_name.h"

namespace trellon::cli {

namespace {

enum class Format { kText, kCsv, kJson };

// `timings`: the stages' times follow the other columns.
std::string FormatEstimate(Format format, const std::string& path, const StillRunResult& run,
                           const std::string& method, bool timings, bool first) {
  const EstimateResult& e = run.estimate;
  const std::string x = std::to_string(e.point.x);
  const std::string y = std::to_string(e.point.y);
  const std::string ms = FormatMilliseconds(run.Milliseconds());
  const char* found = e.found ? "true" : "false";
  // With timings off the stages refer to this empty list, so the loops in the three formats add
  // nothing.
  const StageTimes none;
  const StageTimes& stages = timings ? run.summary.stages : none;
  switch (format) {
    case Format::kText: {
      // One line a picture, whatever its name holds (a line end would forge a result).
      std::string line = x + " " + y + " " + ms + " " + PrintableName(path);
      for (const StageTime& stage : stages) {
        line += std::string(" ") + stage.name + "=" + FormatMilliseconds(stage.ms);
      }
      return line + "\n";
    }
    case Format::kCsv: {
      // The order must match the header written in Run, with the stage times last.
      CsvRow row = {CsvFieldOfName(path),   x,     y,      ms,
                    ShortestFloat(e.score), found, method, run.source};
      for (const StageTime& stage : stages) row.push_back(FormatMilliseconds(stage.ms));
      return CsvRecord(row);
    }
    case Format::kJson: {
      // The separator goes before the object, because at this point it is unknown whether a later
      // picture will succeed. Two results give "[", a line end and the first object, then a comma,
      // a line end and the second.
      std::string object = std::string(first ? "\n" : ",\n") + "{\"path\":" + JsonString(path) +
                           ",\"x\":" + x + ",\"y\":" + y + ",\"ms\":" + ms +
                           ",\"score\":" + ShortestFloat(e.score) + ",\"found\":" + found +
                           ",\"method\":" + JsonString(method) +
                           ",\"source\":" + JsonString(run.source);
      for (const StageTime& stage : stages) {
        object += std::string(",\"") + stage.name + "_ms\":" + FormatMilliseconds(stage.ms);
      }
      return object + "}";
    }
  }
  return "";
}

}  // namespace

EstimateCommand::EstimateCommand(CLI::App* program)
    : Command(program, "estimate",
              {"[--csv | --json] [--timings] [--method NAME] [--threads N] [--inspect DIR]",
               "[--max-pixels N] [--set NAME=VALUE]... IMAGE..."},
              "Estimates the vanishing point of pictures.\n"
              "Runs each picture through one estimator, one after another, and prints one result\n"
              "per picture in argument order, by default an \"x y ms path\" line. A picture that\n"
              "cannot be read, is too large or runs out of memory is named on standard error and\n"
              "left out; the others are still estimated and the exit status is 1.",
              "IMAGE", "the pictures (decoded by their contents, whatever their names)") {
  csv_ = AddFlag("--csv",
                 "print CSV: the header path,x,y,ms,score,found,method,source, one record a\n"
                 "picture; source is the method whose point was kept (fused keeps one of two)");
  json_ = AddFlag("--json",
                  "print a JSON array of {path, x, y, ms, score, found, method, source} objects");
  timings_ = AddFlag("--timings",
                     "add each stage's milliseconds after the other fields: \"STAGE=ms\" on a\n"
                     "line, a column STAGE_ms in CSV and JSON; the method's fixed stages, e.g.\n"
                     "edges_preprocess, edges_line_evidence and edges_vote for edges");
  AddMethodOption();
  AddThreadsOption();
  inspect_ = AddValueOption("--inspect", "DIR",
                            "write every inspection bitmap into DIR, each picture's replacing\n"
                            "the one before, and the pipeline's console line to standard error",
                            &inspectFolder_);
  AddMaxPixelsOption();
  AddSettingsOption();
}

int EstimateCommand::Run(Console& console) {
  if (arguments().empty()) return UsageError("no picture given", console);
  // Given together they are refused, since the choice of format below would otherwise let CSV win
  // silently.
  if (csv_->count() > 0 && json_->count() > 0) {
    return UsageError("--csv and --json exclude each other", console);
  }
  std::string problem;
  const std::optional<EstimationMethod> method = ChosenMethod(&problem);
  if (!method) return UsageError(problem, console);
  const std::optional<int> threads = ChosenThreads(&problem);
  if (!threads) return UsageError(problem, console);
  const std::optional<int64_t> maxPixels = ChosenMaxPixels(&problem);
  if (!maxPixels) return UsageError(problem, console);
  const std::optional<MethodOptions> options = ChosenSettings(&problem);
  if (!options) return UsageError(problem, console);
  const Format format = csv_->count() > 0    ? Format::kCsv
                        : json_->count() > 0 ? Format::kJson
                                             : Format::kText;

  // Flush is called on this after each success, with or without --inspect, so the result must not
  // be null. It is declared before the runner, which gets a plain pointer to it, and so is
  // destroyed after it.
  const std::unique_ptr<Inspection> inspection =
      MakeCommandInspection(inspect_->count() > 0, inspectFolder_, console);
  StillRunner runner(inspection.get(), *method, *options);
  runner.estimator().SetThreads(*threads);
  runner.SetMaxPixels(*maxPixels);
  const std::string methodName = MethodName(*method);

  std::ostream& out = console.out();
  const bool timings = timings_->count() > 0;
  if (format == Format::kCsv) {
    CsvRow header = {"path", "x", "y", "ms", "score", "found", "method", "source"};
    if (timings) {
      // The column names come from the method, but the values come from each run's summary. The
      // two must list the same stages in the same order, or times land under the wrong heading.
      for (const StageTime& stage : MethodStages(*method))
        header.push_back(std::string(stage.name) + "_ms");
    }
    out << CsvRecord(header);
  }
  if (format == Format::kJson) out << "[";
  int status = kExitOk;
  // Stays true until a picture has been printed, not merely tried, so a failed first picture
  // leaves no stray comma at the head of the JSON array.
  bool first = true;
  for (const std::string& path : arguments()) {
    StillRunResult estimate;
    if (!runner.Run(path, &estimate)) {
      console.Error("trellon-cli estimate: " + PictureFailureLine(path, estimate.problem));
      // The usage code doubles as the exit status 1 that the help promises for a picture left out.
      // Later successes do not reset it.
      status = kExitUsage;
      continue;
    }
    // A picture's line says it is done: its bitmaps are in their files by then.
    inspection->Flush();
    out << FormatEstimate(format, path, estimate, methodName, timings, first) << std::flush;
    first = false;
  }
  // Closes the array even when no picture succeeded; the output is then "[", a line end and "]",
  // still valid JSON.
  if (format == Format::kJson) out << "\n]\n";
  return status;
}

}  // namespace trellon::cli
