// The HTML pages of a batch and of a comparison of methods: one self-contained file each, to look
// at where a method fails. Nothing outside the file is referred to or fetched: thumbnails are
// data: JPEGs (at most `thumbnailWidth` pixels wide, the estimate drawn as a green disc and the
// ground truth as a white cross), the curves data: PNGs, the style and the few lines of script
// inline. Without script the page shows every picture, worst first; with it the reader can sort
// by name or error and show only the errors above a share of the diagonal.
//
// The pictures are read again from `pictureFolder` / record name when the page is made; a picture
// no longer there (or no longer readable) shows as a grey box with its name and the reason.
#ifndef TRELLON_EVALUATION_HTML_REPORT_H_
#define TRELLON_EVALUATION_HTML_REPORT_H_

#include <string>
#include <vector>

#include "evaluation/picture_record.h"

namespace trellon {

inline constexpr int kDefaultThumbnailWidth = 240;
// The thumbnail widths a page accepts, in pixels.
inline constexpr int kMinThumbnailWidth = 16;
inline constexpr int kMaxThumbnailWidth = 2048;

struct BatchPageSettings {
  std::string title;
  // Empty: each record's own folder (where the batch read it), else the working directory.
  std::string pictureFolder;
  int thumbnailWidth = kDefaultThumbnailWidth;
  // Lines the reader should see above the summary: the ground truths read loosely.
  std::vector<std::string> notes;
};

// The batch page: its summary (pictures, scored, found, the mean as the report prints it, the
// median, the normalised mean and median, the shares within 0.05 and 0.10, the methods, the time
// per picture), both accuracy curves and the gallery of every record, worst first.
std::string FormatBatchPage(const std::vector<PictureRecord>& records,
                            const BatchPageSettings& settings);

// Where the page reads a record's picture: the settings' folder, else the record's own.
std::string PagePicturePath(const PictureRecord& record, const BatchPageSettings& settings);
// "none of the 86 records' pictures is in FOLDER" when not one of them is found there (the page
// would show only grey boxes); empty otherwise.
std::string MissingPicturesProblem(const std::vector<PictureRecord>& records,
                                   const BatchPageSettings& settings);

// One method's records over one folder.
struct CompareRun {
  std::string method;
  std::vector<PictureRecord> records;  // in list order; pictures that could not be read are absent
};
struct CompareFolder {
  std::string folder;            // where its pictures are read from
  std::vector<CompareRun> runs;  // in the order the columns appear
};

// The compare page: for each folder the compare table (one row per method) and one row per
// picture with each method's thumbnail side by side, ordered worst first by the best method (the
// lowest mean normalised error).
std::string FormatComparePage(const std::vector<CompareFolder>& folders, const std::string& title,
                              int thumbnailWidth);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_HTML_REPORT_H_
