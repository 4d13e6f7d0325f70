// The batch page of html_report.h.
#include <algorithm>
#include <filesystem>
#include <set>

#include "evaluation/accuracy_curve.h"
#include "evaluation/batch_summary.h"
#include "evaluation/html_page_parts.h"
#include "evaluation/html_report.h"
#include "evaluation/normalised_error.h"
#include "evaluation/run_figures.h"
#include "evaluation/thumbnail.h"

namespace trellon {

namespace {

// Both arguments go into the row as HTML exactly as given, which lets a caller pass markup such as
// the mean's span. Plain text taken from records has to go through HtmlEscape first, as the method
// names do.
std::string SummaryRow(const std::string& label, const std::string& value) {
  return "<tr><th>" + label + "</th><td>" + value + "</td></tr>\n";
}

// The methods the records name, in the order met ("fused", or "edges, texture" for a merged run).
std::string MethodsOf(const std::vector<PictureRecord>& records) {
  std::string methods;
  std::set<std::string> seen;
  for (const PictureRecord& r : records) {
    // The set answers "met before?" while the string keeps the order: "edges", "texture", "edges"
    // gives "edges, texture". A std::set alone would give alphabetical order.
    if (!seen.insert(r.method).second) continue;
    if (!methods.empty()) methods += ", ";
    methods += r.method;
  }
  // Stands for an empty record list and also for records whose method names are all empty.
  return methods.empty() ? "none" : methods;
}

std::string Summary(const std::vector<PictureRecord>& records, size_t looseGroundTruths) {
  const std::vector<float> distances = ScoredDistances(records);
  const RunFigures figures = FiguresOf(records);
  const NormalisedErrorSummary& normalised = figures.errors;
  const size_t found = static_cast<size_t>(std::count_if(
      records.begin(), records.end(), [](const PictureRecord& r) { return r.found; }));
  double meanMs = 0;
  for (const PictureRecord& r : records) meanMs += r.ms;
  // Every record counts here, with or without an estimate or a ground truth. With no records the
  // division would be 0/0, so the mean stays 0 and its row is left out further down.
  if (!records.empty()) meanMs /= static_cast<double>(records.size());

  std::string rows = SummaryRow("pictures", std::to_string(records.size())) +
                     SummaryRow("scored", std::to_string(distances.size())) +
                     SummaryRow("found", std::to_string(found));
  if (looseGroundTruths > 0) {
    rows += SummaryRow("ground truths read loosely", std::to_string(looseGroundTruths));
  }
  const std::string mean = "<span class=\"mean\">" + HtmlEscape(MeanLine(distances)) + "</span>";
  // Without any scored picture there is no median or share to print, so only the text of MeanLine
  // appears, without a unit.
  if (distances.empty()) {
    rows += SummaryRow("mean distance", mean);
  } else {
    const std::vector<double> sorted(distances.begin(), distances.end());
    // The pixel figures are computed from the distances here, the shares of the diagonal come
    // ready from FiguresOf. The two medians may therefore belong to different pictures when the
    // picture sizes differ.
    rows += SummaryRow("mean distance",
                       mean + " px · " + Fixed(normalised.mean, 4) + " of the diagonal") +
            SummaryRow("median distance", Fixed(Median(sorted), 2) + " px · " +
                                              Fixed(normalised.median, 4) + " of the diagonal") +
            SummaryRow("within 0.05 of the diagonal", Percent(normalised.withinFive)) +
            SummaryRow("within 0.10 of the diagonal", Percent(normalised.withinTen));
  }
  rows += SummaryRow("method", HtmlEscape(MethodsOf(records)));
  if (!records.empty()) {
    rows += SummaryRow("time per picture", Fixed(figures.medianMs, 2) + " ms median, " +
                                               Fixed(meanMs, 2) + " ms mean (the estimate alone)");
  }
  return "<table class=\"summary\">\n" + rows + "</table>\n";
}

// The ground truths read loosely, named where the reader starts.
std::string Notes(const std::vector<std::string>& notes) {
  // An empty list would still draw the coloured, bordered box that the style gives to ul.notes.
  if (notes.empty()) return "";
  std::string list = "<ul class=\"notes\">\n";
  for (const std::string& note : notes) list += "<li>" + HtmlEscape(note) + "</li>\n";
  return list + "</ul>\n";
}

std::string Curves(const std::vector<PictureRecord>& records) {
  const std::string pixels = PngDataUri(DrawAccuracyCurve(ScoredDistances(records)));
  const std::string normalised = PngDataUri(DrawNormalisedAccuracyCurve(NormalisedErrors(records)));
  // Starts with the quote that closes the src attribute, so it must directly follow the data URI
  // in both img tags.
  const std::string size = "\" width=\"" + std::to_string(kAccuracyPlotWidth) + "\" height=\"" +
                           std::to_string(kAccuracyPlotHeight) + "\"";
  return "<div class=\"curves\">\n<img src=\"" + pixels + size +
         " alt=\"share of the scored pictures within d pixels of the ground truth\">\n"
         "<img src=\"" +
         normalised + size +
         " alt=\"share of the scored pictures within a share of the diagonal\">\n</div>\n";
}

// A folder in the settings overrides the one in every record. The result refers to a string inside
// one of the two arguments, so it must not outlive them.
const std::string& PictureFolderOf(const PictureRecord& record, const BatchPageSettings& settings) {
  return settings.pictureFolder.empty() ? record.folder : settings.pictureFolder;
}

}  // namespace

std::string PagePicturePath(const PictureRecord& record, const BatchPageSettings& settings) {
  // The path operator gives the bare name when the folder is empty, which then means the working
  // directory. An absolute name would replace the folder altogether.
  return (std::filesystem::path(PictureFolderOf(record, settings)) / record.name).string();
}

std::string MissingPicturesProblem(const std::vector<PictureRecord>& records,
                                   const BatchPageSettings& settings) {
  if (records.empty()) return "";
  // With an error code the existence test does not throw: a path that cannot be examined counts as
  // absent.
  std::error_code error;
  for (const PictureRecord& r : records) {
    // One picture found is enough for no problem, so a partly filled folder is not reported here;
    // its gaps show up as grey boxes.
    if (std::filesystem::exists(PagePicturePath(r, settings), error)) return "";
  }
  // Only the first record's folder is named when the settings give none, even if the records come
  // from several folders. The early return for an empty list is what makes records[0] valid.
  const std::string folder = !settings.pictureFolder.empty() ? settings.pictureFolder
                             : !records[0].folder.empty()    ? records[0].folder
                                                             : "the working folder";
  return "none of the " + std::to_string(records.size()) + " records' pictures is in " + folder +
         ": the page shows grey boxes in their place";
}

std::string FormatBatchPage(const std::vector<PictureRecord>& records,
                            const BatchPageSettings& settings) {
  // The loose count in the summary is the number of notes, so it agrees with the list printed
  // above it.
  std::string page = PageStart(settings.title) + Notes(settings.notes) +
                     Summary(records, settings.notes.size()) + Curves(records) +
                     "<h2>Pictures, worst first</h2>\n" + GalleryControls() +
                     "<div class=\"gallery\" id=\"gallery\">\n";
  std::vector<const PictureRecord*> pointers;
  pointers.reserve(records.size());
  for (const PictureRecord& r : records) pointers.push_back(&r);
  // Maps rank to record index: two scored pictures with errors 0.02 and 0.30 give {1, 0}, so rank
  // 0 shows record 1.
  const std::vector<size_t> order = WorstFirst(pointers);
  // The calls run in parallel, so each one only reads the shared data and returns its own string.
  // Appending to the page in here would be a data race.
  const std::vector<std::string> items = MakeInParallel(order.size(), [&](size_t rank) {
    const PictureRecord& record = records[order[rank]];
    const LoadedPicture loaded = LoadPicture(PictureFolderOf(record, settings), record.name);
    // Puts the name in one place: inside the grey box when the picture could not be loaded,
    // otherwise in the caption. A picture that loads but fails to encode still has its name in the
    // caption.
    const bool missing = loaded.picture.empty();
    return std::string("<figure class=\"item") + (record.found ? "" : " no-estimate") + "\"" +
           ItemAttributes(order[rank], rank, &record) + ">" +
           Thumbnail(record, loaded, settings.thumbnailWidth, kThumbnailQuality,
                     /*nameInBox=*/missing) +
           "<figcaption>" +
           (missing ? "" : "<span class=\"name\">" + HtmlEscape(record.name) + "</span><br>") +
           Caption(record) + "</figcaption></figure>\n";
  });
  // Items are joined in rank order, so the page reads worst first even where its script does not
  // run.
  for (const std::string& item : items) page += item;
  return page + "</div>\n" + PageEnd();
}

}  // namespace trellon
