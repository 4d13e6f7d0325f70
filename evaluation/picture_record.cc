/*
 * Turns picture records into CSV and JSON text and reads the CSV back. The CSV writer first
 * gathers the stages over all records, since the header must name them before the first row is
 * written, while the JSON writer handles each record by itself. The reader maps the header's names
 * to positions, so columns may stand in any order, then checks row by row and stops at the first
 * one it cannot accept. Writer and reader share the column names and the "_ms" naming of stages,
 * so a change to either must be made on both sides.
 */
#include "evaluation/picture_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "estimation/estimate_summary.h"
#include "evaluation/csv.h"
#include "evaluation/label_table.h"
#include "evaluation/picture_name.h"
#include "evaluation/point_distance.h"
#include "evaluation/whole_number.h"
#include "io/printable_name.h"

namespace trellon {

namespace {

// The columns a record needs; "method" and "source" follow them in what is written, and files
// written before there was a choice of method lack them (their pictures were estimated with the
// edge method), those written before the source was recorded lack "source".
const std::vector<std::string> kColumns = {"name",  "width", "height", "x",        "y", "score",
                                           "found", "gt_x",  "gt_y",   "distance", "ms"};
constexpr char kMethodColumn[] = "method";
constexpr char kSourceColumn[] = "source";
constexpr char kPixels[] = "a number of pixels above 0 (or gt_x and gt_y both empty)";

const char* Bool(bool value) { return value ? "true" : "false"; }

// Accepts the text only if the number fills it: "12px", " 12" and an empty text all fail.
// from_chars ignores the locale, so the decimal sign is a point everywhere, and it also takes
// "nan" and "inf", which callers must rule out where they matter.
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

// A stage's column: "edges_vote_ms".
std::string StageColumn(const char* stage) { return std::string(stage) + "_ms"; }

// The stages any record carries, each once, in the order first met: the files' stage columns.
std::vector<const char*> RecordedStages(const std::vector<PictureRecord>& records) {
  // The pointers are borrowed from the records' stages, not copied, so the result must not outlive
  // those names. Names are compared by content, as equal names may lie at different addresses.
  // Records with edges_preprocess and edges_vote, then edges_preprocess and texture_vote, give
  // three stages in that order.
  std::vector<const char*> stages;
  for (const PictureRecord& r : records) {
    for (const StageTime& stage : r.stages) {
      bool known = false;
      for (const char* name : stages) known = known || std::strcmp(name, stage.name) == 0;
      if (!known) stages.push_back(stage.name);
    }
  }
  return stages;
}

const StageTime* StageOf(const PictureRecord& r, const char* name) {
  for (const StageTime& stage : r.stages) {
    if (std::strcmp(stage.name, name) == 0) return &stage;
  }
  return nullptr;
}

constexpr int kIntMax = 2147483647;
// Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
// written directly.
constexpr int kIntMin = -kIntMax - 1;

}  // namespace

std::vector<float> ScoredDistances(const std::vector<PictureRecord>& records) {
  std::vector<float> distances;
  for (const PictureRecord& r : records) {
    if (r.hasGroundTruth) distances.push_back(r.distance);
  }
  return distances;
}

// to_chars without a precision gives the shortest text that reads back exactly, and picks
// scientific notation where that is shorter: 100000 becomes "1e+05". It writes no terminating NUL,
// so the string's end comes from result.ptr.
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

// Rounds, so a time does not survive exactly as a score does: 12.345 is written as "12.35" and
// reads back as 12.35.
std::string FormatMilliseconds(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", ms);
  return text;
}

std::string FormatRecordsCsv(const std::vector<PictureRecord>& records) {
  const std::vector<const char*> stages = RecordedStages(records);
  std::vector<std::string> header = kColumns;
  header.emplace_back(kMethodColumn);
  header.emplace_back(kSourceColumn);
  for (const char* stage : stages) header.push_back(StageColumn(stage));
  std::string text = CsvRecord(header);
  for (const PictureRecord& r : records) {
    const bool gt = r.hasGroundTruth;
    CsvRow row = {CsvFieldOfName(r.name),
                  std::to_string(r.width),
                  std::to_string(r.height),
                  std::to_string(r.point.x),
                  std::to_string(r.point.y),
                  ShortestFloat(r.score),
                  Bool(r.found),
                  gt ? FormatPixels(r.groundTruthX) : "",
                  gt ? FormatPixels(r.groundTruthY) : "",
                  gt ? ShortestFloat(r.distance) : "",
                  FormatMilliseconds(r.ms),
                  r.method,
                  r.source};
    for (const char* name : stages) {
      const StageTime* stage = StageOf(r, name);
      // A record without this stage still gets a field, since ParseRecordsCsv refuses a row whose
      // field count differs from the header's. Empty means not measured, which 0.00 would not say.
      row.push_back(stage != nullptr ? FormatMilliseconds(stage->ms) : "");
    }
    text += CsvRecord(row);
  }
  return text;
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8SequenceLength(text, i);
    char escape[8];
    // Quotes, backslashes and control characters are tested before the sequence length, because
    // they are valid UTF-8 yet may not stand bare in a JSON string.
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      // Six characters and the NUL, which the eight bytes of escape hold.
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
    } else if (length == 0) {
      // A byte that is not UTF-8 (a file name is bytes) becomes the lone surrogate Python's
      // "surrogateescape" decodes it to, so the JSON stays valid and os.fsencode gives it back.
      std::snprintf(escape, sizeof escape, "\\udc%02x", c);
      json += escape;
      ++i;
      continue;
    } else {
      // A whole UTF-8 sequence is copied at once and passed over by its length; stepping by one
      // would examine its later bytes on their own and escape them as invalid.
      json.append(text, i, length);
      i += length;
      continue;
    }
    ++i;
  }
  return json + "\"";
}

std::string FormatRecordsJson(const std::vector<PictureRecord>& records) {
  std::string text = "[";
  for (size_t i = 0; i < records.size(); ++i) {
    const PictureRecord& r = records[i];
    const bool gt = r.hasGroundTruth;
    // The separator goes before each record rather than after it, so the last one has no trailing
    // comma and an empty list gives "[\n]\n".
    text += i == 0 ? "\n" : ",\n";
    text += "{\"name\":" + JsonString(r.name) + ",\"width\":" + std::to_string(r.width) +
            ",\"height\":" + std::to_string(r.height) + ",\"x\":" + std::to_string(r.point.x) +
            ",\"y\":" + std::to_string(r.point.y) + ",\"score\":" + ShortestFloat(r.score) +
            ",\"found\":" + Bool(r.found) +
            ",\"gt_x\":" + (gt ? FormatPixels(r.groundTruthX) : "null") +
            ",\"gt_y\":" + (gt ? FormatPixels(r.groundTruthY) : "null") +
            ",\"distance\":" + (gt ? ShortestFloat(r.distance) : "null") +
            ",\"ms\":" + FormatMilliseconds(r.ms) + ",\"method\":" + JsonString(r.method) +
            ",\"source\":" + JsonString(r.source);
    for (const StageTime& stage : r.stages) {
      text += ",\"" + StageColumn(stage.name) + "\":" + FormatMilliseconds(stage.ms);
    }
    text += "}";
  }
  return text + "\n]\n";
}

bool ParseRecordsCsv(const std::string& text, std::vector<PictureRecord>* records,
                     std::string* error) {
  std::vector<CsvRow> rows;
  // Runs parallel to rows and holds each row's line in the text. A row's index would not do for
  // messages, as blank lines are skipped and a quoted field may contain line breaks.
  std::vector<int> lines;
  if (!ParseCsv(text, &rows, error, &lines)) return false;
  if (rows.empty()) {
    *error = "empty file, no header line";
    return false;
  }
  std::map<std::string, size_t> column;
  // When a name appears twice in the header, the later position overwrites the earlier, so the
  // last such column is the one read.
  for (size_t i = 0; i < rows[0].size(); ++i) column[rows[0][i]] = i;
  for (const std::string& name : kColumns) {
    if (column.count(name) == 0) {
      *error = "line " + std::to_string(lines[0]) + ": no column \"" + name + "\"";
      return false;
    }
  }
  // The stage columns of the stages this system knows, each once, in the header's order.
  std::vector<std::pair<const char*, std::string>> stageColumns;
  for (const char* stage : AllStageNames()) {
    if (column.count(StageColumn(stage)) > 0) stageColumns.emplace_back(stage, StageColumn(stage));
  }
  // Header order, not the order of AllStageNames, so that writing the parsed records again puts
  // the stage columns back where they were.
  std::sort(stageColumns.begin(), stageColumns.end(),
            [&](const auto& a, const auto& b) { return column[a.second] < column[b.second]; });
  // Happens only once the header has passed, so a bad header leaves the caller's records
  // untouched. A bad row further down leaves the rows before it in *records; callers must go by
  // the return value.
  records->clear();
  for (size_t index = 1; index < rows.size(); ++index) {
    const CsvRow& row = rows[index];
    const std::string where = "line " + std::to_string(lines[index]) + ": ";
    if (row.size() != rows[0].size()) {
      *error = where + std::to_string(row.size()) + " fields, the header has " +
               std::to_string(rows[0].size());
      return false;
    }
    // The map's operator[] would add a missing name with position 0 and so return the first field.
    // Call this only with names known to be in the header: those in kColumns or in stageColumns.
    auto field = [&](const char* name) -> const std::string& { return row[column[name]]; };
    PictureRecord r;
    r.name = NameFromCsvField(field("name"));
    // The first field that does not hold a value of its column, and what it should hold.
    const char* bad = nullptr;
    const char* expected = nullptr;
    // Remembers just the first failure, so the order of the calls below decides which field the
    // message names. The checks after a failure still run, but the row is refused at the end.
    auto check = [&](bool ok, const char* name, const char* what) {
      if (!ok && bad == nullptr) {
        bad = name;
        expected = what;
      }
    };
    const std::string& found = field("found");
    check(ParseInt(field("width"), 1, kIntMax, &r.width), "width", "a whole number of at least 1");
    check(ParseInt(field("height"), 1, kIntMax, &r.height), "height",
          "a whole number of at least 1");
    check(ParseInt(field("x"), kIntMin, kIntMax, &r.point.x), "x", "a whole number");
    check(ParseInt(field("y"), kIntMin, kIntMax, &r.point.y), "y", "a whole number");
    check(ParseFloat(field("score"), &r.score), "score", "a number");
    check(found == "true" || found == "false", "found", "true or false");
    // from_chars reads "nan" and "inf" as numbers, hence the test for a finite value.
    check(ParseDouble(field("ms"), &r.ms) && std::isfinite(r.ms) && r.ms >= 0, "ms",
          "a time of 0 ms or more");
    r.found = found == "true";
    // Must come before the stages are read, as StageRunsBeside depends on the method. Without the
    // column the record keeps its default, "edges".
    if (column.count(kMethodColumn) > 0) r.method = row[column[kMethodColumn]];
    if (column.count(kSourceColumn) > 0) r.source = row[column[kSourceColumn]];
    for (const auto& [stage, name] : stageColumns) {
      const std::string& ms = field(name.c_str());
      // An empty field is a stage this record did not have; it is left out instead of being stored
      // as 0 ms.
      if (ms.empty()) continue;
      StageTime time{stage, 0, StageRunsBeside(r.method, stage)};
      check(ParseDouble(ms, &time.ms) && std::isfinite(time.ms) && time.ms >= 0, name.c_str(),
            "a time of 0 ms or more");
      r.stages.push_back(time);
    }
    // One filled coordinate is enough to demand both: "7" with an empty gt_y fails on gt_y, and
    // only two empty fields mean no ground truth.
    if (!field("gt_x").empty() || !field("gt_y").empty()) {
      check(ParsePixels(field("gt_x"), &r.groundTruthX) && r.groundTruthX > 0, "gt_x", kPixels);
      check(ParsePixels(field("gt_y"), &r.groundTruthY) && r.groundTruthY > 0, "gt_y", kPixels);
      r.hasGroundTruth = true;
      // Computed from the points just read; the file's own distance field is required as a column
      // but its value is not looked at.
      r.distance = LabelDistance(r.groundTruthX, r.groundTruthY, r.point.x, r.point.y);
    }
    // Tested before the field failures are reported, so a row with both a bad name and a bad
    // number is refused for its name. PrintableName keeps line breaks and the like in a name from
    // breaking up the message: a newline shows as \x0a.
    if (!IsPictureFileName(r.name)) {
      *error = where + "the name \"" + PrintableName(r.name) +
               "\" is not the name of a file inside the pictures folder";
      return false;
    }
    if (bad != nullptr) {
      *error = where + bad + " \"" + PrintableName(field(bad)) + "\" is not " + expected +
               " (picture \"" + PrintableName(r.name) + "\")";
      return false;
    }
    records->push_back(r);
  }
  return true;
}

}  // namespace trellon
