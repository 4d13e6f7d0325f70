/*
 * Estimates folders of labelled pictures with several methods and prints one Markdown table row
 * per folder and method, with an HTML page of the same results on request. Run checks the options
 * and lists every folder before it prints the header, so neither kind of bad argument costs any
 * estimation time. The records of each batch run go to Row for the table, then move into the page
 * data, which is written last.
 */
#include "cli/compare_command.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cli/exit_codes.h"
#include "evaluation/batch_runner.h"
#include "evaluation/batch_summary.h"
#include "evaluation/html_report.h"
#include "evaluation/normalised_error.h"
#include "evaluation/picture_list.h"
#include "evaluation/run_figures.h"

namespace trellon::cli {

namespace {

// Formats one table row, with its cells in the order of the header that Run prints. The shares
// arrive as fractions and are scaled here, so 0.875 prints as "87.5 %".
std::string Row(const std::string& folder, const char* method,
                const std::vector<PictureRecord>& records) {
  const RunFigures figures = FiguresOf(records);
  const NormalisedErrorSummary& s = figures.errors;
  char text[512];
  std::snprintf(text, sizeof text, "| %s | %s | %d | %.4f | %.4f | %.1f %% | %.1f %% | %.2f |\n",
                folder.c_str(), method, s.count, s.mean, s.median, 100 * s.withinFive,
                100 * s.withinTen, figures.medianMs);
  return text;
}

}  // namespace

CompareCommand::CompareCommand(CLI::App* program)
    : Command(program, "compare",
              {"[--methods NAME,...] [--html FILE] [--html-thumb PX] FOLDER..."},
              "Compares the estimation methods on folders of labelled pictures.\n"
              "For each FOLDER and method prints a table row: the scored pictures, the mean and\n"
              "median normalised error (distance / picture diagonal), the shares within 0.05 and\n"
              "0.10, and the median milliseconds per picture, all estimated on one worker.\n"
              "--html writes a page with each method's thumbnail of every picture side by side.\n"
              "Exit status: 0 done, 1 usage, 2 a folder cannot be listed, 4 the page could not\n"
              "be written.",
              "FOLDER", "the picture folders (NAME.bmp with its ground truth NAME.txt)") {
  // Set before any parsing, so this list holds when --methods is not given.
  methods_ = "edges,texture,fused";
  AddValueOption("--methods", "NAME,...",
                 "the methods to compare, separated by commas (default: edges,texture,fused)",
                 &methods_);
  AddHtmlOptions();
}

int CompareCommand::Run(Console& console) {
  if (arguments().empty()) return UsageError("no picture folder given", console);
  std::vector<EstimationMethod> methods;
  std::istringstream names(methods_);
  // A trailing comma adds no name, so "edges," gives just edges, and an empty string gives none,
  // which the check after the loop refuses. A repeated name is kept and gets its own row.
  for (std::string name; std::getline(names, name, ',');) {
    const std::optional<EstimationMethod> method = ParseMethodName(name);
    if (!method) return UsageError("--methods: unknown method \"" + name + "\"", console);
    methods.push_back(*method);
  }
  if (methods.empty()) return UsageError("--methods names no method", console);
  int thumbnailWidth = 0;
  const std::string problem = HtmlProblem(&thumbnailWidth);
  if (!problem.empty()) return UsageError(problem, console);

  std::vector<std::pair<std::string, std::vector<std::string>>> folders;
  for (const std::string& folder : arguments()) {
    bool listed = false;
    std::vector<std::string> pictures;
    for (const std::string& entry : ListPictures(folder, &listed)) {
      if (!IsFolderEntry(entry)) pictures.push_back(entry);
    }
    // The flag decides on failure, not an empty list, so a listed folder without pictures stays in
    // and still gets its rows.
    if (!listed) {
      console.Error("trellon-cli compare: cannot list the folder " + folder);
      return kExitInput;
    }
    folders.emplace_back(folder, std::move(pictures));
  }

  std::ostream& out = console.out();
  out << "| folder | method | pictures | mean | median | <= 0.05 | <= 0.10 | median ms |\n"
      << "|---|---|---|---|---|---|---|---|\n";
  std::vector<CompareFolder> pages;
  for (const auto& [folder, pictures] : folders) {
    // The reference stays valid through this pass because pages does not grow again until the next
    // folder.
    CompareFolder& page = pages.emplace_back();
    page.folder = folder;
    for (EstimationMethod method : methods) {
      BatchSettings settings;
      settings.folder = folder;
      settings.jobs = 1;
      settings.method = method;
      std::vector<PictureRecord> records;
      // A slot without a record is skipped, so the row and the page rest on the pictures that gave
      // one.
      for (const auto& record : RunBatchPictures(pictures, settings, console)) {
        if (record) records.push_back(*record);
      }
      // Row has to read the records before the next line moves them away.
      out << Row(folder, MethodName(method), records) << std::flush;
      page.runs.push_back({MethodName(method), std::move(records)});
    }
  }
  if (htmlPath().empty()) return kExitOk;
  std::string title = "Trellon comparison of";
  for (const CompareFolder& page : pages) title += " " + page.folder;
  if (!WriteResultFile(htmlPath(), FormatComparePage(pages, title, thumbnailWidth), console)) {
    return kExitOutput;
  }
  console.Error("html: " + htmlPath());
  return kExitOk;
}

}  // namespace trellon::cli
