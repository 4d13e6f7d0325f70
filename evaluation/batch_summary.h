// What a batch and a merged report both leave behind, from the records in list order: the
// distance report "VP_Distance.txt" and the accuracy curve in the output folder, and the mean on
// the last line of standard output (or a sentence when no picture was scored).
#ifndef TRELLON_EVALUATION_BATCH_SUMMARY_H_
#define TRELLON_EVALUATION_BATCH_SUMMARY_H_

#include <string>
#include <vector>

#include "evaluation/console.h"
#include "evaluation/picture_record.h"

namespace trellon {

inline constexpr char kNothingScoredSentence[] = "No picture had a ground truth to score against.";

struct SummaryFiles {
  std::string outputFolder;        // created when missing
  std::string plotPath;            // empty: outputFolder/VP_Accuracy.png
  std::string normalisedPlotPath;  // empty: none; else the curve over the normalised error
};

// The mean line as printed: FormatBatchResult of the single-precision sum and count, or the
// sentence when nothing was scored.
std::string MeanLine(const std::vector<float>& distances);

// Writes the report and the curve (and the normalised curve when asked for) and names them on the
// error stream. Returns false (after naming
// the file and the cause on the error stream) when a file could not be written.
bool WriteSummary(const std::vector<PictureRecord>& records, const SummaryFiles& files,
                  Console& console);

// The normalised errors of the scored records (distance over the picture's diagonal), in order.
std::vector<float> NormalisedErrors(const std::vector<PictureRecord>& records);

// The mean line on standard output, last.
void PrintMeanLine(const std::vector<PictureRecord>& records, Console& console);

// The output folder of --output, or the program's output folder.
std::string ChosenOutputFolder(const std::string& option);

// Writes `contents` atomically; on failure names the file and the cause on the error stream.
bool WriteResultFile(const std::string& path, const std::string& contents, Console& console);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_BATCH_SUMMARY_H_
