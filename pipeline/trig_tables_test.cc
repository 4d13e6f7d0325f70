/*
 * Compares the tables with decimal literals by exact float equality, at all sixteen overridden
 * entries and at a few ordinary degrees, including the multiples of 90. The first DegreeTables
 * call builds the tables and later calls read the same ones.
 */
#include "pipeline/trig_tables.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

TEST(TrigTablesTest, HoldSixDecimalsWithTheSixteenLowerEntries) {
  struct Entry {
    int degree;
    float cosine;
    float sine;
  };
  // Plain six-decimal rounding would give 0.798636 for the cosine of 37 and 0.615661 for the sine
  // of 38, so those rows fail without the overrides.
  const Entry entries[] = {
      {0, 1.0f, 0.0f},
      {1, 0.999848f, 0.017452f},
      {37, 0.798635f, 0.601815f},
      {38, 0.788011f, 0.615662f},
      {52, 0.615662f, 0.788011f},
      {53, 0.601815f, 0.798635f},
      {90, 0.0f, 1.0f},
      {127, -0.601815f, 0.798635f},
      {128, -0.615662f, 0.788011f},
      {142, -0.788011f, 0.615662f},
      {143, -0.798635f, 0.601815f},
      {180, -1.0f, 0.0f},
      {217, -0.798635f, -0.601815f},
      {218, -0.788011f, -0.615662f},
      {232, -0.615662f, -0.788011f},
      {233, -0.601815f, -0.798635f},
      {270, 0.0f, -1.0f},
      {307, 0.601815f, -0.798635f},
      {308, 0.615662f, -0.788011f},
      {322, 0.788011f, -0.615662f},
      {323, 0.798635f, -0.601815f},
      {360, 1.0f, 0.0f},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(DegreeTables().cosine[e.degree], e.cosine) << "cosine of " << e.degree;
    EXPECT_EQ(DegreeTables().sine[e.degree], e.sine) << "sine of " << e.degree;
  }
}

}  // namespace
}  // namespace trellon
