/*
 * Checks which shard texts parse and which list positions each shard takes.
 */
#include "evaluation/shard.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

TEST(ShardTest, ParsesKOfNCountingFromZero) {
  // "3/3" fails because the index must stay below the count, "1/0" because the count starts at 1,
  // and "1/" because the empty count is no number.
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
  EXPECT_EQ(SelectShard(pictures, {0, 3}), (std::vector<std::string>{"a", "d", "g"}));
  EXPECT_EQ(SelectShard(pictures, {1, 3}), (std::vector<std::string>{"b", "e"}));
  EXPECT_EQ(SelectShard(pictures, {2, 3}), (std::vector<std::string>{"c", "f"}));
  EXPECT_EQ(SelectShard(pictures, {0, 1}), pictures);
  // Position 9 lies past the seven pictures, so the shard is empty.
  EXPECT_TRUE(SelectShard(pictures, {9, 10}).empty());
}

}  // namespace
}  // namespace trellon
