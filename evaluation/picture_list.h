// The picture list of a folder: its entries whose names end in ".bmp" in any letter case, files by
// name and sub-folders as "[name]", sorted ignoring letter case. The dialog's image list and the
// batch command walk pictures in this order. The batch may take other names by patterns
// ("*.png,*.jpg"); the order rule is the same.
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

// File-name patterns, each matched against the whole name ignoring letter case: '*' stands for any
// run of characters, '?' for any one. An entry is listed when one of them matches.
using PicturePatterns = std::vector<std::string>;
// "*.bmp": the dialog's list.
PicturePatterns DefaultPicturePatterns();

// Reads "*.png,*.JPG": comma-separated patterns. False with *why for an empty list or pattern, or
// one that would reach outside the folder ('/').
bool ParsePicturePatterns(const std::string& text, PicturePatterns* patterns, std::string* why);
// "*.png,*.jpg", as --pictures takes them.
std::string JoinPicturePatterns(const PicturePatterns& patterns);

bool MatchesPattern(const std::string& name, const std::string& pattern);

// The same listing for other patterns; DefaultPicturePatterns() gives the list above.
std::vector<std::string> ListPictures(const std::string& folder, const PicturePatterns& patterns,
                                      bool* ok = nullptr);

// For a folder in which no entry matches `patterns`: "no *.bmp picture in FOLDER; it holds 10
// *.png:
// --pictures '*.png'", naming the picture files it holds by kind. Empty when an entry matches or
// the folder holds no picture file of a kind the decoders know.
// `option` is how the face asks for patterns ("--pictures ", "pictures=").
std::string NoPictureHint(const std::string& folder, const PicturePatterns& patterns,
                          const std::string& option = "--pictures ");

// True for a bracketed sub-folder entry such as "[old.bmp]".
bool IsFolderEntry(const std::string& entry);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_PICTURE_LIST_H_
