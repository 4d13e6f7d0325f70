// Datasets as researchers bring them: PNG and JPEG folders with one labels file, and another
// method's predictions scored beside Trellon's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <regex>

#include "cli/test_support.h"
#include "evaluation/ground_truth.h"

namespace trellon::cli {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;
using testing::WriteFile;

// Names run from walk_1 to walk_6. The tests below spell the count out as 6 in their expected
// messages, and one masks names with a single digit, so raising this means changing those too.
constexpr int kPictures = 6;

// The CSV without its ms column (the only field that changes from run to run) and with the
// pictures' extension dropped, so that the BMP and PNG runs compare.
std::string Comparable(const std::string& csv) {
  // A number with two decimals is blanked when a lower-case word follows it as the next field, so
  // ",3.47,edges," becomes ",,edges,". The open [a-z]+ choice also takes names such as
  // "predictions".
  const std::regex ms(",[0-9]+\\.[0-9]{2},(edges|texture|fused|[a-z]+),");
  const std::regex extension("\\.(bmp|png|jpg)");
  return std::regex_replace(std::regex_replace(csv, ms, ",,$1,"), extension, "");
}

// The demo scenes as BMP with their .txt, and the same pixels as PNG (and as JPEG) with one CSV of
// labels.
class DatasetTest : public ::testing::Test {
 protected:
  // googletest runs this once, before the suite's first test, so all the tests share these folders
  // and must leave them unchanged. What a test writes goes to output_, which is new for each test
  // because the fixture object is.
  static void SetUpTestSuite() {
    bmp_ = new TempFolder;
    png_ = new TempFolder;
    jpg_ = new TempFolder;
    std::string labels = "image,vp_x,vp_y\n", jpegLabels = "file,x,y\n";
    for (int i = 1; i <= kPictures; ++i) {
      const std::string name = "walk_" + std::to_string(i);
      testing::LinkDemoScene(bmp_->path(), i, name);
      const cv::Mat picture = cv::imread(testing::DemoScene(i));
      // PNG is lossless, so these pictures decode to the BMP's own pixels, which the byte-for-byte
      // comparisons rely on. The JPEG copies are lossy and are therefore counted and scored, not
      // compared.
      cv::imwrite((png_->path() / (name + ".png")).string(), picture);
      cv::imwrite((jpg_->path() / (name + ".JPG")).string(), picture);
      int x = 0, y = 0;
      ReadGroundTruthFile(fs::path(testing::DemoScene(i)).replace_extension(".txt"), &x, &y);
      labels += name + ".png," + std::to_string(x) + "," + std::to_string(y) + "\n";
      // These labels differ from the PNG ones on purpose: another header, and an "images/"
      // directory that the pictures do not lie in.
      jpegLabels += "images/" + name + ".JPG," + std::to_string(x) + "," + std::to_string(y) + "\n";
    }
    WriteFile(png_->path() / "labels.csv", labels);
    WriteFile(jpg_->path() / "labels.json.csv", jpegLabels);
  }
  static void TearDownTestSuite() {
    delete bmp_;
    delete png_;
    delete jpg_;
  }
  static TempFolder* bmp_;
  static TempFolder* png_;
  static TempFolder* jpg_;
  TempFolder output_;
};
TempFolder* DatasetTest::bmp_ = nullptr;
TempFolder* DatasetTest::png_ = nullptr;
TempFolder* DatasetTest::jpg_ = nullptr;

// The BMP run scores against the .txt files and the PNG run against one CSV holding the same
// points, so a difference between the two comes from how pictures or labels are read.
TEST_F(DatasetTest, PngWithOneCsvGivesTheRecordsReportAndPageOfBmpWithTxt) {
  const fs::path& out = output_.path();
  const auto bmp = RunInProcess({"batch", "--output", out / "bmp", "--csv", out / "bmp.csv",
                                 "--html", out / "bmp.html", bmp_->path()});
  ASSERT_EQ(bmp.status, 0) << bmp.err;
  const auto png = RunInProcess({"batch", "--output", out / "png", "--csv", out / "png.csv",
                                 "--html", out / "png.html", "--pictures", "*.png", "--labels",
                                 png_->path() / "labels.csv", png_->path()});
  ASSERT_EQ(png.status, 0) << png.err;
  // Compared with nothing masked, so standard output must not hold a time or a picture's
  // extension.
  EXPECT_EQ(png.out, bmp.out);
  EXPECT_EQ(Comparable(ReadFile(out / "png.csv")), Comparable(ReadFile(out / "bmp.csv")));
  for (const char* file : {"VP_Distance.txt", "VP_Accuracy.png"}) {
    EXPECT_EQ(ReadFile(out / "png" / file), ReadFile(out / "bmp" / file)) << file;
  }
  // The pages differ in the names and times only: the thumbnails are the same pixels.
  const std::regex varying("walk_[0-9]\\.(bmp|png)|Trellon batch of [^<]*|[0-9.]+ ms");
  // Names, the batch title up to the next tag and figures such as "12.5 ms" are cut from both
  // pages, and the rest must match. Another field that varies by run has to be added to the
  // pattern.
  EXPECT_EQ(std::regex_replace(ReadFile(out / "png.html"), varying, ""),
            std::regex_replace(ReadFile(out / "bmp.html"), varying, ""));
}

// The files end in .JPG while the pattern is *.jpg, so finding all 6 needs letter case ignored.
// Scoring all 6 needs "images/walk_1.JPG" to match the picture walk_1.JPG.
TEST_F(DatasetTest, JpegPicturesAreAllFoundEstimatedAndScored) {
  const auto run = RunInProcess({"batch", "--output", output_.path(), "--pictures", "*.png,*.jpg",
                                 "--labels", jpg_->path() / "labels.json.csv", jpg_->path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("pictures: 6 processed, 6 scored, 0 unreadable"), std::string::npos)
      << run.err;
}

// Without --pictures the pattern is *.bmp, which matches nothing here. That is still status 0,
// with a hint that counts the 6 pictures and leaves out labels.csv.
TEST_F(DatasetTest, AFolderOfOtherPicturesSaysWhichPatternFindsThem) {
  const auto run = RunInProcess({"batch", "--output", output_.path(), png_->path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("trellon-cli batch: no *.bmp picture in " + png_->path().string() +
                         "; it holds 6 *.png: --pictures '*.png'"),
            std::string::npos)
      << run.err;
}

TEST_F(DatasetTest, ABadLabelsFileIsRefusedBeforeAnyEstimate) {
  const std::string labels = output_.path() / "bad.csv";
  WriteFile(labels, "name,x,y\nwalk_1.png,1,2\nwalk_1.png,3,4\n");
  const auto run = RunInProcess({"batch", "--output", output_.path() / "out", "--pictures", "*.png",
                                 "--labels", labels, png_->path()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(labels + ": line 3: a second label for walk_1.png"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("pictures:"), std::string::npos) << "nothing was estimated";
  // The missing folder shows that the labels are checked before the output folder is made.
  EXPECT_FALSE(fs::exists(output_.path() / "out"));
}

TEST_F(DatasetTest, ScoringABatchsOwnCsvGivesBackItsReportCurvesAndMean) {
  const fs::path& out = output_.path();
  const auto batch = RunInProcess({"batch", "--output", out / "batch", "--csv", out / "run.csv",
                                   "--plot-normalised", out / "batch-n.png", bmp_->path()});
  ASSERT_EQ(batch.status, 0) << batch.err;
  // The truth comes first from the picture folder, then from run.csv itself, which serves as
  // labels and predictions at once. For score, --pictures takes a folder, not patterns as it does
  // for batch.
  for (const auto& labels : {std::vector<std::string>{"--pictures", bmp_->path()},
                             std::vector<std::string>{"--labels", out / "run.csv"}}) {
    // Both rounds write to the same paths, so the second replaces the first's files. The checks
    // therefore sit inside the loop.
    std::vector<std::string> args = {
        "score",       "--output",          out / "score",      "--csv",
        out / "s.csv", "--plot-normalised", out / "score-n.png"};
    args.insert(args.end(), labels.begin(), labels.end());
    args.push_back(out / "run.csv");
    const auto score = RunInProcess(args);
    ASSERT_EQ(score.status, 0) << score.err;
    EXPECT_EQ(score.out, batch.out);
    for (const char* file : {"VP_Distance.txt", "VP_Accuracy.png"}) {
      EXPECT_EQ(ReadFile(out / "score" / file), ReadFile(out / "batch" / file)) << file;
    }
    EXPECT_EQ(ReadFile(out / "score-n.png"), ReadFile(out / "batch-n.png"));
    // The records are the batch's, named as the predictions' method.
    const std::regex method(",edges,edges\n");
    // A batch record ends in method and source, both "edges" here. Scored predictions carry the
    // method "predictions" and an empty source, so the batch's ending is rewritten to that before
    // comparing.
    EXPECT_EQ(Comparable(ReadFile(out / "s.csv")),
              std::regex_replace(Comparable(ReadFile(out / "run.csv")), method, ",predictions,\n"));
  }

  // One file is given under two names, so the table has five lines: two of heading, then edges,
  // mine and theirs.
  const auto compare = RunInProcess({"compare", "--methods", "edges", "--predictions",
                                     "mine=" + (out / "run.csv").string(), "--predictions",
                                     "theirs=" + (out / "run.csv").string(), bmp_->path()});
  ASSERT_EQ(compare.status, 0) << compare.err;
  const std::vector<std::string> rows = testing::Lines(compare.out);
  ASSERT_EQ(rows.size(), 5u) << compare.out;
  // The same records give the same figures, apart from the time column.
  const std::regex time("\\| [0-9.]+ \\|$");
  // The last column is the time, which differs between runs, so it is cut before the rows are
  // compared.
  const std::string edges = std::regex_replace(rows[2], time, "");
  EXPECT_EQ(std::regex_replace(rows[3], time, ""),
            std::regex_replace(edges, std::regex("edges"), "mine"));
  EXPECT_NE(rows[4].find("| theirs |"), std::string::npos);
}

TEST_F(DatasetTest, PredictionsNamingNoPictureAreRefused) {
  const std::string predictions = output_.path() / "p.csv";
  // The fixture's names stop at walk_6, so walk_9.bmp is a well-formed record with no picture
  // behind it.
  WriteFile(predictions, "name,x,y\nwalk_9.bmp,1,2\n");
  const auto compare = RunInProcess({"compare", "--predictions", "p=" + predictions, bmp_->path()});
  EXPECT_EQ(compare.status, 2);
  EXPECT_NE(compare.err.find("no picture \"walk_9.bmp\""), std::string::npos) << compare.err;
  // As labels, this file gives points but no picture sizes, and the normalised error divides by
  // the diagonal. Bad content exits with 2, while leaving the labels out altogether is a usage
  // error, 1.
  const auto score = RunInProcess({"score", "--labels", predictions, predictions});
  EXPECT_EQ(score.status, 2);
  EXPECT_NE(score.err.find("has no width and height"), std::string::npos) << score.err;
  EXPECT_EQ(RunInProcess({"score", predictions}).status, 1) << "no labels at all";
}

TEST(LooseGroundTruthTest, EachLooseFileIsNamedOnceCountedAndShownOnThePage) {
  TempFolder pictures, output;
  const struct {
    const char* name;
    const char* fifthLine;
  } kCases[] = {{"a", "320 240"}, {"b", "3.2e2 2.4e2"}, {"c", "320\t240"}, {"d", "320.5 240.5"}};
  for (const auto& c : kCases) {
    testing::LinkDemoScene(pictures.path(), 1, c.name, /*withGroundTruth=*/false);
    WriteFile(pictures.path() / (std::string(c.name) + ".txt"),
              std::string("\n\n\n\n") + c.fifthLine + "\n");
  }
  const auto run =
      RunInProcess({"batch", "--output", output.path(), "--csv", output.path() / "run.csv",
                    "--html", output.path() / "page.html", pictures.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string b = "ground truth " + (pictures.path() / "b.txt").string() +
                        ": line 5 \"3.2e2 2.4e2\" is not two plain numbers above 0: read as (3, 2)";
  // The message shows the tab as a backslash and a t, hence the doubled backslash here.
  const std::string c = "ground truth " + (pictures.path() / "c.txt").string() +
                        ": line 5 \"320\\t240\" is not two plain numbers above 0: not scored";
  for (const std::string& note : {b, c}) {
    EXPECT_NE(run.err.find("trellon-cli batch: " + note + "\n"), std::string::npos) << run.err;
    // The first and last hit at one position mean a single occurrence. The check above has already
    // ruled out that both are npos.
    EXPECT_EQ(run.err.find(note), run.err.rfind(note)) << "once";
  }
  // Scored are a, b and d; loose are b and c. So b counts in both figures, read as (3, 2), while c
  // is loose and unscored.
  EXPECT_NE(run.err.find("pictures: 4 processed, 3 scored, 0 unreadable, 2 ground truths read "
                         "loosely"),
            std::string::npos)
      << run.err;
  // The sub-pixel line scores its own point; the page names the loose ones.
  const std::string csv = ReadFile(output.path() / "run.csv");
  // The leading line end ties the match to the start of a record. The search for the record's end
  // then starts at d + 1, past that same character.
  const size_t d = csv.find("\nd.bmp,");
  ASSERT_NE(d, std::string::npos);
  EXPECT_NE(csv.substr(d, csv.find('\n', d + 1) - d).find(",true,320.5,240.5,"), std::string::npos)
      << csv;
  const std::string page = ReadFile(output.path() / "page.html");
  EXPECT_NE(page.find("<th>ground truths read loosely</th><td>2</td>"), std::string::npos);
  EXPECT_NE(page.find("3.2e2 2.4e2"), std::string::npos);
}

}  // namespace
}  // namespace trellon::cli
