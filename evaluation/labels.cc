/*
 * Builds the map from picture name to true point that a batch is scored against. LoadBatchLabels
 * picks the source: without a labels file, ReadPictureGroundTruth reads the text file beside each
 * picture; with one, ReadLabelsFile loads a Table and LabelsOfTable checks it record by record.
 * The two differ in strictness: a picture whose text file gives no valid reading just goes without
 * a label, while one bad record refuses the whole labels file. The map may then hold the labels
 * that came before it, so it is of use only after true.
 */
#include "evaluation/labels.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <tuple>

#include "evaluation/ground_truth.h"
#include "evaluation/in_parallel.h"
#include "evaluation/label_table.h"

namespace trellon {

namespace {

// ChooseColumn tries these from left to right, so in a table with both "name" and "path" the first
// one wins.
const std::vector<std::string> kNameColumns = {"name", "file", "filename", "image", "path"};
// Ground truth first: a batch's own CSV holds the estimate as x, y and the truth as gt_x, gt_y.
const std::vector<std::string> kXColumns = {"gt_x", "vp_x", "x"};
const std::vector<std::string> kYColumns = {"gt_y", "vp_y", "y"};

// "images/a.jpg" and "images\\a.jpg" name "a.jpg".
std::string LastComponent(const std::string& name) {
  // Both separators count on every platform, since a labels file may come from another system. In
  // "imgs/a.png" the slash is at 4, so the name starts at 5.
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

bool ParseLabelColumns(const std::string& text, LabelColumns* columns, std::string* why) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop has no condition of its own because the piece after the last comma must be stored
  // too; the break follows that push. "img,px,py" has commas at 3 and 6 and gives "img", "px" and
  // "py".
  for (size_t comma = text.find(',');; comma = text.find(',', start)) {
    parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (const std::string& part : parts) {
    if (part.empty()) parts.clear();
  }
  if (parts.size() != 3) {
    *why = "--label-columns needs three column names NAME,X,Y";
    return false;
  }
  *columns = LabelColumns{parts[0], parts[1], parts[2]};
  return true;
}

std::string PictureGroundTruthName(const std::string& name) {
  // GroundTruthPath has the first say, and its result is final when it changes the name. Only a
  // name it leaves alone gets the general rule below.
  std::string dialogs = GroundTruthPath(name);
  if (dialogs != name) return dialogs;
  const size_t dot = name.rfind('.');
  // The last dot counts: "road.v2.JPG" is cut at 7 and gives "road.v2.txt". A name such as ".png"
  // has nothing before its dot and so no ground truth.
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "X.BMP" has none, as in the dialog; a ".txt" entry would be its own ground truth.
  if (extension == "bmp" || extension == "txt") return "";
  return name.substr(0, dot) + ".txt";
}

LabelMap ReadPictureGroundTruth(const std::string& folder, const std::vector<std::string>& names,
                                std::vector<std::string>* notes) {
  // Thousands of small files are read side by side, a batch's last wait before its first picture;
  // the labels and notes are then taken in list order.
  struct Read {
    std::string path;  // empty: the picture has no ground-truth name
    GroundTruthReading reading;
  };
  // Sized in advance so that each call writes only to its own slot, which needs no lock; the
  // vector must not grow while the threads run.
  std::vector<Read> reads(names.size());
  constexpr size_t kFilesPerThread = 64;
  ForEachInParallel(
      names.size(),
      [&](size_t i) {
        const std::string truthName = PictureGroundTruthName(names[i]);
        if (truthName.empty()) return;
        reads[i].path = (std::filesystem::path(folder) / truthName).string();
        reads[i].reading = ReadGroundTruthReading(reads[i].path);
      },
      kFilesPerThread);
  LabelMap labels;
  // Back on one thread, because neither the map nor the notes could take insertions from several
  // at once.
  for (size_t i = 0; i < names.size(); ++i) {
    if (reads[i].path.empty()) continue;
    const std::string note = LooseGroundTruthNote(reads[i].path, reads[i].reading);
    if (!note.empty()) notes->push_back(note);
    if (reads[i].reading.valid)
      labels[names[i]] = LabelPoint{reads[i].reading.exactX, reads[i].reading.exactY};
  }
  return labels;
}

bool LabelsOfTable(const Table& table, const LabelColumns& columns, const std::string& source,
                   const std::string& folder, const std::vector<std::string>* names,
                   LabelMap* labels, std::string* error) {
  const std::string prefix = source.empty() ? "" : source + ": ";
  std::string nameColumn, xColumn, yColumn, problem;
  // The chain stops at the first column that cannot be found, so problem describes that one.
  if (!ChooseColumn(table, columns.name, kNameColumns, "the picture name", &nameColumn, &problem) ||
      !ChooseColumn(table, columns.x, kXColumns, "x", &xColumn, &problem) ||
      !ChooseColumn(table, columns.y, kYColumns, "y", &yColumn, &problem)) {
    *error = prefix + "line 1: " + problem;
    return false;
  }
  std::set<std::string> listed;
  if (names != nullptr) listed.insert(names->begin(), names->end());
  // Keyed by the picture after its path is resolved, so "imgs/a.png" and "a.png" count as the same
  // picture.
  std::map<std::string, int> lineOf;  // picture -> the line that labelled it
  labels->clear();
  for (const TableRecord& record : table.records) {
    const std::string where = prefix + "line " + std::to_string(record.line) + ": ";
    auto field = [&](const std::string& column) -> const std::string* {
      const auto it = record.fields.find(column);
      return it == record.fields.end() ? nullptr : &it->second;
    };
    const std::string* name = field(nameColumn);
    const std::string* x = field(xColumn);
    const std::string* y = field(yColumn);
    if (name == nullptr) {
      *error = where + "no picture name in the column \"" + nameColumn + "\"";
      return false;
    }
    // Comes after the name check but before the lookup in the list: an unlabelled record needs a
    // name, yet it may name a picture the folder lacks or repeat one.
    if (x == nullptr && y == nullptr) continue;  // a picture left unlabelled
    LabelPoint point;
    // Treats both axes alike: each tuple holds the field's text, its column for messages, and the
    // coordinate that ParsePixels writes to. A null text here means that only one of the two was
    // given.
    for (const auto& [text, column, value] :
         {std::tuple{x, &xColumn, &point.x}, std::tuple{y, &yColumn, &point.y}}) {
      if (text == nullptr || !ParsePixels(*text, value)) {
        *error = where + *column + " of " + *name + " is " +
                 (text == nullptr ? "empty" : "\"" + *text + "\"") +
                 ", not a finite number of pixels";
        return false;
      }
      if (*value <= 0) {
        *error = where + *column + " of " + *name + " is " + *text +
                 ": a ground truth lies above 0 pixels, as in the ground-truth files";
        return false;
      }
    }
    std::string picture = *name;
    // The name as written is tried first, and its last component only when that is not listed, so
    // a list entry that itself contains a slash still matches.
    if (names != nullptr && listed.count(picture) == 0) picture = LastComponent(picture);
    if (names != nullptr && listed.count(picture) == 0) {
      *error = where + "no picture \"" + *name + "\" in " + folder;
      return false;
    }
    const auto [it, inserted] = lineOf.emplace(picture, record.line);
    if (!inserted) {
      *error = where + "a second label for " + picture + " (the first is on line " +
               std::to_string(it->second) + ")";
      return false;
    }
    (*labels)[picture] = point;
  }
  return true;
}

bool ReadLabelsFile(const std::string& path, const LabelColumns& columns, const std::string& folder,
                    const std::vector<std::string>& names, LabelMap* labels, std::string* error) {
  Table table;
  if (!ReadTableFile(path, &table, error)) return false;
  // The path goes in as the source, so messages from here start the same way as those of
  // ReadTableFile.
  return LabelsOfTable(table, columns, path, folder, &names, labels, error);
}

bool LoadBatchLabels(const std::string& folder, const std::vector<std::string>& allNames,
                     const std::vector<std::string>& names, const std::string& labelsFile,
                     const LabelColumns& columns, BatchLabels* labels, std::string* error) {
  *labels = BatchLabels();
  if (labelsFile.empty()) {
    labels->points = ReadPictureGroundTruth(folder, names, &labels->notes);
    return true;
  }
  return ReadLabelsFile(labelsFile, columns, folder, allNames, &labels->points, error);
}

}  // namespace trellon
