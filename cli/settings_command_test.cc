/*
 * Tests the settings listing and the --set option by running commands in-process and reading their
 * status and streams. The listing is checked against MethodSettings() itself, so a new setting is
 * covered without a change here. The --set tests share a fixture with a folder of two pictures and
 * a short video, and send the same settings through estimate, batch, compare and video.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "cli/test_support.h"
#include "estimation/method_options.h"
#include "evaluation/json_value.h"

namespace trellon::cli {
namespace {

using testing::DemoScene;
using testing::Lines;
using testing::RunInProcess;
using testing::TempFolder;

TEST(SettingsCommandTest, ListsEverySettingWithItsDefault) {
  const auto text = RunInProcess({"settings"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  // One line for each setting plus the heading. This is an ASSERT because the loop below indexes
  // lines[i + 1].
  ASSERT_EQ(lines.size(), MethodSettings().size() + 1) << text.out;
  EXPECT_EQ(lines[0].substr(0, 4), "name");

  const auto json = RunInProcess({"settings", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  JsonValue listed;
  std::string error;
  ASSERT_TRUE(ParseJson(json.out, &listed, &error)) << error;
  ASSERT_EQ(listed.items.size(), MethodSettings().size());
  const MethodOptions defaults;
  for (size_t i = 0; i < listed.items.size(); ++i) {
    const MethodSetting& setting = MethodSettings()[i];
    const auto& members = listed.items[i].members;
    // Members are compared by position, so the order name, default, range, doc is part of what is
    // tested.
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].second.text, setting.name);
    // The listed default reads back as the default itself.
    MethodOptions options;
    std::string why;
    ASSERT_TRUE(ApplyMethodSetting(setting.name + "=" + members[1].second.text, &options, &why))
        << why;
    EXPECT_EQ(setting.get(options), setting.get(defaults)) << setting.name;
    EXPECT_EQ(members[2].second.text, setting.range.Text());
    // The text listing's row: name, default, range, doc, each under its heading.
    const std::string& row = lines[i + 1];
    // The trailing space makes the match end where the name ends; without it a longer name with
    // the same beginning would pass.
    EXPECT_EQ(row.substr(0, setting.name.size() + 1), setting.name + " ");
    const std::string defaultText = setting.text(defaults) + " ";
    // The column's start is taken from the heading line: if "default" stands at offset 30 there,
    // the row's default must start at 30 too. This ties the padding of the heading to that of the
    // rows.
    EXPECT_EQ(row.substr(lines[0].find("default"), defaultText.size()), defaultText) << row;
    const std::string rangeText = setting.range.Text() + " ";
    EXPECT_EQ(row.substr(lines[0].find("allowed"), rangeText.size()), rangeText) << row;
    EXPECT_NE(lines[i + 1].find(setting.doc), std::string::npos) << lines[i + 1];
  }
  EXPECT_EQ(RunInProcess({"settings", "extra"}).status, 1);
}

// A folder of two labelled demo scenes and a two-frame video of them.
class SetOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LinkDemoScene(folder_.path().string(), 1, "a");
    testing::LinkDemoScene(folder_.path().string(), 2, "b");
    cv::VideoWriter writer(video_, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(640, 480));
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // video.
    ASSERT_TRUE(writer.isOpened());
    for (int i = 1; i <= 2; ++i) writer.write(cv::imread(DemoScene(i)));
  }

  TempFolder folder_;
  TempFolder output_;
  // Built from output_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  const std::string video_ = output_ / "walk.avi";
};

// Runs each command twice, without and then with one changed setting, and expects different
// results. Equal output would mean that the command accepted --set but did not pass it on to the
// estimation.
TEST_F(SetOptionTest, EveryEstimatingCommandTakesSettings) {
  const std::string set = "edges.canny_high_per_mean=2.5";
  const std::vector<std::vector<std::string>> commands = {
      {"estimate", "--csv", DemoScene(1), DemoScene(2)},
      {"batch", "--output", output_ / "batch", folder_.path().string()},
      {"compare", "--methods", "edges", folder_.path().string()},
      {"video", video_},
  };
  // Whatever their timings, the results differ only where the setting changed the points.
  const auto withoutTimes = [](const std::string& out) {
    // Cuts each line at its last comma, so "a.bmp,2.5,12.35" becomes "a.bmp,2.5". A line without a
    // comma is kept whole, because rfind then returns npos and substr takes everything.
    std::string kept;
    for (const std::string& line : Lines(out)) kept += line.substr(0, line.rfind(',')) + "\n";
    return kept;
  };
  for (std::vector<std::string> args : commands) {
    const auto before = RunInProcess(args);
    ASSERT_EQ(before.status, 0) << args[0] << ": " << before.err;
    // Options go right after the command's name, before its other arguments. args is a copy made
    // by the loop, so the list of commands stays unchanged.
    args.insert(args.begin() + 1, {"--set", set});
    const auto after = RunInProcess(args);
    ASSERT_EQ(after.status, 0) << args[0] << ": " << after.err;
    if (args[0] == "batch") {
      // The records do not say which settings made them: the summary on standard error does.
      EXPECT_NE(after.err.find("\nsettings: " + set + "\n"), std::string::npos) << after.err;
      EXPECT_EQ(before.err.find("settings: "), std::string::npos) << before.err;
    }
    if (args[0] == "compare") {
      // The table row's mean error, whatever the milliseconds.
      EXPECT_NE(Lines(before.out).back().substr(0, 60), Lines(after.out).back().substr(0, 60))
          << after.out;
    } else {
      EXPECT_NE(withoutTimes(before.out), withoutTimes(after.out)) << args[0] << ": " << after.out;
    }
  }
}

// Sends four faulty settings through four commands, sixteen runs in all: a value out of range, an
// unknown name, a value that is no number and a text without "=".
TEST_F(SetOptionTest, BadSettingsAreUsageErrorsOfEveryCommand) {
  const struct {
    const char* setting;
    const char* why;
  } cases[] = {
      {"edges.support_angle=90", "--set: edges.support_angle must be in [0.1, 45], not 90"},
      {"edges.angle=5",
       "--set: unknown setting \"edges.angle\"; the edges settings are smoothing_size,"},
      {"texture.min_rise=high", "--set: texture.min_rise needs a number, not \"high\""},
      {"surface.like_distance", "--set: \"surface.like_distance\" is no NAME=VALUE setting"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"estimate", DemoScene(1)},
      {"batch", "--output", output_ / "batch", folder_.path().string()},
      {"compare", folder_.path().string()},
      {"video", video_},
  };
  for (const auto& c : cases) {
    for (std::vector<std::string> args : commands) {
      // A valid --set comes first, so the test also shows that an accepted setting does not hide a
      // bad one after it.
      args.insert(args.begin() + 1, {"--set", "edges.smoothing_size=7", "--set", c.setting});
      const auto result = RunInProcess(args);
      EXPECT_EQ(result.status, 1) << args[0] << " " << c.setting;
      const std::string expected = "trellon-cli " + args[0] + ": " + c.why;
      // Compares just the beginning of the message, since the text for an unknown setting goes on
      // with the list of known names.
      EXPECT_EQ(result.err.substr(0, expected.size()), expected) << result.err;
      EXPECT_EQ(result.out, "") << args[0] << " " << c.setting;
    }
  }
}

}  // namespace
}  // namespace trellon::cli
