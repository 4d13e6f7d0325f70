/*
 * Turns picture records into a distance report, an accuracy curve and a mean line, with the scored
 * distances picked out by one shared filter. WriteSummary tries its files one after another and
 * remembers a failure, so one bad path does not cost the other files. Write failures become
 * console warnings and a false return. PrintMeanLine works from the same records but is a separate
 * call, for the caller to make last.
 */
#include "evaluation/batch_summary.h"

#include <filesystem>
#include <system_error>

#include "evaluation/accuracy_curve.h"
#include "evaluation/distance_report.h"
#include "evaluation/normalised_error.h"
#include "io/atomic_file.h"
#include "io/output_folder.h"

namespace trellon {

std::string MeanLine(const std::vector<float>& distances) {
  // Without this test an empty list would print FormatBatchResult's "none" instead of the
  // sentence. Distances 5.0 and 2.5 sum to 7.5 and print as "3.75".
  if (distances.empty()) return kNothingScoredSentence;
  return FormatBatchResult(SumDistances(distances), static_cast<int>(distances.size()));
}

namespace {

// "cannot write out/VP_Distance.txt: Not a directory": the cause, so that a folder under a file
// or a full disk reads differently from a missing permission.
std::string CannotWriteMessage(const std::string& path, const std::error_code& cause) {
  std::string message = "cannot write " + path;
  // A zero error code tests false, so a failure with no known cause ends after the path instead of
  // claiming success.
  if (cause) message += ": " + cause.message();
  return message;
}

}  // namespace

std::string ChosenOutputFolder(const std::string& option) {
  return option.empty() ? OutputFolder() : option;
}

bool WriteResultFile(const std::string& path, const std::string& contents, Console& console) {
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write below
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent: there is no folder to make, and the file goes into the
  // working directory.
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  std::error_code cause;
  if (WriteFileAtomically(path, contents, &cause)) return true;
  console.Warn(CannotWriteMessage(path, cause));
  return false;
}

bool WriteSummary(const std::vector<PictureRecord>& records, const SummaryFiles& files,
                  Console& console) {
  namespace fs = std::filesystem;
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write below
  fs::create_directories(files.outputFolder, ignored);
  const std::vector<float> distances = ScoredDistances(records);

  const std::string reportPath = (fs::path(files.outputFolder) / kDistanceReportName).string();
  // A given plotPath is used as it stands, not placed under the output folder.
  const std::string plotPath = files.plotPath.empty()
                                   ? (fs::path(files.outputFolder) / kAccuracyCurveName).string()
                                   : files.plotPath;
  // Goes from true to false and never back, so a later success cannot hide an earlier failure.
  bool ok = true;
  std::error_code cause;
  if (WriteDistanceReport(reportPath, distances, &cause)) {
    // Success is also told through Error, which is simply the way to the error stream; standard
    // output stays free for the mean.
    console.Error("report: " + reportPath);
  } else {
    console.Warn(CannotWriteMessage(reportPath, cause));
    ok = false;
  }
  // The code is reused, so it is cleared first: a later failure must not be explained with the
  // previous file's cause.
  cause.clear();
  if (WriteAccuracyCurve(plotPath, distances, &cause)) {
    console.Error("curve: " + plotPath);
  } else {
    console.Warn(CannotWriteMessage(plotPath, cause));
    ok = false;
  }
  if (!files.normalisedPlotPath.empty()) {
    cause.clear();
    // Worked out from the records again, because the plain distances no longer carry the picture
    // sizes.
    if (WriteNormalisedAccuracyCurve(files.normalisedPlotPath, NormalisedErrors(records), &cause)) {
      console.Error("normalised curve: " + files.normalisedPlotPath);
    } else {
      console.Warn(CannotWriteMessage(files.normalisedPlotPath, cause));
      ok = false;
    }
  }
  return ok;
}

std::vector<float> NormalisedErrors(const std::vector<PictureRecord>& records) {
  std::vector<float> errors;
  for (const PictureRecord& r : records) {
    // Unscored records are skipped, so the result can be shorter than the records and its indexes
    // need not match theirs.
    if (r.hasGroundTruth) errors.push_back(NormalisedError(r.distance, r.width, r.height));
  }
  return errors;
}

void PrintMeanLine(const std::vector<PictureRecord>& records, Console& console) {
  console.out() << MeanLine(ScoredDistances(records)) << "\n" << std::flush;
}

}  // namespace trellon
