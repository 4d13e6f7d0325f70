#include "evaluation/ground_truth.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

class GroundTruthFileTest : public ::testing::Test {
 protected:
  std::string Picture(const std::string& name, const std::string& truth) {
    std::ofstream(dir_ / (fs::path(name).stem().string() + ".txt"), std::ios::binary) << truth;
    return (dir_ / name).string();
  }
  testing::TempFolder folder_;
  const fs::path& dir_ = folder_.path();
};

TEST(GroundTruthPathTest, ReplacesEveryLowerCaseBmp) {
  EXPECT_EQ(GroundTruthPath("dir/Road.bmp"), "dir/Road.txt");
  EXPECT_EQ(GroundTruthPath("x.bmp.bmp"), "x.txt.txt");
  EXPECT_EQ(GroundTruthPath("X.BMP"), "X.BMP");
  // A compatibility quirk kept on purpose: the dialog's path replacement changes every ".bmp" of
  // the path, folder names included, so a picture in such a folder finds no ground truth beside it.
  EXPECT_EQ(GroundTruthPath("a.bmpfolder/b.bmp"), "a.txtfolder/b.txt");
}

TEST(GroundTruthLineTest, FifthLineRules) {
  struct Case {
    const char* line;
    int ok, x, y;
  } cases[] = {
      {"320 240", 1, 320, 240},
      {"   320   240   trailing words", 1, 320, 240},
      {"+12 -0x", 0, 0, 0},     // second number is 0: not above 0
      {"0 120", 0, 0, 0},       // zero x
      {"-5 120", 0, 0, 0},      // negative x
      {"320", 0, 0, 0},         // one number
      {"", 0, 0, 0},            // nothing
      {"abc 12", 0, 0, 0},      // no digits give 0
      {"12abc 7zz", 1, 12, 7},  // digits up to the first non-digit
      {"\t5 6", 1, 5, 6},       // leading white space inside a token is skipped by the conversion
      {"99999999999 5", 1, 2147483647, 5},  // saturates instead of wrapping
  };
  for (const Case& c : cases) {
    int x = -7, y = -7;
    EXPECT_EQ(ParseGroundTruthLine(c.line, &x, &y), c.ok) << '"' << c.line << '"';
    if (c.ok) {
      EXPECT_EQ(x, c.x) << c.line;
      EXPECT_EQ(y, c.y) << c.line;
    } else {
      EXPECT_EQ(x, -7) << "point must stay untouched for " << c.line;
      EXPECT_EQ(y, -7);
    }
  }
}

TEST_F(GroundTruthFileTest, ReadsOnlyTheFifthLineWithEitherLineEnd) {
  int x = 0, y = 0;
  EXPECT_EQ(ReadGroundTruth(Picture("a.bmp", "h\nh\nh\n100 200\n320 240\n"), &x, &y), 1);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  EXPECT_EQ(ReadGroundTruth(Picture("b.bmp", "h\r\nh\r\nh\r\nh\r\n11 22\r\n"), &x, &y), 1);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 22);
  // "22\r" as a last token would still convert, but a lone number followed by CR must not count.
  EXPECT_EQ(ReadGroundTruth(Picture("c.bmp", "h\r\nh\r\nh\r\nh\r\n11\r\n"), &x, &y), 0);
  EXPECT_EQ(ReadGroundTruth(Picture("d.bmp", "h\nh\nh\nh\n5 6"), &x, &y), 1);  // no final LF
}

TEST_F(GroundTruthFileTest, ListedNamesKeepTheirFolderAsItIs) {
  const fs::path folder = dir_ / "set.bmp.d";
  fs::create_directories(folder);
  std::ofstream(folder / "a.txt") << "\n\n\n\n7 8\n";
  int x = 0, y = 0;
  EXPECT_EQ(ReadGroundTruthIn(folder.string(), "a.bmp", &x, &y), 1);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(ReadGroundTruth((folder / "a.bmp").string(), &x, &y), 0);  // looks in set.txt.d
}

TEST_F(GroundTruthFileTest, MissingShortFolderOrPipeFilesScoreNothing) {
  int x = -1, y = -1;
  EXPECT_EQ(ReadGroundTruth((dir_ / "none.bmp").string(), &x, &y), 0);
  EXPECT_EQ(ReadGroundTruth(Picture("four.bmp", "1 2\n1 2\n1 2\n1 2\n"), &x, &y), 0);
  fs::create_directories(dir_ / "folder.txt");
  EXPECT_EQ(ReadGroundTruth((dir_ / "folder.bmp").string(), &x, &y), 0);
  ASSERT_EQ(mkfifo((dir_ / "pipe.txt").c_str(), 0644), 0);  // no writer: an open would wait
  EXPECT_EQ(ReadGroundTruth((dir_ / "pipe.bmp").string(), &x, &y), 0);
  EXPECT_EQ(
      ReadGroundTruth(Picture("bin.bmp", std::string("\0\xff\n\x01\n\n\n\0\0\0", 10)), &x, &y), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
}

TEST_F(GroundTruthFileTest, TheBatchKeepsFractionsAndNamesEveryLooseLine) {
  const struct {
    const char* name;
    std::string truth;
    bool valid;
    double x, y;       // the point the batch scores
    const char* note;  // after "ground truth PATH: "; empty for none
  } kCases[] = {
      {"plain", "h\nh\nh\nh\n320 240\r\n", true, 320, 240, ""},
      {"sub-pixel", "h\nh\nh\nh\n  320.5 240.25 \n", true, 320.5, 240.25, ""},
      {"exponent", "h\nh\nh\nh\n2.15e2 4.9e1\n", true, 2, 4,
       "line 5 \"2.15e2 4.9e1\" is not two plain numbers above 0: read as (2, 4)"},
      {"huge", "h\nh\nh\nh\n1e308 1e308\n", true, 1, 1, "read as (1, 1)"},
      {"tab", "h\nh\nh\nh\n320\t240\n", false, 0, 0,
       "line 5 \"320\\t240\" is not two plain numbers above 0: not scored"},
      {"words", "h\nh\nh\nh\n320 240 centre\n", true, 320, 240, "read as (320, 240)"},
      {"saturated", "h\nh\nh\nh\n99999999999 5\n", true, 2147483647, 5, "read as"},
      {"short", "1 2\n", false, 0, 0, "has no line 5: not scored"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / (std::string(c.name) + ".txt")).string();
    std::ofstream(path, std::ios::binary) << c.truth;
    const GroundTruthReading reading = ReadGroundTruthReading(path);
    EXPECT_EQ(reading.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(reading.exactX, c.x);
      EXPECT_EQ(reading.exactY, c.y);
      int x = 0, y = 0;  // the dialog's reading is whole pixels, as ever
      ASSERT_EQ(ReadGroundTruthFile(path, &x, &y), 1);
      EXPECT_EQ(x, static_cast<int>(c.x));
    }
    const std::string note = LooseGroundTruthNote(path, reading);
    if (std::string(c.note).empty()) {
      EXPECT_EQ(note, "");
    } else {
      EXPECT_EQ(note.rfind("ground truth " + path + ": ", 0), 0u) << note;
      EXPECT_NE(note.find(c.note), std::string::npos) << note;
    }
  }
  EXPECT_EQ(LooseGroundTruthNote((dir_ / "missing.txt").string(),
                                 ReadGroundTruthReading((dir_ / "missing.txt").string())),
            "");
}

TEST_F(GroundTruthFileTest, ALineWithoutEndStopsTheReadingAtItsBound) {
  const std::string path = (dir_ / "endless.txt").string();
  {
    std::ofstream file(path, std::ios::binary);
    const std::string block(1 << 20, '7');
    for (size_t written = 0; written <= kMaxGroundTruthLineBytes; written += block.size()) {
      file << block;
    }
  }
  const GroundTruthReading reading = ReadGroundTruthReading(path);
  EXPECT_FALSE(reading.valid);
  EXPECT_EQ(reading.tooLongLine, 1);
  EXPECT_NE(LooseGroundTruthNote(path, reading).find("line 1 is longer than"), std::string::npos);
}

}  // namespace
}  // namespace trellon
