#include "cli/estimate_command.h"

#include <memory>

#include "cli/arguments.h"
#include "cli/console_inspection.h"
#include "cli/csv.h"
#include "cli/exit_codes.h"
#include "cli/picture_record.h"
#include "evaluation/still_run.h"
#include "io/picture_decoding.h"

namespace trellon::cli {

const char kEstimateUsage[] = "trellon-cli estimate [--csv | --json] [--inspect DIR] IMAGE...";

namespace {

enum class Format { kText, kCsv, kJson };

std::string FormatEstimate(Format format, const std::string& path, const StillRunResult& run,
                           bool first) {
  const EstimateResult& e = run.estimate;
  const std::string x = std::to_string(e.point.x);
  const std::string y = std::to_string(e.point.y);
  const std::string ms = FormatMilliseconds(run.Milliseconds());
  const char* found = e.found ? "true" : "false";
  switch (format) {
    case Format::kText:
      return x + " " + y + " " + ms + " " + path + "\n";
    case Format::kCsv:
      return CsvRecord({path, x, y, ms, ShortestFloat(e.score), found});
    case Format::kJson:
      return std::string(first ? "\n" : ",\n") + "{\"path\":" + JsonString(path) + ",\"x\":" + x +
             ",\"y\":" + y + ",\"ms\":" + ms + ",\"score\":" + ShortestFloat(e.score) +
             ",\"found\":" + found + "}";
  }
  return "";
}

}  // namespace

int RunEstimateCommand(const std::vector<std::string>& args, Console& console) {
  Arguments parsed;
  std::string error;
  if (!ParseArguments(args, {"--inspect"}, {"--csv", "--json"}, &parsed, &error) ||
      parsed.positional.empty() || (parsed.Has("--csv") && parsed.Has("--json"))) {
    if (error.empty()) {
      error =
          parsed.positional.empty() ? "no picture given" : "--csv and --json exclude each other";
    }
    console.Error("trellon-cli estimate: " + error);
    console.Error(std::string("usage: ") + kEstimateUsage);
    return kExitUsage;
  }
  const Format format = parsed.Has("--csv")    ? Format::kCsv
                        : parsed.Has("--json") ? Format::kJson
                                               : Format::kText;

  const bool inspecting = parsed.Has("--inspect");
  SetDebugSwitchForInspection(inspecting);
  std::unique_ptr<Inspection> inspection;
  if (inspecting) {
    PrepareInspectionFolder("estimate", parsed.Value("--inspect"), console);
    inspection = std::make_unique<ConsoleFolderInspection>(parsed.Value("--inspect"), console);
  } else {
    inspection = std::make_unique<Inspection>();
  }
  StillRunner runner(inspection.get());

  std::ostream& out = console.out();
  if (format == Format::kCsv) out << CsvRecord({"path", "x", "y", "ms", "score", "found"});
  if (format == Format::kJson) out << "[";
  int status = kExitOk;
  bool first = true;
  for (const std::string& path : parsed.positional) {
    StillRunResult estimate;
    if (!runner.Run(path, &estimate)) {
      console.Error("trellon-cli estimate: cannot read picture " + path + ": " +
                    UnreadablePictureReason(path));
      status = kExitUsage;
      continue;
    }
    out << FormatEstimate(format, path, estimate, first) << std::flush;
    first = false;
  }
  if (format == Format::kJson) out << "\n]\n";
  return status;
}

}  // namespace trellon::cli
