// The compare page of html_report.h.
#include <algorithm>
#include <map>

#include "evaluation/html_page_parts.h"
#include "evaluation/html_report.h"
#include "evaluation/picture_list.h"
#include "evaluation/run_figures.h"
#include "evaluation/thumbnail.h"

namespace trellon {

namespace {

// Expects figures[i] to belong to folder.runs[i]. The "pictures" column prints the count of the
// error summary, not the number of records in the run.
std::string MethodTable(const CompareFolder& folder, const std::vector<RunFigures>& figures) {
  std::string table =
      "<table class=\"methods\">\n<tr><th>method</th><th>pictures</th><th>mean</th>"
      "<th>median</th><th>&lt;= 0.05</th><th>&lt;= 0.10</th><th>median ms</th></tr>\n";
  for (size_t i = 0; i < folder.runs.size(); ++i) {
    const NormalisedErrorSummary& s = figures[i].errors;
    table += "<tr><th>" + HtmlEscape(folder.runs[i].method) + "</th><td class=\"num\">" +
             std::to_string(s.count) + "</td><td class=\"num\">" + Fixed(s.mean, 4) +
             "</td><td class=\"num\">" + Fixed(s.median, 4) + "</td><td class=\"num\">" +
             Percent(s.withinFive) + "</td><td class=\"num\">" + Percent(s.withinTen) +
             "</td><td class=\"num\">" + Fixed(figures[i].medianMs, 2) + "</td></tr>\n";
  }
  return table + "</table>\n";
}

// The run with the lowest mean normalised error; the first one among equals or when none scored.
size_t BestRun(const std::vector<RunFigures>& figures) {
  size_t best = 0;
  for (size_t i = 1; i < figures.size(); ++i) {
    const NormalisedErrorSummary& a = figures[i].errors;
    const NormalisedErrorSummary& b = figures[best].errors;
    // The counts are tested before the means, so the mean of a run without scored pictures is
    // never compared. Counts 0, 5, 5 with means 0.08 and 0.08 for the last two pick index 1: it
    // displaces the unscored run, and the strict "<" keeps it against its equal.
    if (a.count > 0 && (b.count == 0 || a.mean < b.mean)) best = i;
  }
  return best;
}

std::string FolderSection(const CompareFolder& folder, int thumbnailWidth) {
  std::vector<RunFigures> figures;
  for (const CompareRun& run : folder.runs) figures.push_back(FiguresOf(run.records));
  std::string section =
      "<h2>" + HtmlEscape(folder.folder) + "</h2>\n" + MethodTable(folder, figures);
  // A folder without runs ends as a heading and an empty table. Past this point folder.runs[best]
  // exists.
  if (folder.runs.empty()) return section;
  const size_t best = BestRun(figures);

  // Every picture any run read, in list order, with each run's record of it.
  std::vector<std::string> names;
  // Holds pointers into the records of the folder, which stay valid because the folder is not
  // changed while the section is built.
  std::vector<std::map<std::string, const PictureRecord*>> byName(folder.runs.size());
  for (size_t i = 0; i < folder.runs.size(); ++i) {
    for (const PictureRecord& r : folder.runs[i].records) {
      // A name repeated within one run keeps its first record. A picture read by two runs is still
      // pushed twice, once for each.
      if (byName[i].emplace(r.name, &r).second) names.push_back(r.name);
    }
  }
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  // std::unique drops only neighbouring equals, so it depends on the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Null means that the run has no record of the picture. It uses find because operator[] would
  // insert an entry, and the rows below call this in parallel.
  const auto recordOf = [&byName](size_t run, const std::string& name) -> const PictureRecord* {
    const auto found = byName[run].find(name);
    return found == byName[run].end() ? nullptr : found->second;
  };
  std::vector<const PictureRecord*> bestRecords;
  bestRecords.reserve(names.size());
  // Stays index for index with names, null entries included, so that the order computed from it
  // can index names too.
  for (const std::string& name : names) bestRecords.push_back(recordOf(best, name));
  const std::vector<size_t> order = WorstFirst(bestRecords);

  section += "<p>One row per picture, worst of the best method (" +
             HtmlEscape(folder.runs[best].method) +
             ") first.</p>\n<table class=\"pictures\">\n<thead><tr><th>picture</th>";
  for (const CompareRun& run : folder.runs) section += "<th>" + HtmlEscape(run.method) + "</th>";
  section += "</tr></thead>\n<tbody class=\"gallery\">\n";
  const std::vector<std::string> rows = MakeInParallel(order.size(), [&](size_t rank) {
    const std::string& name = names[order[rank]];
    // Decoded once for the row and shared by the cells of all runs.
    const LoadedPicture loaded = LoadPicture(folder.folder, name);
    // Rank and error come from the best run alone, so the page's sorting and filter follow that
    // method. A row without an error from it is hidden once a limit above 0 is set.
    std::string row = "<tr class=\"item\"" +
                      ItemAttributes(order[rank], rank, bestRecords[order[rank]]) +
                      "><th><span class=\"name\">" + HtmlEscape(name) + "</span></th>";
    for (size_t i = 0; i < folder.runs.size(); ++i) {
      const PictureRecord* record = recordOf(i, name);
      if (record == nullptr) {
        // The cell is still written, since leaving it out would shift the later runs under the
        // wrong headings.
        row += "<td>not read by this method</td>";
        continue;
      }
      // The red outline goes on the cell, not the row, because another method may have an estimate
      // for the same picture.
      row += std::string("<td") + (record->found ? "" : " class=\"no-estimate\"") + ">" +
             Thumbnail(*record, loaded, thumbnailWidth, kCompareThumbnailQuality,
                       /*nameInBox=*/false) +
             "<div>" + Caption(*record) + "</div></td>";
    }
    return row + "</tr>\n";
  });
  for (const std::string& row : rows) section += row;
  return section + "</tbody>\n</table>\n";
}

}  // namespace

std::string FormatComparePage(const std::vector<CompareFolder>& folders, const std::string& title,
                              int thumbnailWidth) {
  // One set of controls serves every folder: the script sorts each gallery's children separately,
  // so ranks can restart at 0 in each section.
  std::string page = PageStart(title) + GalleryControls();
  for (const CompareFolder& folder : folders) page += FolderSection(folder, thumbnailWidth);
  return page + PageEnd();
}

}  // namespace trellon
