#include "pipeline/trig_tables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pipeline/angles.h"

namespace trellon {

namespace {

// Rounds to six decimals through the decimal text, so that each entry is the float nearest to the
// six-decimal number, as a table written out by hand would hold it.
float SixDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return std::strtof(text, nullptr) + 0.0f;  // + 0 turns "-0.000000" into +0
}

TrigTables BuildTables() {
  TrigTables t;
  for (int k = 0; k < kTrigTableSize; ++k) {
    t.cosine[k] = SixDecimals(std::cos(k * kPi / 180.0));
    t.sine[k] = SixDecimals(std::sin(k * kPi / 180.0));
  }
  // Sixteen entries of the tables were rounded from seven decimals (0.7986355, 0.6156615) and so
  // hold the lower last digit; they keep the sign of the true value.
  for (int k : {37, 143, 217, 323}) t.cosine[k] = std::copysign(0.798635f, t.cosine[k]);
  for (int k : {53, 127, 233, 307}) t.sine[k] = std::copysign(0.798635f, t.sine[k]);
  for (int k : {52, 128, 232, 308}) t.cosine[k] = std::copysign(0.615662f, t.cosine[k]);
  for (int k : {38, 142, 218, 322}) t.sine[k] = std::copysign(0.615662f, t.sine[k]);
  return t;
}

}  // namespace

const TrigTables& DegreeTables() {
  static const TrigTables tables = BuildTables();
  return tables;
}

}  // namespace trellon
