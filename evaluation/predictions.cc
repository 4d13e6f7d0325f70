/*
 * Turns a table of someone's point estimates into picture records and scores them against ground
 * truth. ScorePredictionTable runs the whole chain: PredictionsOfTable parses, checks and sorts
 * the rows, sizes are filled in from the pictures or demanded of the table, labels are obtained
 * from one of three sources, and ScorePredictions joins them to the records by picture name. Each
 * step works on the same record vector in place, and the first failure stops the chain with its
 * message in *error.
 */
#include "evaluation/predictions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <set>

#include "evaluation/batch_runner.h"
#include "evaluation/label_table.h"
#include "evaluation/picture_list.h"
#include "evaluation/whole_number.h"
#include "io/picture_decoding.h"

namespace trellon {

namespace {

const std::vector<std::string> kNameColumns = {"name", "file", "filename", "image", "path"};
// The estimate first: a batch's own CSV holds it as x, y beside the truth.
const std::vector<std::string> kXColumns = {"x", "pred_x", "vp_x"};
const std::vector<std::string> kYColumns = {"y", "pred_y", "vp_y"};
// The largest 32-bit int, used as the bound for coordinates of either sign and for widths and
// heights.
constexpr int kIntMax = 2147483647;

// Compares without regard to case, so "TRUE" and "Yes" are accepted. Other text, the empty string
// included, returns false and leaves *found as it was.
bool ParseFound(const std::string& text, bool* found) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "true" || lower == "1" || lower == "yes") {
    *found = true;
  } else if (lower == "false" || lower == "0" || lower == "no") {
    *found = false;
  } else {
    return false;
  }
  return true;
}

// A pixel coordinate rounded to the whole pixel the records hold.
bool ParseWholePixel(const std::string& text, int* value) {
  double pixels = 0;
  // The range is checked before the cast, which could not hold a larger value. Halves round away
  // from zero: 12.5 becomes 13 and -12.5 becomes -13.
  if (!ParsePixels(text, &pixels) || std::fabs(pixels) > kIntMax) return false;
  *value = static_cast<int>(std::lround(pixels));
  return true;
}

}  // namespace

bool PredictionsOfTable(const Table& table, const std::string& method, const std::string& source,
                        std::vector<PictureRecord>* records, std::string* error) {
  const std::string prefix = source.empty() ? "" : source + ": ";
  std::string nameColumn, xColumn, yColumn, problem;
  if (!ChooseColumn(table, "", kNameColumns, "the picture name", &nameColumn, &problem) ||
      !ChooseColumn(table, "", kXColumns, "x", &xColumn, &problem) ||
      !ChooseColumn(table, "", kYColumns, "y", &yColumn, &problem)) {
    *error = prefix + "line 1: " + problem;
    return false;
  }
  std::string ignored;
  // An optional column that is absent is no error, so its message goes to `ignored`. An empty
  // column name makes field() below return null for every row, which reads as "not given".
  auto optionalColumn = [&](const char* name) {
    std::string column;
    ChooseColumn(table, "", {name}, name, &column, &ignored);
    return column;
  };
  const std::string foundColumn = optionalColumn("found");
  const std::string widthColumn = optionalColumn("width");
  const std::string heightColumn = optionalColumn("height");
  const std::string scoreColumn = optionalColumn("score");
  const std::string msColumn = optionalColumn("ms");

  // Cleared only once the required columns are settled: a table refused for its columns leaves
  // *records untouched, while one refused at a later row leaves the rows before it.
  records->clear();
  // The line each name was first seen on. Names are matched exactly here, so "A.jpg" and "a.jpg"
  // count as two pictures although the sort below ignores case.
  std::map<std::string, int> lineOf;
  for (const TableRecord& row : table.records) {
    const std::string where = prefix + "line " + std::to_string(row.line) + ": ";
    auto field = [&](const std::string& column) -> const std::string* {
      if (column.empty()) return nullptr;
      const auto it = row.fields.find(column);
      return it == row.fields.end() ? nullptr : &it->second;
    };
    // Always returns false, so that a caller can set the message and leave in one statement.
    auto refuse = [&](const std::string& column, const std::string* text, const char* wanted) {
      *error = where + column + " is " + (text == nullptr ? "empty" : "\"" + *text + "\"") +
               ", not " + wanted;
      return false;
    };
    PictureRecord r;
    r.method = method;
    const std::string* name = field(nameColumn);
    if (name == nullptr) {
      *error = where + "no picture name in the column \"" + nameColumn + "\"";
      return false;
    }
    r.name = *name;
    const std::string* x = field(xColumn);
    const std::string* y = field(yColumn);
    // One coordinate is enough to claim a point, so a row with x = 12 and no y is refused below
    // for its empty y instead of passing as "nothing found".
    r.found = x != nullptr || y != nullptr;
    if (r.found) {
      if (x == nullptr || !ParseWholePixel(*x, &r.point.x)) {
        return refuse(xColumn, x, "a finite number of pixels");
      }
      if (y == nullptr || !ParseWholePixel(*y, &r.point.y)) {
        return refuse(yColumn, y, "a finite number of pixels");
      }
    }
    if (const std::string* found = field(foundColumn)) {
      bool said = false;
      if (!ParseFound(*found, &said)) return refuse(foundColumn, found, "true or false");
      // The column can only withdraw a point: "true" beside an empty x and y still leaves the
      // record as not found.
      r.found = r.found && said;
    }
    const std::string* width = field(widthColumn);
    const std::string* height = field(heightColumn);
    // Width and height come together or not at all; a row with just one of them is refused.
    if (width != nullptr || height != nullptr) {
      if (width == nullptr || !ParseInt(*width, 1, kIntMax, &r.width)) {
        // The column name is empty when the table has a height column but no width column, and the
        // message still needs a word for it.
        return refuse(widthColumn.empty() ? "width" : widthColumn, width, "a width in pixels");
      }
      if (height == nullptr || !ParseInt(*height, 1, kIntMax, &r.height)) {
        return refuse(heightColumn.empty() ? "height" : heightColumn, height, "a height in pixels");
      }
    }
    if (const std::string* score = field(scoreColumn)) {
      double value = 0;
      if (!ParsePixels(*score, &value)) return refuse(scoreColumn, score, "a number");
      r.score = static_cast<float>(value);
    }
    if (const std::string* ms = field(msColumn)) {
      if (!ParsePixels(*ms, &r.ms) || r.ms < 0) return refuse(msColumn, ms, "milliseconds");
    }
    // emplace leaves an existing entry alone, so on a duplicate it->second is still the line of
    // the first prediction.
    const auto [it, inserted] = lineOf.emplace(r.name, row.line);
    if (!inserted) {
      *error = where + "a second prediction for " + r.name + " (the first is on line " +
               std::to_string(it->second) + ")";
      return false;
    }
    records->push_back(std::move(r));
  }
  // Stable, so names that compare equal keep the order of their rows in the table.
  std::stable_sort(records->begin(), records->end(),
                   [](const PictureRecord& a, const PictureRecord& b) {
                     return LessIgnoringCase(a.name, b.name);
                   });
  return true;
}

bool ReadPredictionsFile(const std::string& path, const std::string& method,
                         std::vector<PictureRecord>* records, std::string* error) {
  Table table;
  if (!ReadTableFile(path, &table, error)) return false;
  // The path serves as the source, so messages about the table's content start with the file's
  // name.
  return PredictionsOfTable(table, method, path, records, error);
}

bool FillPictureSizes(const std::string& folder, std::vector<PictureRecord>* records,
                      std::string* error) {
  for (PictureRecord& r : *records) {
    r.folder = folder;
    // The folder is set before this skip, so records that bring their own size get it too. If
    // either side is missing, both are taken from the picture.
    if (r.width > 0 && r.height > 0) continue;
    const std::string path = (std::filesystem::path(folder) / r.name).string();
    const cv::Mat picture = DecodePictureFile(path, cv::IMREAD_UNCHANGED);
    if (picture.empty()) {
      *error = "cannot read picture " + path + " for its size: " + UnreadablePictureReason(path);
      return false;
    }
    r.width = picture.cols;
    r.height = picture.rows;
  }
  return true;
}

void ScorePredictions(const LabelMap& labels, std::vector<PictureRecord>* records) {
  for (PictureRecord& r : *records) {
    const auto label = labels.find(r.name);
    if (label != labels.end()) ScoreRecord(label->second, &r);
  }
}

std::vector<std::string> UnpredictedLabels(const LabelMap& labels,
                                           const std::vector<PictureRecord>& records) {
  // A set, so that each label is looked up without walking all the records again.
  std::set<std::string> named;
  for (const PictureRecord& r : records) named.insert(r.name);
  std::vector<std::string> missing;
  for (const auto& [name, point] : labels) {
    if (named.count(name) == 0) missing.push_back(name);
  }
  std::sort(missing.begin(), missing.end(), LessIgnoringCase);
  return missing;
}

bool ScorePredictionTable(const Table& predictions, const std::string& source,
                          const ScoreRequest& request, ScoreResult* result, std::string* error) {
  *result = ScoreResult();
  if (!PredictionsOfTable(predictions, request.method, source, &result->records, error)) {
    return false;
  }
  std::vector<std::string> names;
  for (const PictureRecord& r : result->records) names.push_back(r.name);
  if (!request.picturesFolder.empty()) {
    if (!FillPictureSizes(request.picturesFolder, &result->records, error)) return false;
  } else {
    // Without a folder there is nothing to measure, so every row must have brought its own size.
    for (const PictureRecord& r : result->records) {
      if (r.width <= 0 || r.height <= 0) {
        *error = "the prediction of " + r.name +
                 " has no width and height: give the pictures' folder to read them from";
        return false;
      }
    }
  }
  LabelMap labels;
  // The .txt files beside the pictures are the last resort, used when neither a labels file nor a
  // labels table is given.
  if (request.labelsFile.empty() && request.labelsTable == nullptr) {
    if (request.picturesFolder.empty()) {
      *error = "no labels: give a labels file or the pictures' folder with their .txt files";
      return false;
    }
    labels = ReadPictureGroundTruth(request.picturesFolder, names, &result->notes);
  } else {
    // A label may name a picture of the folder that was not predicted.
    std::vector<std::string> known = names;
    if (!request.picturesFolder.empty()) {
      bool listed = false;
      for (const std::string& entry : ListPictures(request.picturesFolder, {"*"}, &listed)) {
        if (!IsFolderEntry(entry)) known.push_back(entry);
      }
    }
    const std::string folder =
        request.picturesFolder.empty() ? "the predictions" : request.picturesFolder;
    // Declared outside the branch that fills it because `table` may point to it until the labels
    // are extracted. A labels table from the request takes precedence, and the labels file is then
    // not opened.
    Table read;
    const Table* table = request.labelsTable;
    if (table == nullptr) {
      if (!ReadTableFile(request.labelsFile, &read, error)) return false;
      table = &read;
    }
    if (!LabelsOfTable(*table, request.columns, request.labelsFile, folder, &known, &labels,
                       error)) {
      return false;
    }
  }
  ScorePredictions(labels, &result->records);
  result->unpredicted = UnpredictedLabels(labels, result->records);
  return true;
}

}  // namespace trellon
