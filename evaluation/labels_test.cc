/*
 * Exercises label reading end to end, on small files written to a temporary folder and read back
 * through the public functions. The labels-file tests run tables of cases: several layouts that
 * must give the same points, and bad files that must each be refused with path, line and reason. A
 * larger run covers the parallel reading of ground-truth files, and the last test covers the
 * naming rule alone. No picture file is ever created, as only the names matter here.
 */
#include "evaluation/labels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

// googletest builds a new fixture object for each test, so files written through folder_ are not
// shared between tests. pictures_ stands for the folder's picture list.
class LabelsFileTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& text) {
    const fs::path path = folder_.path() / name;
    // Binary mode keeps \n and \r\n as the case spells them. The temporary stream closes at the
    // end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  testing::TempFolder folder_;
  const std::vector<std::string> pictures_ = {"a.png", "b.png"};
};

TEST_F(LabelsFileTest, ReadsCsvAndJsonLayoutsWithSubPixelPoints) {
  // Every case describes the same two points. spreadsheet.csv adds a byte-order mark, CRLF line
  // ends, padded and capitalised column names and a folder before the picture's name; batch.csv
  // has x and y of 1 that must lose to gt_x and gt_y.
  const struct {
    const char* file;
    const char* text;
  } kCases[] = {
      {"plain.csv", "name,x,y\na.png,10.5,20.25\nb.png,3,4\n"},
      {"spreadsheet.csv",
       "\xEF\xBB\xBF"
       "Image, VP_X, VP_Y\r\nimgs/a.png, 10.5, 20.25\r\nb.png,3,4\r\n"},
      {"batch.csv", "name,x,y,gt_x,gt_y\na.png,1,1,10.5,20.25\nb.png,1,1,3,4\nc.png,1,1,,\n"},
      {"records.json",
       "[{\"file\": \"a.png\", \"x\": 10.5, \"y\": 20.25},\n {\"file\": \"b.png\", "
       "\"x\": 3, \"y\": 4}]"},
      {"mapping.json", "{\"a.png\": [10.5, 20.25], \"b.png\": {\"x\": 3, \"y\": 4}}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    LabelMap labels;
    std::string error;
    // batch.csv names a picture the folder lacks only in a row without a label.
    ASSERT_TRUE(ReadLabelsFile(File(c.file, c.text), {}, "set", pictures_, &labels, &error))
        << error;
    ASSERT_EQ(labels.size(), 2u);
    // 10.5 and 20.25 have exact binary forms, so comparing for equality is sound.
    EXPECT_EQ(labels["a.png"].x, 10.5);
    EXPECT_EQ(labels["a.png"].y, 20.25);
    EXPECT_EQ(labels["b.png"].x, 3);
  }
}

TEST_F(LabelsFileTest, RefusesEveryBadFileNamingItsLine) {
  const struct {
    const char* file;
    const char* text;
    const char* error;  // after "FILE: "
  } kCases[] = {
      {"empty.csv", "", "an empty file"},
      {"no-header.csv", "a.png,10,20\n", "line 1: no column for the picture name"},
      {"unknown-column.csv", "name,x,height\na.png,1,2\n", "line 1: no column for y"},
      {"duplicate.csv", "name,x,y\na.png,1,2\nb.png,3,4\na.png,5,6\n",
       "line 4: a second label for a.png (the first is on line 2)"},
      {"nan.csv", "name,x,y\na.png,NaN,2\n", "line 2: x of a.png is \"NaN\""},
      {"text.csv", "name,x,y\n\na.png,1,2\nb.png,ten,2\n", "line 4: x of b.png is \"ten\""},
      {"one-empty.csv", "name,x,y\na.png,1,\n", "line 2: y of a.png is empty"},
      {"not-in-folder.csv", "name,x,y\na.png,1,2\nz.png,1,2\n",
       "line 3: no picture \"z.png\" in set"},
      {"zero.csv", "name,x,y\na.png,0,2\n", "line 2: x of a.png is 0"},
      {"short-row.csv", "name,x,y\na.png,1\n", "line 2: 2 fields, the header has 3"},
      {"nan.json", "[{\"name\": \"a.png\",\n \"x\": NaN, \"y\": 2}]", "line 2: no JSON value here"},
      {"text.json", "{\"a.png\": [1, 2],\n \"b.png\": [\"ten\", 2]}",
       "line 2: x of b.png is \"ten\""},
      {"duplicate.json", "{\"a.png\": [1, 2],\n \"a.png\": [1, 2]}", "line 2: a second label"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    LabelMap labels;
    std::string error;
    const std::string path = File(c.file, c.text);
    EXPECT_FALSE(ReadLabelsFile(path, {}, "set", pictures_, &labels, &error));
    EXPECT_EQ(error.rfind(path + ": " + c.error, 0), 0u) << error;
  }
  LabelMap labels;
  std::string error;
  // Stands outside the table because File would create the very file that has to be missing.
  EXPECT_FALSE(ReadLabelsFile((folder_.path() / "none.csv").string(), {}, "set", pictures_, &labels,
                              &error));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST_F(LabelsFileTest, ChosenColumnsWinOverRecognisedOnes) {
  LabelMap labels;
  std::string error;
  LabelColumns columns;
  // "img" is not a recognised name column, so this file can be read only through the choice. The x
  // and y columns hold 1, and the expected 7 can come only from px.
  ASSERT_TRUE(ParseLabelColumns("img,px,py", &columns, &error));
  ASSERT_TRUE(ReadLabelsFile(File("own.csv", "img,x,y,px,py\na.png,1,1,7,8\n"), columns, "set",
                             pictures_, &labels, &error))
      << error;
  EXPECT_EQ(labels["a.png"].x, 7);
  EXPECT_FALSE(ParseLabelColumns("img,px", &columns, &error));
}

// A batch's thousands of ground-truth files are read side by side; what comes back is as one
// reading them in list order gives: every point, none for a picture without a file or a ground
// truth name, and the notes on loose files in list order.
TEST_F(LabelsFileTest, ManyGroundTruthFilesGiveEveryPointAndTheNotesInListOrder) {
  std::vector<std::string> names, loose;
  // Two patterns are laid over 500 pictures: i % 50 == 7 leaves out 10 files (7, 57, ... 457), and
  // i % 25 == 3 makes 20 loose ones (3, 28, ... 478). They never meet, since the first leaves 7
  // when divided by 25.
  for (int i = 0; i < 500; ++i) {
    const std::string stem = "p" + std::to_string(i);
    names.push_back(stem + ".bmp");
    if (i % 50 == 7) continue;  // no ground-truth file
    const bool plain = i % 25 != 3;
    File(stem + ".txt", "1\n2\n3\n4\n" + std::to_string(i + 1) + (plain ? " 9.5\n" : " 9 x\n"));
    if (!plain) loose.push_back(stem);
  }
  names.push_back("UPPER.BMP");  // no ground-truth name
  std::vector<std::string> notes;
  const LabelMap labels = ReadPictureGroundTruth(folder_.path().string(), names, &notes);
  // The 500 pictures less the 10 without a file; UPPER.BMP adds none.
  ASSERT_EQ(labels.size(), 490u);
  for (int i = 0; i < 500; ++i) {
    const auto label = labels.find("p" + std::to_string(i) + ".bmp");
    ASSERT_EQ(label != labels.end(), i % 50 != 7) << i;
    if (label == labels.end()) continue;
    EXPECT_EQ(label->second.x, i + 1);
    EXPECT_EQ(label->second.y, i % 25 != 3 ? 9.5 : 9);
  }
  ASSERT_EQ(notes.size(), loose.size());
  for (size_t n = 0; n < notes.size(); ++n) {
    // Comparing note n with loose stem n checks the order as well as the content, whichever thread
    // finished first.
    EXPECT_NE(notes[n].find(loose[n] + ".txt: line 5"), std::string::npos) << notes[n];
  }
}

// Covers both ways to a name, the dialog's rule for ".bmp" and the replaced extension for other
// kinds, and the names that must give none.
TEST(PictureGroundTruthTest, NamesForEveryKindOfPicture) {
  EXPECT_EQ(PictureGroundTruthName("a.bmp"), "a.txt");
  EXPECT_EQ(PictureGroundTruthName("x.bmp.bmp"), "x.txt.txt");
  EXPECT_EQ(PictureGroundTruthName("X.BMP"), "");  // as the dialog reads it
  EXPECT_EQ(PictureGroundTruthName("road.v2.JPG"), "road.v2.txt");
  EXPECT_EQ(PictureGroundTruthName("notes.txt"), "");
  EXPECT_EQ(PictureGroundTruthName("noextension"), "");
}

}  // namespace
}  // namespace trellon
