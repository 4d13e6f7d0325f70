#include "evaluation/picture_record.h"

#include <gtest/gtest.h>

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
                                              unscored};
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

TEST(RecordsCsvTest, RejectsMalformedFilesNamingTheRecord) {
  const std::string header = "name,width,height,x,y,score,found,gt_x,gt_y,distance,ms\n";
  const struct {
    std::string text;
    std::string error;
  } kCases[] = {
      {"", "empty file, no header line"},
      {"name,x,y\n", "line 1: no column \"width\""},
      {header + "a.bmp,640,480,1,2,0,false,,,\n", "record 1: 10 fields, the header has 11"},
      {header + "a.bmp,640,480,1,2,0,false,,,,1\nb.bmp,640,480,x,2,0,false,,,,1\n",
       "record 2: a field does not hold a value of its column (picture \"b.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,yes,,,,1\n",
       "record 1: a field does not hold a value of its column (picture \"a.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,false,0,5,,1\n",
       "record 1: a field does not hold a value of its column (picture \"a.bmp\")"},
      {header + "a.bmp,640,480,1,2,0,false,7,,,1\n",
       "record 1: a field does not hold a value of its column (picture \"a.bmp\")"},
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

}  // namespace
}  // namespace trellon
