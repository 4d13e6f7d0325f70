#include "cli/compare_command.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cli/exit_codes.h"
#include "evaluation/batch_runner.h"
#include "evaluation/batch_summary.h"
#include "evaluation/normalised_error.h"
#include "evaluation/picture_list.h"

namespace trellon::cli {

namespace {

double MedianMilliseconds(const std::vector<PictureRecord>& records) {
  std::vector<double> ms;
  ms.reserve(records.size());
  for (const PictureRecord& r : records) ms.push_back(r.ms);
  return Median(std::move(ms));
}

std::string Row(const std::string& folder, const char* method,
                const std::vector<PictureRecord>& records) {
  const NormalisedErrorSummary s = SummariseNormalisedErrors(NormalisedErrors(records));
  char text[512];
  std::snprintf(text, sizeof text, "| %s | %s | %d | %.4f | %.4f | %.1f %% | %.1f %% | %.2f |\n",
                folder.c_str(), method, s.count, s.mean, s.median, 100 * s.withinFive,
                100 * s.withinTen, MedianMilliseconds(records));
  return text;
}

}  // namespace

CompareCommand::CompareCommand(CLI::App* program)
    : Command(program, "compare", {"[--methods NAME,...] FOLDER..."},
              "Compares the estimation methods on folders of labelled pictures.\n"
              "For each FOLDER and method prints a table row: the scored pictures, the mean and\n"
              "median normalised error (distance / picture diagonal), the shares within 0.05 and\n"
              "0.10, and the median milliseconds per picture, all estimated on one worker.\n"
              "Exit status: 0 done, 1 usage, 2 a folder cannot be listed.",
              "FOLDER", "the picture folders (NAME.bmp with its ground truth NAME.txt)") {
  methods_ = "edges,texture,fused";
  AddValueOption("--methods", "NAME,...",
                 "the methods to compare, separated by commas (default: edges,texture,fused)",
                 &methods_);
}

int CompareCommand::Run(Console& console) {
  if (arguments().empty()) return UsageError("no picture folder given", console);
  std::vector<EstimationMethod> methods;
  std::istringstream names(methods_);
  for (std::string name; std::getline(names, name, ',');) {
    const std::optional<EstimationMethod> method = ParseMethodName(name);
    if (!method) return UsageError("--methods: unknown method \"" + name + "\"", console);
    methods.push_back(*method);
  }
  if (methods.empty()) return UsageError("--methods names no method", console);

  std::vector<std::pair<std::string, std::vector<std::string>>> folders;
  for (const std::string& folder : arguments()) {
    bool listed = false;
    std::vector<std::string> pictures;
    for (const std::string& entry : ListPictures(folder, &listed)) {
      if (!IsFolderEntry(entry)) pictures.push_back(entry);
    }
    if (!listed) {
      console.Error("trellon-cli compare: cannot list the folder " + folder);
      return kExitInput;
    }
    folders.emplace_back(folder, std::move(pictures));
  }

  std::ostream& out = console.out();
  out << "| folder | method | pictures | mean | median | <= 0.05 | <= 0.10 | median ms |\n"
      << "|---|---|---|---|---|---|---|---|\n";
  for (const auto& [folder, pictures] : folders) {
    for (EstimationMethod method : methods) {
      BatchSettings settings;
      settings.folder = folder;
      settings.jobs = 1;
      settings.method = method;
      std::vector<PictureRecord> records;
      for (const auto& record : RunBatchPictures(pictures, settings, console)) {
        if (record) records.push_back(*record);
      }
      out << Row(folder, MethodName(method), records) << std::flush;
    }
  }
  return kExitOk;
}

}  // namespace trellon::cli
