/*
 * Checks the option parser, the bounded integer reader and the K/N shard helpers. Mistakes are
 * listed in tables whose rows go through one loop, with the row's text printed on failure;
 * accepted command lines and shard selections are compared with literal lists.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include "cli/shard.h"

namespace trellon::cli {
namespace {

TEST(ParseArgumentsTest, TakesValuesFlagsAndPositionalsInAnyOrder) {
  Arguments parsed;
  std::string error;
  // "--x" is in neither name set and gets through only because the bare "--" stands before it.
  ASSERT_TRUE(ParseArguments({"DIR", "--jobs", "4", "--csv", "--output=out dir", "--", "--x"},
                             {"--jobs", "--output"}, {"--csv"}, &parsed, &error))
      << error;
  EXPECT_EQ(parsed.Value("--jobs"), "4");
  EXPECT_EQ(parsed.Value("--output"), "out dir");
  EXPECT_TRUE(parsed.Has("--csv"));
  EXPECT_FALSE(parsed.Has("--json"));
  EXPECT_EQ(parsed.positional, (std::vector<std::string>{"DIR", "--x"}));
}

TEST(ParseArgumentsTest, RejectsMistakesWithAMessage) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } kCases[] = {
      {{"--nope"}, "unknown option --nope"},
      {{"--jobs"}, "option --jobs needs a value"},
      {{"--jobs", "1", "--jobs=2"}, "option --jobs given twice"},
      {{"--csv=yes"}, "option --csv takes no value"},
  };
  for (const auto& c : kCases) {
    // Each row needs a fresh Arguments: ParseArguments adds to what it is given, so a "--jobs"
    // left from an earlier row would count as given twice.
    Arguments parsed;
    std::string error;
    EXPECT_FALSE(ParseArguments(c.args, {"--jobs"}, {"--csv"}, &parsed, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ParseIntTest, AcceptsWholeNumbersInRangeOnly) {
  const struct {
    std::string text;
    bool ok;
    int value;
  } kCases[] = {{"4", true, 4},    {"1", true, 1},   {"0", false, 0},           {"", false, 0},
                {"4x", false, 0},  {" 4", false, 0}, {"99999999999", false, 0}, {"-1", false, 0},
                {"100", true, 100}};
  // With the range 1 to 100, "0" and "-1" parse but fall below the minimum, "100" shows that the
  // maximum is included, and "99999999999" fits a long long yet exceeds the range.
  for (const auto& c : kCases) {
    int value = 0;
    EXPECT_EQ(ParseInt(c.text, 1, 100, &value), c.ok) << "\"" << c.text << "\"";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// K must stay below N: "2/3" names the last of three shards, "3/3" is refused, and "1/0" has no
// valid K.
TEST(ShardTest, ParsesKOfNCountingFromZero) {
  const struct {
    std::string text;
    bool ok;
  } kCases[] = {{"0/1", true},  {"2/3", true}, {"3/3", false}, {"-1/3", false},
                {"1/0", false}, {"1", false},  {"1/", false},  {"a/b", false}};
  for (const auto& c : kCases) {
    Shard shard;
    EXPECT_EQ(ParseShard(c.text, &shard), c.ok) << c.text;
  }
}

TEST(ShardTest, ShardsPartitionTheListEveryNthFromK) {
  const std::vector<std::string> pictures = {"a", "b", "c", "d", "e", "f", "g"};
  // Picture i belongs to shard i % 3, so indices 0, 3 and 6 give a, d and g.
  EXPECT_EQ(SelectShard(pictures, {0, 3}), (std::vector<std::string>{"a", "d", "g"}));
  EXPECT_EQ(SelectShard(pictures, {1, 3}), (std::vector<std::string>{"b", "e"}));
  EXPECT_EQ(SelectShard(pictures, {2, 3}), (std::vector<std::string>{"c", "f"}));
  EXPECT_EQ(SelectShard(pictures, {0, 1}), pictures);
  // With more shards than pictures, the later shards are empty: index 9 lies past the seven names.
  EXPECT_TRUE(SelectShard(pictures, {9, 10}).empty());
}

}  // namespace
}  // namespace trellon::cli
