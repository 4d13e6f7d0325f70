// PictureRecord: what the batch knows about one picture, and its two file formats.
//
// CSV (RFC 4180, one header line, one record per picture in list order):
//   name,width,height,x,y,score,found,gt_x,gt_y,distance,ms,method,source
// then, only when records carry their stages' times (a batch run with --timings), a column
// STAGE_ms for each stage (estimate_summary.h) in the order first met, empty for a record without
// that stage. JSON: an array of objects with the same keys (a record's own STAGE_ms only); gt_x,
// gt_y and distance are null (empty in CSV) when the picture has no ground truth; gt_x and gt_y are
// whole pixels unless a label had fractions. found is true/false; score and distance are written
// with the fewest digits that read back as the same single-precision value; ms has two decimals. A
// name is written so that spreadsheets take it for text (CsvFieldOfName) and, in JSON, so that
// bytes that are not UTF-8 survive (JsonString).
#ifndef TRELLON_EVALUATION_PICTURE_RECORD_H_
#define TRELLON_EVALUATION_PICTURE_RECORD_H_

#include <string>
#include <vector>

#include "pipeline/vanishing_point.h"
#include "timing/stage_times.h"

namespace trellon {

struct PictureRecord {
  std::string name;  // the picture list entry (file name inside the batch folder)
  int width = 0;
  int height = 0;
  VanishingPoint point;  // estimate, picture pixels; (0, 0) when !found
  float score = 0;       // largest smoothed vote score
  bool found = false;    // false when no candidate scored
  bool hasGroundTruth = false;
  double groundTruthX = 0;  // pixels; whole from the dialog's files, with fractions from labels
  double groundTruthY = 0;
  float distance = 0;            // LabelDistance(ground truth, estimate) when hasGroundTruth
  double ms = 0;                 // duration of Process alone
  std::string method = "edges";  // the estimation method's name
  // The method whose point was kept (MethodEstimator::source()): fused names one of the two; ""
  // when nothing was found, and in files written before it was recorded.
  std::string source;
  // The estimate's stages and their milliseconds (EstimateSummary::stages), when the batch kept
  // them; empty otherwise, and the files then have no stage columns.
  StageTimes stages;
  // The folder the picture was read from, for a page made later; not part of the CSV or JSON.
  std::string folder;
};

// The ground truth's coordinate as the CSV and JSON write it: "320" for a whole pixel, "320.25".
std::string FormatPixels(double value);

// Distances of the scored records, in record order.
std::vector<float> ScoredDistances(const std::vector<PictureRecord>& records);

// Fewest decimal digits that read back as exactly `value` ("5", "12.369317").
std::string ShortestFloat(float value);
// "%.2f"
std::string FormatMilliseconds(double ms);

std::string FormatRecordsCsv(const std::vector<PictureRecord>& records);
std::string FormatRecordsJson(const std::vector<PictureRecord>& records);

// Reads records written by FormatRecordsCsv (columns in any order, extra columns ignored; the
// stage columns read back into `stages`, an empty field left out). The
// distance is recomputed from the points, so a merged report matches the batch bit for bit.
// Returns false with *error naming the line ("line 3: ...") for a malformed file: a field that does
// not hold a value of its column (a width or height of 0, an ms that is negative, NaN or
// infinite, as a stage's), or a name that is not a file name inside the pictures folder
// (IsPictureFileName).
bool ParseRecordsCsv(const std::string& text, std::vector<PictureRecord>* records,
                     std::string* error);

// A JSON string literal with the quotes, '\\' and control characters escaped, and each byte that
// is not UTF-8 written as the lone surrogate \udc80 to \udcff (as Python's "surrogateescape"
// decodes file names), so the JSON is valid and the name's bytes can be had back.
std::string JsonString(const std::string& text);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_PICTURE_RECORD_H_
