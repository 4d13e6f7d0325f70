#include "evaluation/picture_record.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "evaluation/csv.h"
#include "evaluation/label_table.h"
#include "evaluation/point_distance.h"
#include "evaluation/whole_number.h"

namespace trellon {

namespace {

// The columns a record needs; "method" and "source" follow them in what is written, and files
// written before there was a choice of method lack them (their pictures were estimated with the
// edge method), those written before the source was recorded lack "source".
const std::vector<std::string> kColumns = {"name",  "width", "height", "x",        "y", "score",
                                           "found", "gt_x",  "gt_y",   "distance", "ms"};
constexpr char kMethodColumn[] = "method";
constexpr char kSourceColumn[] = "source";

const char* Bool(bool value) { return value ? "true" : "false"; }

bool ParseFloat(const std::string& text, float* value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

bool ParseDouble(const std::string& text, double* value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

constexpr int kIntMax = 2147483647;
constexpr int kIntMin = -kIntMax - 1;

}  // namespace

std::vector<float> ScoredDistances(const std::vector<PictureRecord>& records) {
  std::vector<float> distances;
  for (const PictureRecord& r : records) {
    if (r.hasGroundTruth) distances.push_back(r.distance);
  }
  return distances;
}

std::string ShortestFloat(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string FormatPixels(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string FormatMilliseconds(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", ms);
  return text;
}

std::string FormatRecordsCsv(const std::vector<PictureRecord>& records) {
  std::vector<std::string> header = kColumns;
  header.emplace_back(kMethodColumn);
  header.emplace_back(kSourceColumn);
  std::string text = CsvRecord(header);
  for (const PictureRecord& r : records) {
    const bool gt = r.hasGroundTruth;
    text += CsvRecord({r.name, std::to_string(r.width), std::to_string(r.height),
                       std::to_string(r.point.x), std::to_string(r.point.y), ShortestFloat(r.score),
                       Bool(r.found), gt ? FormatPixels(r.groundTruthX) : "",
                       gt ? FormatPixels(r.groundTruthY) : "", gt ? ShortestFloat(r.distance) : "",
                       FormatMilliseconds(r.ms), r.method, r.source});
  }
  return text;
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

std::string FormatRecordsJson(const std::vector<PictureRecord>& records) {
  std::string text = "[";
  for (size_t i = 0; i < records.size(); ++i) {
    const PictureRecord& r = records[i];
    const bool gt = r.hasGroundTruth;
    text += i == 0 ? "\n" : ",\n";
    text += "{\"name\":" + JsonString(r.name) + ",\"width\":" + std::to_string(r.width) +
            ",\"height\":" + std::to_string(r.height) + ",\"x\":" + std::to_string(r.point.x) +
            ",\"y\":" + std::to_string(r.point.y) + ",\"score\":" + ShortestFloat(r.score) +
            ",\"found\":" + Bool(r.found) +
            ",\"gt_x\":" + (gt ? FormatPixels(r.groundTruthX) : "null") +
            ",\"gt_y\":" + (gt ? FormatPixels(r.groundTruthY) : "null") +
            ",\"distance\":" + (gt ? ShortestFloat(r.distance) : "null") +
            ",\"ms\":" + FormatMilliseconds(r.ms) + ",\"method\":" + JsonString(r.method) +
            ",\"source\":" + JsonString(r.source) + "}";
  }
  return text + "\n]\n";
}

bool ParseRecordsCsv(const std::string& text, std::vector<PictureRecord>* records,
                     std::string* error) {
  std::vector<CsvRow> rows;
  if (!ParseCsv(text, &rows, error)) return false;
  if (rows.empty()) {
    *error = "empty file, no header line";
    return false;
  }
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < rows[0].size(); ++i) column[rows[0][i]] = i;
  for (const std::string& name : kColumns) {
    if (column.count(name) == 0) {
      *error = "line 1: no column \"" + name + "\"";
      return false;
    }
  }
  records->clear();
  for (size_t line = 1; line < rows.size(); ++line) {
    const CsvRow& row = rows[line];
    const std::string where = "record " + std::to_string(line) + ": ";
    if (row.size() != rows[0].size()) {
      *error = where + std::to_string(row.size()) + " fields, the header has " +
               std::to_string(rows[0].size());
      return false;
    }
    auto field = [&](const char* name) -> const std::string& { return row[column[name]]; };
    PictureRecord r;
    r.name = field("name");
    const std::string& found = field("found");
    const bool gtEmpty = field("gt_x").empty() && field("gt_y").empty();
    bool ok = !r.name.empty() && ParseInt(field("width"), 0, kIntMax, &r.width) &&
              ParseInt(field("height"), 0, kIntMax, &r.height) &&
              ParseInt(field("x"), kIntMin, kIntMax, &r.point.x) &&
              ParseInt(field("y"), kIntMin, kIntMax, &r.point.y) &&
              ParseFloat(field("score"), &r.score) && (found == "true" || found == "false") &&
              ParseDouble(field("ms"), &r.ms);
    r.found = found == "true";
    if (column.count(kMethodColumn) > 0) r.method = row[column[kMethodColumn]];
    if (column.count(kSourceColumn) > 0) r.source = row[column[kSourceColumn]];
    if (ok && !gtEmpty) {
      r.hasGroundTruth = ParsePixels(field("gt_x"), &r.groundTruthX) &&
                         ParsePixels(field("gt_y"), &r.groundTruthY) && r.groundTruthX > 0 &&
                         r.groundTruthY > 0;
      ok = r.hasGroundTruth;
      r.distance = LabelDistance(r.groundTruthX, r.groundTruthY, r.point.x, r.point.y);
    }
    if (!ok) {
      *error = where + "a field does not hold a value of its column (picture \"" + r.name + "\")";
      return false;
    }
    records->push_back(r);
  }
  return true;
}

}  // namespace trellon
