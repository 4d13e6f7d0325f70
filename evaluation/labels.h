// Ground-truth labels of a folder's pictures, from either source a batch scores against: the
// ground-truth text file beside each picture, or one labels file for the whole folder (CSV or
// JSON, see label_table.h), the points in pixels with fractions. Both are read before any picture
// is estimated, so that a bad labels file is refused before the work starts.
#ifndef TRELLON_EVALUATION_LABELS_H_
#define TRELLON_EVALUATION_LABELS_H_

#include <map>
#include <string>
#include <vector>

namespace trellon {

struct LabelPoint {
  double x = 0;
  double y = 0;
};
// By picture name (the picture list's entry).
using LabelMap = std::map<std::string, LabelPoint>;

// The labels file's columns; an empty one is found among the names that datasets use.
struct LabelColumns {
  std::string name, x, y;
};
// "file,vp_x,vp_y" (--label-columns); false with *why unless three non-empty names.
bool ParseLabelColumns(const std::string& text, LabelColumns* columns, std::string* why);

// The ground-truth file name of a listed picture: "a.txt" for "a.bmp" as the dialog reads it
// ("x.bmp.bmp" gives "x.txt.txt", "X.BMP" none), and for a picture of another kind its name with
// the extension replaced ("a.png" gives "a.txt"). Empty when it has none.
std::string PictureGroundTruthName(const std::string& name);

// The ground truth beside each of `names` in `folder`: the points the files hold (sub-pixel when
// written so) and, in *notes, one line for each file whose fifth line is not two plain numbers.
LabelMap ReadPictureGroundTruth(const std::string& folder, const std::vector<std::string>& names,
                                std::vector<std::string>* notes);

// The labels of a labels file for the pictures `names` of `folder` (all of them, not one
// shard's). A label may name its picture by the list entry or by a path ending in it
// ("images/a.jpg"). False with *error naming the file and the line for a file that cannot be read
// or parsed, a missing column, a value that is not a finite number above 0, a label for a picture
// that is not in the folder, and a second label for the same picture. A record whose x and y are
// both empty (or null) labels nothing.
bool ReadLabelsFile(const std::string& path, const LabelColumns& columns, const std::string& folder,
                    const std::vector<std::string>& names, LabelMap* labels, std::string* error);

// What a batch scores against, read before it starts.
struct BatchLabels {
  LabelMap points;
  std::vector<std::string> notes;  // ground-truth files read loosely, one line each
};
// From `labelsFile` for the pictures `allNames` of `folder` (every listed picture, so that any
// shard accepts the same file), or, with `labelsFile` empty, from the ground-truth files beside
// `names` (the shard's own). False with *error when the labels file is refused.
bool LoadBatchLabels(const std::string& folder, const std::vector<std::string>& allNames,
                     const std::vector<std::string>& names, const std::string& labelsFile,
                     const LabelColumns& columns, BatchLabels* labels, std::string* error);

struct Table;
// The same for a table already read, its messages prefixed with `source`. With `names` null every
// labelled name is taken as it is written.
bool LabelsOfTable(const Table& table, const LabelColumns& columns, const std::string& source,
                   const std::string& folder, const std::vector<std::string>* names,
                   LabelMap* labels, std::string* error);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_LABELS_H_
