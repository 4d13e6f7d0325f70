#include "evaluation/picture_record.h"

#include <gtest/gtest.h>

#include "evaluation/json_value.h"
#include "evaluation/point_distance.h"

namespace trellon {
namespace {

PictureRecord Scored(const std::string& name, int x, int y, int gx, int gy, float score) {
  PictureRecord r;
  r.name = name;
  r.width = 640;
  r.height = 480;
  r.point = {x, y};
  r.score = score;
  r.found = score > 0;
  r.source = r.found ? "edges" : "";
  r.hasGroundTruth = true;
  r.groundTruthX = gx;
  r.groundTruthY = gy;
  r.distance = PointDistance(gx, gy, x, y);
  r.ms = 12.345;
  return r;
}

TEST(RecordsCsvTest, RoundTripsEveryFieldAndAwkwardNames) {
  PictureRecord unscored;
  unscored.name = "no \"truth\", here.bmp";
  unscored.width = 3;
  unscored.height = 1;
  PictureRecord fused = Scored("b,c.bmp", -5, 7, 1, 1, 0.1f);
  // Neither the default method nor the default source, so a dropped column shows.
  fused.method = "fused";
  fused.source = "both";
  const std::vector<PictureRecord> records = {Scored("a.bmp", 323, 236, 320, 240, 74743.03f), fused,
                                              unscored, Scored("=1+2.bmp", 1, 2, 3, 4, 5),
                                              Scored("caf\xE9\n.bmp", 1, 2, 3, 4, 5)};
  std::vector<PictureRecord> parsed;
  std::string error;
  ASSERT_TRUE(ParseRecordsCsv(FormatRecordsCsv(records), &parsed, &error)) << error;
  ASSERT_EQ(parsed.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const PictureRecord& a = records[i];
    const PictureRecord& b = parsed[i];
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    EXPECT_EQ(b.point, a.point);
    // Exact: the merged report must equal the batch's bit for bit.
    EXPECT_EQ(b.score, a.score) << a.name;
    EXPECT_EQ(b.found, a.found);
    EXPECT_EQ(b.hasGroundTruth, a.hasGroundTruth);
    EXPECT_EQ(b.groundTruthX, a.groundTruthX);
    EXPECT_EQ(b.groundTruthY, a.groundTruthY);
    EXPECT_EQ(b.distance, a.distance) << a.name;
    EXPECT_DOUBLE_EQ(b.ms, 12.35 * a.hasGroundTruth) << a.name;
    EXPECT_EQ(b.method, a.method) << a.name;
    EXPECT_EQ(b.source, a.source) << a.name;
  }
}

TEST(RecordsCsvTest, WritesTheDocumentedColumns) {
  EXPECT_EQ(FormatRecordsCsv({Scored("a.bmp", 323, 236, 320, 240, 2.5f)}),
            "name,width,height,x,y,score,found,gt_x,gt_y,distance,ms,method,source\n"
            "a.bmp,640,480,323,236,2.5,true,320,240,5,12.35,edges,edges\n");
}

// Records with their stages' times add a column per stage after the others, in the order first
// met (a record without a stage leaves its field empty), and read back; in JSON each record lists
// its own.
TEST(RecordsCsvTest, StageColumnsFollowTheOthersAndReadBack) {
  PictureRecord edges = Scored("a.bmp", 1, 2, 3, 4, 5);
  edges.stages = {{"edges_preprocess", 1.5}, {"edges_vote", 2.0}};
  PictureRecord fused = Scored("b.bmp", 1, 2, 3, 4, 5);
  fused.method = "fused";
  fused.stages = {{"edges_preprocess", 0.25}, {"texture_vote", 3.25, true}};
  const std::vector<PictureRecord> records = {edges, Scored("c.bmp", 1, 2, 3, 4, 5), fused};
  const std::string csv = FormatRecordsCsv(records);
  EXPECT_EQ(csv,
            "name,width,height,x,y,score,found,gt_x,gt_y,distance,ms,method,source,"
            "edges_preprocess_ms,edges_vote_ms,texture_vote_ms\n"
            "a.bmp,640,480,1,2,5,true,3,4,2.828427,12.35,edges,edges,1.50,2.00,\n"
            "c.bmp,640,480,1,2,5,true,3,4,2.828427,12.35,edges,edges,,,\n"
            "b.bmp,640,480,1,2,5,true,3,4,2.828427,12.35,fused,edges,0.25,,3.25\n");
  std::vector<PictureRecord> parsed;
  std::string error;
  ASSERT_TRUE(ParseRecordsCsv(csv, &parsed, &error)) << error;
  EXPECT_EQ(FormatRecordsCsv(parsed), csv);
  ASSERT_EQ(parsed[2].stages.size(), 2u);
  EXPECT_TRUE(parsed[2].stages[1].beside) << "the fused method's texture runs beside";
  EXPECT_TRUE(parsed[1].stages.empty());
  // A column named twice is one stage (the last of the two, as for every column).
  ASSERT_TRUE(
      ParseRecordsCsv("name,width,height,x,y,score,found,gt_x,gt_y,distance,ms,"
                      "edges_vote_ms,edges_vote_ms\na.bmp,640,480,1,2,0,false,,,,1,2,3\n",
                      &parsed, &error))
      << error;
  ASSERT_EQ(parsed[0].stages.size(), 1u);
  EXPECT_EQ(parsed[0].stages[0].ms, 3.0);
  EXPECT_NE(FormatRecordsJson(records).find("\"source\":\"edges\",\"edges_preprocess_ms\":0.25,"
                                            "\"texture_vote_ms\":3.25}\n]"),
            std::string::npos)
      << FormatRecordsJson(records);
}

// Spreadsheets save CSV with a byte-order mark, and run a field starting with '=' as a formula:
// the mark is passed over, and the name written after a quote reads back without it.
TEST(RecordsCsvTest, ReadsASpreadsheetsByteOrderMarkAndQuotedFormulaNames) {
  const std::string csv = FormatRecordsCsv({Scored("@x.bmp", 1, 2, 3, 4, 5)});
  EXPECT_NE(csv.find("\n'@x.bmp,640,"), std::string::npos) << csv;
  std::vector<PictureRecord> parsed;
  std::string error;
  ASSERT_TRUE(ParseRecordsCsv("\xEF\xBB\xBF" + csv, &parsed, &error)) << error;
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].name, "@x.bmp");
}

TEST(RecordsCsvTest, RejectsMalformedFilesNamingTheLine) {
  const std::string header = "name,width,height,x,y,score,found,gt_x,gt_y,distance,ms\n";
  const std::string good = "a.bmp,640,480,1,2,0,false,,,,1\n";
  const struct {
    std::string text;
    std::string error;
  } kCases[] = {
      {"", "empty file, no header line"},
      {"name,x,y\n", "line 1: no column \"width\""},
      {"\n\nname,x,y\n", "line 3: no column \"width\""},
      {header + "a.bmp,640,480,1,2,0,false,,,\n", "line 2: 10 fields, the header has 11"},
      {header + good + "\"b\nc.bmp\",640,480,x,2,0,false,,,,1\n",
       "line 3: x \"x\" is not a whole number (picture \"b\\x0ac.bmp\")"},
      {header + good + "\n" + "b.bmp,640,480,1,2,0,yes,,,,1\n",
       "line 4: found \"yes\" is not true or false (picture \"b.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,false,0,5,,1\n",
       "line 2: gt_x \"0\" is not a number of pixels above 0 (or gt_x and gt_y both empty) "
       "(picture \"a.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,false,7,,,1\n",
       "line 2: gt_y \"\" is not a number of pixels above 0 (or gt_x and gt_y both empty) "
       "(picture \"a.bmp\")"},
      // A size of 0 would make every normalised error 0; a time must be one.
      {header + "a.bmp,0,480,1,2,0,false,,,,1\n",
       "line 2: width \"0\" is not a whole number of at least 1 (picture \"a.bmp\")"},
      {header + "a.bmp,640,0,1,2,0,false,,,,1\n",
       "line 2: height \"0\" is not a whole number of at least 1 (picture \"a.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,false,,,,nan\n",
       "line 2: ms \"nan\" is not a time of 0 ms or more (picture \"a.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,false,,,,inf\n",
       "line 2: ms \"inf\" is not a time of 0 ms or more (picture \"a.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,false,,,,-0.5\n",
       "line 2: ms \"-0.5\" is not a time of 0 ms or more (picture \"a.bmp\")"},
      // Names are file names inside the pictures folder, nothing else.
      {header + "../secret.bmp,640,480,1,2,0,false,,,,1\n",
       "line 2: the name \"../secret.bmp\" is not the name of a file inside the pictures folder"},
      {header + "/etc/passwd,640,480,1,2,0,false,,,,1\n",
       "line 2: the name \"/etc/passwd\" is not the name of a file inside the pictures folder"},
      {header + "..,640,480,1,2,0,false,,,,1\n",
       "line 2: the name \"..\" is not the name of a file inside the pictures folder"},
      {header + ",640,480,1,2,0,false,,,,1\n",
       "line 2: the name \"\" is not the name of a file inside the pictures folder"},
      {"name,width,height,x,y,score,found,gt_x,gt_y,distance,ms,edges_vote_ms\n"
       "a.bmp,640,480,1,2,0,false,,,,1,-1\n",
       "line 2: edges_vote_ms \"-1\" is not a time of 0 ms or more (picture \"a.bmp\")"},
  };
  for (const auto& c : kCases) {
    std::vector<PictureRecord> parsed;
    std::string error;
    EXPECT_FALSE(ParseRecordsCsv(c.text, &parsed, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(RecordsJsonTest, WritesNullsForMissingTruthAndEscapesNames) {
  PictureRecord unscored;
  unscored.name = "tab\t\"q\"\\.bmp";
  unscored.width = 640;
  unscored.height = 480;
  unscored.ms = 1;
  EXPECT_EQ(FormatRecordsJson({Scored("a.bmp", 323, 236, 320, 240, 2.5f), unscored}),
            "[\n"
            "{\"name\":\"a.bmp\",\"width\":640,\"height\":480,\"x\":323,\"y\":236,\"score\":2.5,"
            "\"found\":true,\"gt_x\":320,\"gt_y\":240,\"distance\":5,\"ms\":12.35,\"method\":"
            "\"edges\",\"source\":\"edges\"},\n"
            "{\"name\":\"tab\\u0009\\\"q\\\"\\\\.bmp\",\"width\":640,\"height\":480,\"x\":0,"
            "\"y\":0,\"score\":0,\"found\":false,\"gt_x\":null,\"gt_y\":null,\"distance\":null,"
            "\"ms\":1.00,\"method\":\"edges\",\"source\":\"\"}\n"
            "]\n");
  EXPECT_EQ(FormatRecordsJson({}), "[\n]\n");
}

// A file name is bytes: those that are not UTF-8 become lone surrogates, as Python's
// surrogateescape decodes them, so the JSON stays valid; UTF-8 text stays as it is.
TEST(RecordsJsonTest, WritesBytesThatAreNotUtf8AsSurrogateEscapes) {
  const struct {
    std::string text;
    std::string json;
  } kCases[] = {
      {"caf\xE9.bmp", "\"caf\\udce9.bmp\""},
      {"caf\xC3\xA9 \xE2\x82\xAC.bmp", "\"caf\xC3\xA9 \xE2\x82\xAC.bmp\""},
      {"\xED\xA0\x80\xC3", "\"\\udced\\udca0\\udc80\\udcc3\""},
      {"\x1B[1m\x7F", "\"\\u001b[1m\x7F\""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(JsonString(c.text), c.json) << c.json;
    // The project's own reader (labels and predictions files) gives the bytes back.
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(c.json, &value, &error)) << error;
    EXPECT_EQ(value.text, c.text) << c.json;
  }
}

}  // namespace
}  // namespace trellon
