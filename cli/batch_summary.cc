#include "cli/batch_summary.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "evaluation/accuracy_curve.h"
#include "io/atomic_file.h"
#include "evaluation/distance_report.h"
#include "io/output_folder.h"

namespace trellon::cli {

std::string MeanLine(const std::vector<float>& distances) {
  if (distances.empty()) return kNothingScoredSentence;
  return FormatBatchResult(SumDistances(distances), static_cast<int>(distances.size()));
}

namespace {

// "trellon-cli: cannot write out/VP_Distance.txt: Not a directory": the cause, so that a folder
// under a file or a full disk reads differently from a missing permission.
std::string CannotWriteMessage(const std::string& path, int cause) {
  std::string message = "trellon-cli: cannot write " + path;
  if (cause != 0) message += std::string(": ") + std::strerror(cause);
  return message;
}

}  // namespace

std::string ChosenOutputFolder(const std::string& option) {
  return option.empty() ? OutputFolder() : option;
}

bool WriteResultFile(const std::string& path, const std::string& contents, Console& console) {
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write below
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  errno = 0;
  if (WriteFileAtomically(path, contents)) return true;
  console.Error(CannotWriteMessage(path, errno));
  return false;
}

bool WriteSummary(const std::vector<PictureRecord>& records, const SummaryFiles& files,
                  Console& console) {
  namespace fs = std::filesystem;
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write below
  fs::create_directories(files.outputFolder, ignored);
  const std::vector<float> distances = ScoredDistances(records);

  const std::string reportPath = (fs::path(files.outputFolder) / kDistanceReportName).string();
  const std::string plotPath = files.plotPath.empty()
                                   ? (fs::path(files.outputFolder) / kAccuracyCurveName).string()
                                   : files.plotPath;
  bool ok = true;
  errno = 0;
  if (WriteDistanceReport(reportPath, distances)) {
    console.Error("report: " + reportPath);
  } else {
    console.Error(CannotWriteMessage(reportPath, errno));
    ok = false;
  }
  errno = 0;
  if (WriteAccuracyCurve(plotPath, distances)) {
    console.Error("curve: " + plotPath);
  } else {
    console.Error(CannotWriteMessage(plotPath, errno));
    ok = false;
  }
  return ok;
}

void PrintMeanLine(const std::vector<PictureRecord>& records, Console& console) {
  console.out() << MeanLine(ScoredDistances(records)) << "\n" << std::flush;
}

}  // namespace trellon::cli
