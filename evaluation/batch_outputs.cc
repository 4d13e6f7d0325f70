/*
 * Formats a batch's records and passes each text to one local writer, which notes a failure
 * without stopping the files after it.
 */
#include "evaluation/batch_outputs.h"

namespace trellon {

bool WriteBatchOutputs(const std::vector<PictureRecord>& records, const BatchOutputs& outputs,
                       Console& console) {
  bool written = true;
  auto write = [&](const std::string& path, const char* label, const std::string& contents) {
    if (path.empty()) return;
    if (WriteResultFile(path, contents, console)) {
      console.Error(std::string(label) + ": " + path);
    } else {
      written = false;
    }
  };
  // Tested here too, so that no text is formatted for a file nobody asked for.
  if (!outputs.csv.empty()) write(outputs.csv, "csv", FormatRecordsCsv(records));
  if (!outputs.json.empty()) write(outputs.json, "json", FormatRecordsJson(records));
  // WriteSummary stands left of && so that an earlier failure cannot skip it.
  written = WriteSummary(records, outputs.summary, console) && written;
  if (!outputs.html.empty()) {
    if (outputs.warnMissingPictures) {
      const std::string missing = MissingPicturesProblem(records, outputs.page);
      if (!missing.empty()) console.Warn(missing);
    }
    write(outputs.html, "html", FormatBatchPage(records, outputs.page));
  }
  return written;
}

}  // namespace trellon
