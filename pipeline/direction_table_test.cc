#include "pipeline/direction_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace trellon {
namespace {

// Bit for bit, so that -0 and 0 (and the NaN payloads) count as different.
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

TEST(VoteDirectionTest, RoundsAsTheVoteDefinesIt) {
  EXPECT_EQ(VoteDirection(0, 0), 0.0f) << "the candidate's own position";
  EXPECT_EQ(VoteDirection(5, 0), 0.0f);
  // Straight below, the single-precision pi/2 times 57.29579f rounds above 90.
  EXPECT_EQ(VoteDirection(0, 7), 90.00002f);
  EXPECT_EQ(VoteDirection(-3, 0), static_cast<float>(kPi) * kDegreesPerRadian);
  EXPECT_NEAR(VoteDirection(10, 10), 45.0f, 1e-4f);
  EXPECT_NEAR(VoteDirection(-10, 10), 135.0f, 1e-4f);
}

// Every offset read through the table, first when it fills the entry and again from it, equals
// the direction computed directly, bit for bit; a new size starts afresh, and a size too large
// for a table computes every direction.
TEST(DirectionTableTest, GivesTheComputedDirectionsForEverySize) {
  DirectionTable table;
  struct Size {
    int width, rows;
  };
  for (const Size size : {Size{5, 3}, Size{640, 240}, Size{7, 2}, Size{40000, 1000}}) {
    table.Fit(size.width, size.rows);
    for (int pass = 0; pass < 2; ++pass) {
      for (int dy = 0; dy < size.rows; dy += 1 + size.rows / 50) {
        for (int dx = -(size.width - 1); dx < size.width; dx += 1 + size.width / 60) {
          ASSERT_TRUE(SameBits(table(dx, dy), VoteDirection(dx, dy)))
              << size.width << "x" << size.rows << " at (" << dx << ", " << dy << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace trellon
