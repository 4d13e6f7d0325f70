// The pieces both HTML pages share: escaping, the page's head with its inline style and its few
// lines of script, the worst-first order, and one picture's thumbnail with its caption. A page
// built from them refers to nothing outside itself: pictures are data: URIs, no src or href
// points elsewhere, and nothing is fetched.
//
// The gallery's order is decided here, so the page reads the same with or without script: the
// items come worst first; the script only re-sorts (by name or error) and hides items at or below
// an error the reader types. Each gallery item carries its list position (data-order), its place
// in the worst-first order (data-rank) and, when scored, its normalised error (data-error).
#ifndef TRELLON_EVALUATION_HTML_PAGE_PARTS_H_
#define TRELLON_EVALUATION_HTML_PAGE_PARTS_H_

#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "evaluation/picture_record.h"

namespace trellon {

// `text` with &, <, >, " and ' as character references, for element content and quoted attributes.
std::string HtmlEscape(const std::string& text);

// "<!DOCTYPE html>" up to the opening of the body, with the style and the page's title.
std::string PageStart(const std::string& title);
// The controls (sort, "only errors above"), hidden until the script shows them.
std::string GalleryControls();
// The script, and the end of the body and the page.
std::string PageEnd();

// The positions of `records` (null entries: pictures a run could not read) in worst-first order:
// no estimate first, then the largest normalised error, then pictures without ground truth, then
// the unread ones; the list order among equals.
std::vector<size_t> WorstFirst(const std::vector<const PictureRecord*>& records);

// The gallery item's attributes: ` data-order="3" data-rank="0" data-error="0.0123"`.
std::string ItemAttributes(size_t order, size_t rank, const PictureRecord* record);

// A picture as read for its thumbnail: the picture, or why it could not be read.
struct LoadedPicture {
  cv::Mat picture;
  std::string problem;  // set when `picture` is empty: "no such file", ...
};
// The picture `name` inside `folder` (empty: the working folder). A name that is not a file name
// inside it (IsPictureFileName) is not read: a record's name never opens a file elsewhere.
LoadedPicture LoadPicture(const std::string& folder, const std::string& name);

// make(0) ... make(count - 1), made side by side on the machine's cores and returned in that
// order: a page's items each read a picture and encode its thumbnails, and a batch of thousands
// would otherwise end waiting on one core for them. The first exception of any is thrown here,
// once all are done.
std::vector<std::string> MakeInParallel(size_t count,
                                        const std::function<std::string(size_t)>& make);

// The thumbnail of `record`'s picture with its marks (a JPEG of `quality`), or a grey box of the
// thumbnail's size saying why there is no picture (with the picture's name in it when `nameInBox`).
std::string Thumbnail(const PictureRecord& record, const LoadedPicture& loaded, int maxWidth,
                      int quality, bool nameInBox);

// The lines under a thumbnail: the estimate (or "no estimate", marked), the ground truth and the
// distance in pixels and as a share of the diagonal.
std::string Caption(const PictureRecord& record);

// "%.2f", "%.4f", "%.1f %%".
std::string Fixed(double value, int decimals);
std::string Percent(double share);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_HTML_PAGE_PARTS_H_
