// Anyone's estimates, scored as Trellon's own: a predictions file (CSV or JSON, see label_table.h)
// with a picture name and the point x, y in pixels for each picture, "found" (true/false) and the
// picture's width and height when known. Each becomes a PictureRecord of a method of its own name,
// so the report, the curves, the CSV, the pages and the compare table take it as they take a
// batch's records. Points are rounded to whole pixels, as Trellon's own estimates are.
#ifndef TRELLON_EVALUATION_PREDICTIONS_H_
#define TRELLON_EVALUATION_PREDICTIONS_H_

#include <string>
#include <vector>

#include "evaluation/labels.h"
#include "evaluation/picture_record.h"

namespace trellon {

struct Table;

// The records of a predictions table in picture-list order, their method `method`. A record whose
// x and y are both empty (or null) found nothing; "found" false keeps its point but says so.
// False with *error, prefixed with `source` and naming the line, for a missing column, a value
// that does not parse, or a picture named twice.
bool PredictionsOfTable(const Table& table, const std::string& method, const std::string& source,
                        std::vector<PictureRecord>* records, std::string* error);
bool ReadPredictionsFile(const std::string& path, const std::string& method,
                         std::vector<PictureRecord>* records, std::string* error);

// The width and height of every record that lacks them, from its picture in `folder`; each
// record's folder becomes `folder`. False with *error naming the first picture that cannot be
// read.
bool FillPictureSizes(const std::string& folder, std::vector<PictureRecord>* records,
                      std::string* error);

// Each record's ground truth and distance from `labels`; records without a label are left
// unscored.
void ScorePredictions(const LabelMap& labels, std::vector<PictureRecord>* records);

// The labelled pictures that no record names, for the warning that they were not predicted.
std::vector<std::string> UnpredictedLabels(const LabelMap& labels,
                                           const std::vector<PictureRecord>& records);

// What predictions are scored against.
struct ScoreRequest {
  std::string method = "predictions";  // the records' method name
  std::string labelsFile;              // a labels file; empty: labelsTable, else the .txt files
  const Table* labelsTable = nullptr;  // labels already read (Python's records); not owned
  LabelColumns columns;
  std::string picturesFolder;  // the pictures: their sizes, the .txt files, the page's thumbnails
};
struct ScoreResult {
  std::vector<PictureRecord> records;    // in picture-list order, scored where labelled
  std::vector<std::string> notes;        // ground-truth files read loosely
  std::vector<std::string> unpredicted;  // labelled pictures without a prediction
};
// The whole scoring of a predictions table: labels read and checked (a label must name a
// predicted picture or one in the pictures folder), sizes filled in, distances computed. False
// with *error for a refused file or a size that cannot be had.
bool ScorePredictionTable(const Table& predictions, const std::string& source,
                          const ScoreRequest& request, ScoreResult* result, std::string* error);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_PREDICTIONS_H_
