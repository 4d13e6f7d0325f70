// The picture list of a folder: its entries whose names end in ".bmp" in any letter case, files by
// name and sub-folders as "[name]", sorted ignoring letter case. The dialog's image list and the
// batch command walk pictures in this order.
#ifndef TRELLON_EVALUATION_PICTURE_LIST_H_
#define TRELLON_EVALUATION_PICTURE_LIST_H_

#include <string>
#include <vector>

namespace trellon {

// Case-insensitive order (ASCII letters); names that differ only in case keep byte order, so the
// order is total and the same on every run.
bool LessIgnoringCase(const std::string& a, const std::string& b);

// True for names matching "*.bmp" ignoring letter case.
bool MatchesPicturePattern(const std::string& name);

// Entries of `folder` (one level, not entered) matching "*.bmp". Sets *ok to false when the folder
// cannot be listed (the result is then empty).
std::vector<std::string> ListPictures(const std::string& folder, bool* ok = nullptr);

// True for a bracketed sub-folder entry such as "[old.bmp]".
bool IsFolderEntry(const std::string& entry);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_PICTURE_LIST_H_
