/*
 * Renders real batch and compare pages from a few test scenes and checks the resulting HTML as
 * plain text. The helpers at the top link scenes into a temporary folder, run the batch over it,
 * and pull references, names and errors back out of a page. The batch fixture does this once per
 * test and keeps the records beside the page made from them, so expectations are worked out from
 * the records instead of being written down. The last tests need no page: they call the ordering
 * and the parallel maker with small inputs of their own.
 */
#include "evaluation/html_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "evaluation/batch_runner.h"
#include "evaluation/batch_summary.h"
#include "evaluation/html_page_parts.h"
#include "evaluation/normalised_error.h"
#include "testing/temp_folder.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A picture no longer where its record says: its name needs escaping, too.
constexpr char kGoneName[] = "gone <b>&\"'.bmp";
// The name must reach the page in this form; its raw `<b>` would become an element and its quotes
// could end an attribute.
constexpr char kGoneNameEscaped[] = "gone &lt;b&gt;&amp;&quot;&#39;.bmp";

// Links scene `index` of `set` into `folder` as NAME.bmp, with its ground truth when asked.
void LinkScene(const fs::path& folder, const std::string& set, size_t index,
               const std::string& name, bool withGroundTruth) {
  // The ground truth is taken to lie beside the scene's picture under the same stem with .txt.
  // create_symlink throws when the link exists, so a name can be linked once per folder.
  const fs::path picture = testing::ScenePicture(set, index);
  fs::create_symlink(picture, folder / (name + ".bmp"));
  if (withGroundTruth) {
    fs::create_symlink(fs::path(picture).replace_extension(".txt"), folder / (name + ".txt"));
  }
}

// Runs the real batch over `folder` with two jobs and returns its records without the empty
// entries. The size check at the end fails the test, with the batch's error output, when a picture
// gave no record.
std::vector<PictureRecord> RunFolder(const fs::path& folder, EstimationMethod method) {
  std::vector<std::string> names;
  EXPECT_TRUE(ListBatchPictures(folder.string(), Shard(), &names));
  BatchSettings settings;
  settings.folder = folder.string();
  settings.jobs = 2;
  settings.method = method;
  std::ostringstream out, err;
  Console console(out, err);
  std::vector<PictureRecord> records;
  for (const auto& record : RunBatchPictures(names, settings, console)) {
    if (record) records.push_back(*record);
  }
  EXPECT_EQ(records.size(), names.size()) << err.str();
  return records;
}

// Moves on one character after each hit, so overlapping matches count separately: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every src and href attribute's value, however quoted. (Scanned by hand: std::regex recurses
// once a character and overflows the stack on a thumbnail's data.)
std::vector<std::string> References(const std::string& page) {
  // Lower-casing keeps the length, so a position found in `lower` is valid in `page`, from which
  // the value is cut in its own case.
  std::string lower = page;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<std::string> values;
  for (const std::string attribute : {"src", "href"}) {
    for (size_t at = lower.find(attribute); at != std::string::npos;
         at = lower.find(attribute, at + 1)) {
      // The match is the tail of a longer word, as in data-src, and not an attribute of its own.
      if (at > 0 &&
          (std::isalnum(static_cast<unsigned char>(lower[at - 1])) || lower[at - 1] == '-')) {
        continue;
      }
      size_t i = at + attribute.size();
      while (i < page.size() && std::isspace(static_cast<unsigned char>(page[i]))) ++i;
      // Without '=' the word is ordinary text, not an attribute with a value.
      if (i >= page.size() || page[i] != '=') continue;
      ++i;
      while (i < page.size() && std::isspace(static_cast<unsigned char>(page[i]))) ++i;
      const bool quoted = i < page.size() && (page[i] == '"' || page[i] == '\'');
      const std::string ends = quoted ? std::string(1, page[i]) : std::string(" \t\n>");
      const size_t begin = quoted ? i + 1 : i;
      // When the closing character is missing, find_first_of gives npos and substr cuts at the end
      // of the page.
      values.push_back(page.substr(begin, page.find_first_of(ends, begin) - begin));
    }
  }
  return values;
}

// The count of references must equal the count of images, so a link, an external script or a
// stylesheet would show as one too many. The text searches cannot hit thumbnail data by chance:
// base64 holds no ':', '(' or '@'.
void ExpectSelfContained(const std::string& page) {
  const std::vector<std::string> references = References(page);
  EXPECT_EQ(references.size(), Count(page, "<img ")) << "every picture is a reference";
  for (const std::string& value : references) {
    EXPECT_EQ(value.rfind("data:", 0), 0u) << "refers outside the page: " << value.substr(0, 80);
  }
  EXPECT_EQ(page.find("url("), std::string::npos) << "a style that fetches";
  EXPECT_EQ(page.find("@import"), std::string::npos);
  EXPECT_EQ(page.find("://"), std::string::npos) << "an address";
}

// The picture names in the order the page shows them.
std::vector<std::string> NamesInOrder(const std::string& page) {
  // [^<]* relies on names being escaped: a raw '<' inside a name would stop the match, and the
  // name would be missing from the result.
  const std::regex name(R"(<span class="name">([^<]*)</span>)");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), name); it != std::sregex_iterator();
       ++it) {
    names.push_back((*it)[1].str());
  }
  return names;
}

// Items without ground truth carry no data-error, so this list can be shorter than the one from
// NamesInOrder.
std::vector<double> ErrorsInOrder(const std::string& page) {
  const std::regex error(R"re(data-error="([^"]*)")re");
  std::vector<double> errors;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), error);
       it != std::sregex_iterator(); ++it) {
    errors.push_back(std::stod((*it)[1].str()));
  }
  return errors;
}

// A small rendered set with what a real folder holds: scored pictures, one where no candidate
// scored, one without ground truth, and a record whose picture has gone since.
class HtmlBatchPageTest : public ::testing::Test {
 protected:
  // Leaves eight records: five demo scenes, the flat scene, the unlabelled one, and last the
  // record whose picture does not exist.
  void SetUp() override {
    for (size_t i = 0; i < 5; ++i) {
      LinkScene(pictures_.path(), testing::kDemoScenes, i, "demo_" + std::to_string(i), true);
    }
    LinkScene(pictures_.path(), testing::kNoCandidateScenes, 0, "flat", true);
    LinkScene(pictures_.path(), testing::kDemoScenes, 5, "unlabelled", false);
    records_ = RunFolder(pictures_.path(), EstimationMethod::kEdges);
    // Copied from a real record so that its size and estimate are plausible; with the ground truth
    // taken away it counts as found but unscored.
    PictureRecord gone = records_.front();
    gone.name = kGoneName;
    gone.hasGroundTruth = false;
    records_.push_back(gone);
    BatchPageSettings settings;
    settings.title = "Batch <one>";
    settings.pictureFolder = pictures_.path().string();
    page_ = FormatBatchPage(records_, settings);
  }

  // `name` must belong to one of the records, because the search result is dereferenced without a
  // check.
  const PictureRecord& Record(const std::string& name) const {
    return *std::find_if(records_.begin(), records_.end(),
                         [&name](const PictureRecord& r) { return r.name == name; });
  }

  TempFolder pictures_;
  std::vector<PictureRecord> records_;
  std::string page_;
};

TEST_F(HtmlBatchPageTest, RefersToNothingOutsideItself) {
  // Seven of the eight records have a picture to show; the gone one gets a grey box, hence the
  // minus one below.
  ExpectSelfContained(page_);
  // Thumbnails and both curves are inlined, one picture each.
  EXPECT_EQ(Count(page_, "src=\"data:image/jpeg;base64,"), records_.size() - 1);
  EXPECT_EQ(Count(page_, "src=\"data:image/png;base64,"), 2u);
  EXPECT_NE(page_.find("<title>Batch &lt;one&gt;</title>"), std::string::npos);
}

// Counting each name over the whole page, not just in the captions, also proves that it is not
// repeated in another attribute or table.
TEST_F(HtmlBatchPageTest, NamesEveryPictureOnceAndShowsTheReportsMean) {
  std::vector<std::string> expected;
  for (const PictureRecord& r : records_) {
    expected.push_back(r.name == kGoneName ? kGoneNameEscaped : r.name);
    EXPECT_EQ(Count(page_, expected.back()), 1u) << expected.back();
  }
  std::vector<std::string> shown = NamesInOrder(page_);
  // Both lists are sorted because the page's own order is the subject of the next test.
  std::sort(expected.begin(), expected.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, expected);
  // The class attribute is left unclosed in the pattern so that "item no-estimate" is counted too.
  EXPECT_EQ(Count(page_, "<figure class=\"item"), records_.size());

  // The expected text comes from the functions that print the mean, so a difference in rounding or
  // wording would fail here.
  const std::string mean = MeanLine(ScoredDistances(records_));
  EXPECT_NE(page_.find("<span class=\"mean\">" + mean + "</span> px"), std::string::npos) << mean;
  // Eight pictures include the gone one. Scored are the five demos and the flat scene, which has
  // ground truth though no estimate. Found are all but the flat scene, as the gone record inherits
  // its estimate from the first.
  EXPECT_NE(page_.find("<th>pictures</th><td>8</td>"), std::string::npos);
  EXPECT_NE(page_.find("<th>scored</th><td>6</td>"), std::string::npos);
  EXPECT_NE(page_.find("<th>found</th><td>7</td>"), std::string::npos);
  EXPECT_NE(page_.find("<th>method</th><td>edges</td>"), std::string::npos);
}

TEST_F(HtmlBatchPageTest, ShowsTheWorstFirstAndMarksWhatIsMissing) {
  ASSERT_FALSE(Record("flat.bmp").found) << "the flat scene should give no estimate";
  const std::vector<std::string> shown = NamesInOrder(page_);
  ASSERT_EQ(shown.size(), records_.size());
  EXPECT_EQ(shown[0], "flat.bmp") << "no estimate comes first";
  // Looks for the largest distance in pixels, which agrees with the page's normalised order as
  // long as the pictures share one size.
  const PictureRecord* worst = nullptr;
  for (const PictureRecord& r : records_) {
    if (r.found && r.hasGroundTruth && (worst == nullptr || r.distance > worst->distance)) {
      worst = &r;
    }
  }
  EXPECT_EQ(shown[1], worst->name) << "then the largest error";
  const std::vector<double> errors = ErrorsInOrder(page_);
  ASSERT_EQ(errors.size(), 6u);
  // The first error belongs to the flat scene, which leads for having no estimate whatever its
  // error is, so the descending check starts at the second.
  EXPECT_TRUE(std::is_sorted(errors.begin() + 1, errors.end(), std::greater<double>()));
  // Unscored pictures close the gallery, in the records' order.
  EXPECT_EQ(shown[6], "unlabelled.bmp");
  EXPECT_EQ(shown[7], kGoneNameEscaped);

  EXPECT_NE(page_.find("<figure class=\"item no-estimate\""), std::string::npos);
  EXPECT_EQ(Count(page_, "<span class=\"none\">no estimate</span>"), 1u);
  // The box takes its 4:3 shape from the record, as there is no picture to measure. The name holds
  // no path separator, so the reason is the missing file and not a refused name.
  EXPECT_NE(page_.find("<div class=\"missing\" style=\"width:240px;height:180px\"><span "
                       "class=\"name\">" +
                       std::string(kGoneNameEscaped) + "</span><span>picture: no such file"),
            std::string::npos);
}

// The compare page of two methods: one row per picture holding both thumbnails, worst of the
// better method first.
// Records can come from anywhere (a CSV, Python): a name that reaches outside the pictures folder
// is shown as a grey box, and the file it names is never read into the page.
TEST(HtmlBatchPageNamesTest, ANameOutsideThePicturesFolderIsNeverRead) {
  // outside.bmp exists and can be read, so nothing but the check of the name can keep it off the
  // page. inside.bmp is itself a link to a scene elsewhere and is still shown: the rule is about
  // the name, not about where a link leads.
  const TempFolder root;
  fs::create_directory(root.path() / "pictures");
  LinkScene(root.path(), testing::kDemoScenes, 0, "outside", true);
  LinkScene(root.path() / "pictures", testing::kDemoScenes, 1, "inside", true);
  PictureRecord record;
  record.width = 640;
  record.height = 480;
  std::vector<PictureRecord> records;
  // One step up, an absolute path (which would replace the folder when the two are joined), the
  // parent folder itself, and one proper name.
  for (const std::string& name :
       {std::string("../outside.bmp"), (root.path() / "outside.bmp").string(), std::string(".."),
        std::string("inside.bmp")}) {
    record.name = name;
    records.push_back(record);
  }
  BatchPageSettings settings;
  settings.pictureFolder = (root.path() / "pictures").string();
  const std::string page = FormatBatchPage(records, settings);
  EXPECT_EQ(Count(page, "src=\"data:image/jpeg;base64,"), 1u) << "only inside.bmp";
  EXPECT_EQ(Count(page, "<span>picture: not the name of a file inside the pictures folder</span>"),
            3u);
}

// Four pictures under two methods give four rows and eight thumbnails; at 120 pixels wide, a 4:3
// picture is 90 high.
TEST(HtmlComparePageTest, PutsEachMethodsThumbnailSideBySideWorstOfTheBestFirst) {
  TempFolder pictures;
  for (size_t i = 0; i < 4; ++i) {
    LinkScene(pictures.path(), testing::kDemoScenes, 6 + i, "p" + std::to_string(i), true);
  }
  CompareFolder folder;
  folder.folder = pictures.path().string();
  folder.runs.push_back({"edges", RunFolder(pictures.path(), EstimationMethod::kEdges)});
  folder.runs.push_back({"texture", RunFolder(pictures.path(), EstimationMethod::kTexture)});
  const std::string page = FormatComparePage({folder}, "Compare", 120);
  ExpectSelfContained(page);

  EXPECT_EQ(Count(page, "<tr class=\"item\""), 4u);
  EXPECT_EQ(Count(page, "<img src=\"data:image/jpeg;base64,"), 8u);
  EXPECT_EQ(Count(page, " width=\"120\" height=\"90\""), 8u);
  EXPECT_NE(page.find("<thead><tr><th>picture</th><th>edges</th><th>texture</th></tr></thead>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><th>edges</th><td class=\"num\">4</td>"), std::string::npos);

  const auto mean = [](const std::vector<PictureRecord>& records) {
    return SummariseNormalisedErrors(NormalisedErrors(records)).mean;
  };
  // The strict comparison gives a tie to the first run, so the page has to settle ties the same
  // way.
  const size_t best = mean(folder.runs[1].records) < mean(folder.runs[0].records) ? 1 : 0;
  // Rebuilds the expected row order from the better method's distances alone. This matches the
  // page while the pictures share one size and that method finds each of them, since a row without
  // an estimate would move to the top.
  std::vector<PictureRecord> byError = folder.runs[best].records;
  std::stable_sort(
      byError.begin(), byError.end(),
      [](const PictureRecord& a, const PictureRecord& b) { return a.distance > b.distance; });
  std::vector<std::string> expected;
  expected.reserve(byError.size());
  for (const PictureRecord& r : byError) expected.push_back(r.name);
  EXPECT_EQ(NamesInOrder(page), expected);
  EXPECT_NE(page.find("worst of the best method (" + folder.runs[best].method + ") first"),
            std::string::npos);
}

// Worst first: no estimate, then the largest normalised error (pictures of other sizes compare
// by it), then the unscored ones and the unread, the list order kept among equals.
TEST(HtmlPagePartsTest, ItemsMadeSideBySideComeInTheirOrderAndErrorsReachTheCaller) {
  // Each result depends on its index, so an item put in another's place would show.
  const std::vector<std::string> items =
      MakeInParallel(500, [](size_t i) { return std::to_string(i * i); });
  ASSERT_EQ(items.size(), 500u);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], std::to_string(i * i));
  EXPECT_TRUE(MakeInParallel(0, [](size_t) { return std::string("x"); }).empty());
  // An exception that left a helper thread would end the program; it has to be caught there and
  // thrown again in the caller.
  EXPECT_THROW(MakeInParallel(64,
                              [](size_t i) -> std::string {
                                if (i == 40) throw std::runtime_error("picture 40");
                                return "";
                              }),
               std::runtime_error);
}

TEST(HtmlPagePartsTest, WorstFirstOrdersByFailureThenNormalisedError) {
  // The height makes each picture 4:3, so the diagonal is 5/4 of the width: 320 gives 400 and
  // 20/400 = 0.05, while 1280 gives 1600 and 30/1600 = 0.019.
  const auto record = [](bool found, bool scored, float distance, int width) {
    PictureRecord r;
    r.found = found;
    r.hasGroundTruth = scored;
    r.distance = distance;
    r.width = width;
    r.height = width * 3 / 4;
    return r;
  };
  const PictureRecord small = record(true, true, 20, 320);   // 0.05 of the diagonal
  const PictureRecord large = record(true, true, 30, 1280);  // 0.019
  // A distance of 1 would be the smallest scored error here, yet the missing estimate must
  // outweigh it.
  const PictureRecord lost = record(false, true, 1, 640);
  const PictureRecord unscored = record(true, false, 0, 640);
  const PictureRecord lostUnscored = record(false, false, 0, 640);
  const std::vector<const PictureRecord*> records = {&unscored, &large, nullptr,
                                                     &small,    &lost,  &lostUnscored};
  // Both records without an estimate lead in list order (4, 5), then the scored ones by share of
  // the diagonal (3 before 1, although 1 is further off in pixels), then the unscored 0 and the
  // null entry 2.
  EXPECT_EQ(WorstFirst(records), (std::vector<size_t>{4, 5, 3, 1, 0, 2}));
}

}  // namespace
}  // namespace trellon
