/*
 * Builds the HTML pieces that the batch page and the compare page share. A page opens with
 * PageStart, which embeds the style, and closes with PageEnd, whose script needs the markup before
 * it. In between, WorstFirst ranks the records, LoadPicture decodes a picture, and Thumbnail and
 * Caption turn it and its record into markup. ItemAttributes writes the order, rank and error by
 * which the script sorts and filters. MakeInParallel returns the finished items in index order, so
 * a page can simply join them. No state is kept between calls.
 */
#include "evaluation/html_page_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "evaluation/in_parallel.h"
#include "evaluation/normalised_error.h"
#include "evaluation/picture_name.h"
#include "evaluation/thumbnail.h"
#include "io/picture_decoding.h"

namespace trellon {

namespace {

// Plain CSS: the summary tables, a wrapping gallery of captioned thumbnails, the compare rows, a
// red outline on a picture without estimate and a grey box where a picture is missing.
constexpr char kStyle[] = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; background: #fafafa; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
.curves img { max-width: 48%; min-width: 320px; border: 1px solid #ccc; margin: 0.3em 0.3em 0 0; }
.controls { margin: 1em 0; padding: 0.5em; background: #eee; }
.controls input { width: 6em; }
[hidden] { display: none !important; }
div.gallery { display: flex; flex-wrap: wrap; gap: 0.6em; }
figure { margin: 0; padding: 0.3em; width: min-content; background: #fff; border: 1px solid #ddd; }
figure img, figure .missing { display: block; }
figcaption { font-size: 0.8em; line-height: 1.35; margin-top: 0.2em; }
.name { font-weight: bold; word-break: break-all; }
.no-estimate { outline: 3px solid #c00; }
.none { color: #fff; background: #c00; padding: 0 0.3em; font-weight: bold; }
.missing { background: #bbb; color: #333; display: flex; flex-direction: column;
  align-items: center; justify-content: center; text-align: center; font-size: 0.85em; }
table.pictures th { max-width: 12em; }
table.pictures td { background: #fff; }
table.pictures td div { font-size: 0.8em; line-height: 1.35; margin-top: 0.2em; }
ul.notes { background: #fff4d6; border: 1px solid #e0c060; padding: 0.5em 0.5em 0.5em 2em; }
)";

// Sorting by name (the list order) or error (worst first), and a filter on the normalised error;
// each works on every element of class "gallery" (the batch's figures, the compare's rows). An
// address ending in "#sort=name&above=0.1" opens the page with the controls set so.
constexpr char kScript[] = R"(
(function () {
  var controls = document.getElementById('controls');
  if (!controls) return;
  var sort = document.getElementById('sort');
  var above = document.getElementById('above');
  var shown = document.getElementById('shown');
  controls.hidden = false;
  var asked = /above=([0-9.]+)/.exec(location.hash);
  if (asked) above.value = asked[1];
  if (/sort=name/.test(location.hash)) sort.value = 'name';
  function key(item) {
    return Number(item.getAttribute(sort.value === 'name' ? 'data-order' : 'data-rank'));
  }
  function update() {
    var limit = parseFloat(above.value);
    if (!(limit > 0)) limit = 0;
    var visible = 0, total = 0;
    document.querySelectorAll('.gallery').forEach(function (gallery) {
      var items = Array.prototype.slice.call(gallery.children);
      items.sort(function (a, b) { return key(a) - key(b); });
      items.forEach(function (item) {
        var error = item.getAttribute('data-error');
        item.hidden = limit > 0 && !(error !== null && Number(error) > limit);
        gallery.appendChild(item);
        total += 1;
        if (!item.hidden) visible += 1;
      });
    });
    shown.textContent = visible + ' of ' + total + ' shown';
  }
  sort.addEventListener('change', update);
  above.addEventListener('input', update);
  update();
})();
)";

// Accepts null, which the compare page passes for a picture its best run did not read. Only the
// ground truth is asked for, not whether there is an estimate.
bool HasError(const PictureRecord* record) { return record != nullptr && record->hasGroundTruth; }

double ErrorOf(const PictureRecord& record) {
  return NormalisedError(record.distance, record.width, record.height);
}

// 0: no estimate, 1: scored, 2: not scored, 3: not read; lower is worse.
int Group(const PictureRecord* record) {
  // The null test must come first, as the next lines use the record. A missing estimate is tested
  // before the ground truth, so it ranks worst whether or not the picture has one.
  if (record == nullptr) return 3;
  if (!record->found) return 0;
  return record->hasGroundTruth ? 1 : 2;
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass over the input, so the "&" of an entity just written is not escaped again: "a<b & c"
  // becomes "a&lt;b &amp; c". Escaping the result a second time would show the entities as text.
  // Both quote characters are covered, so the result also fits inside an attribute. Bytes of
  // multi-byte UTF-8 characters match no case and pass unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string PageStart(const std::string& title) {
  // The charset is declared because the captions contain "·", which is not ASCII.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         HtmlEscape(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
         HtmlEscape(title) + "</h1>\n";
}

std::string GalleryControls() {
  // Starts hidden, and the script removes that, so no dead controls show where scripts are off.
  // The ids and the option value "name" are looked up by the script and must change together with
  // it; any other option value sorts by rank.
  return "<div class=\"controls\" id=\"controls\" hidden>\n"
         "<label>Sort by <select id=\"sort\"><option value=\"error\">error, worst first</option>"
         "<option value=\"name\">name</option></select></label>\n"
         "<label>Only errors above <input id=\"above\" type=\"number\" min=\"0\" step=\"0.01\" "
         "value=\"0\"> of the diagonal</label>\n<span id=\"shown\"></span>\n</div>\n";
}

std::string PageEnd() {
  // The script runs as soon as it is parsed and returns at once if it finds no controls, so it has
  // to stand after them and after the galleries.
  return std::string("<script>") + kScript + "</script>\n</body>\n</html>\n";
}

std::vector<size_t> WorstFirst(const std::vector<const PictureRecord*>& records) {
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Groups come first, then the larger error within the scored group. Null, 0.02, no estimate,
  // 0.30 have groups 3, 1, 0, 1 and give the order 2, 3, 1, 0.
  std::stable_sort(order.begin(), order.end(), [&records](size_t a, size_t b) {
    const int ga = Group(records[a]), gb = Group(records[b]);
    if (ga != gb) return ga < gb;
    if (ga == 1) return ErrorOf(*records[a]) > ErrorOf(*records[b]);
    // Reporting no difference lets the stable sort keep the list order inside the other groups.
    return false;
  });
  return order;
}

// The text begins with a space so that it can follow a tag's last attribute directly. The order is
// the item's index in the list, the rank its place among the worst first.
std::string ItemAttributes(size_t order, size_t rank, const PictureRecord* record) {
  std::string attributes =
      " data-order=\"" + std::to_string(order) + "\" data-rank=\"" + std::to_string(rank) + "\"";
  // Without an error the attribute is left out rather than set to 0. The script then reads null
  // and hides the item under any limit above 0.
  if (HasError(record)) {
    char error[32];
    std::snprintf(error, sizeof error, "%.6g", ErrorOf(*record));
    attributes += std::string(" data-error=\"") + error + "\"";
  }
  return attributes;
}

LoadedPicture LoadPicture(const std::string& folder, const std::string& name) {
  LoadedPicture loaded;
  // The name is checked before it is joined to the folder, so a name that is turned down is never
  // opened.
  if (!IsPictureFileName(name)) {
    loaded.problem = "not the name of a file inside the pictures folder";
    return loaded;
  }
  const std::string path = (std::filesystem::path(folder) / name).string();
  loaded.picture = DecodePictureFile(path, cv::IMREAD_COLOR);
  // The reason is asked for only after decoding failed, so a loaded picture always comes with an
  // empty problem.
  if (loaded.picture.empty()) loaded.problem = UnreadablePictureReason(path);
  return loaded;
}

std::vector<std::string> MakeInParallel(size_t count,
                                        const std::function<std::string(size_t)>& make) {
  // Sized in advance so that each call assigns its own element: nothing is reallocated and no lock
  // is needed, whatever order the calls finish in. The function passed in must bear being called
  // from several threads at once.
  std::vector<std::string> made(count);
  ForEachInParallel(count, [&](size_t i) { made[i] = make(i); });
  return made;
}

std::string Thumbnail(const PictureRecord& record, const LoadedPicture& loaded, int maxWidth,
                      int quality, bool nameInBox) {
  std::string problem = loaded.problem;
  std::string uri;
  // The size recorded for the picture gives the grey box its dimensions when no picture could be
  // loaded. A loaded picture replaces it with the size of the real thumbnail.
  cv::Size size = ThumbnailSize(record.width, record.height, maxWidth);
  if (!loaded.picture.empty()) {
    ThumbnailMarks marks;
    if (record.found) marks.estimate = record.point;
    if (record.hasGroundTruth) {
      // The marker needs whole pixels, and lround rounds halves away from zero: (320.5, 240.25) is
      // marked at (321, 240). The caption keeps the unrounded values.
      marks.groundTruth = VanishingPoint{static_cast<int>(std::lround(record.groundTruthX)),
                                         static_cast<int>(std::lround(record.groundTruthY))};
    }
    const cv::Mat thumbnail = MakeThumbnail(loaded.picture, maxWidth, marks);
    size = thumbnail.size();
    uri = JpegDataUri(thumbnail, quality);
    // An empty URI means that encoding failed. The size was set before this, so the box then takes
    // the thumbnail's place exactly.
    if (uri.empty()) problem = "the thumbnail could not be encoded";
  }
  const std::string width = std::to_string(size.width), height = std::to_string(size.height);
  if (!uri.empty()) {
    return "<img src=\"" + uri + "\" width=\"" + width + "\" height=\"" + height + "\" alt=\"\">";
  }
  std::string box =
      "<div class=\"missing\" style=\"width:" + width + "px;height:" + height + "px\">";
  // The batch page asks for the name here and leaves it out of its caption; the compare page has
  // it in the row's first cell.
  if (nameInBox) box += "<span class=\"name\">" + HtmlEscape(record.name) + "</span>";
  return box + "<span>picture: " + HtmlEscape(problem) + "</span></div>";
}

// Returns markup, so callers insert it without HtmlEscape. It consists of numbers and fixed text
// only, with nothing to escape.
std::string Caption(const PictureRecord& record) {
  std::string caption = record.found ? "estimate " + std::to_string(record.point.x) + ", " +
                                           std::to_string(record.point.y)
                                     : "<span class=\"none\">no estimate</span>";
  if (record.hasGroundTruth) {
    caption += " · truth " + FormatPixels(record.groundTruthX) + ", " +
               FormatPixels(record.groundTruthY) + "<br><span class=\"distance\">" +
               Fixed(record.distance, 2) + " px · " + Fixed(ErrorOf(record), 4) +
               " of the diagonal</span>";
  } else {
    caption += "<br>no ground truth";
  }
  return caption;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  // snprintf cuts text that does not fit, so a huge value loses its last digits instead of
  // overrunning the buffer. Decimals are padded: 0.05 with 4 decimals is "0.0500".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Takes a share from 0 to 1 and rounds after scaling: 2/3 gives "66.7 %".
std::string Percent(double share) { return Fixed(100 * share, 1) + " %"; }

}  // namespace trellon
