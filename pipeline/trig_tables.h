// The cosine and sine tables of the whole degrees 0..360 that the orientation-consistency filter
// builds its rectangles from, in place of trigonometric calls. Each entry is the float nearest to
// the value rounded to six decimals, except sixteen entries of magnitude 0.7986355 and 0.6156615,
// which hold the lower last digit (0.798635, 0.615662) with the sign of the true value.
#ifndef TRELLON_PIPELINE_TRIG_TABLES_H_
#define TRELLON_PIPELINE_TRIG_TABLES_H_

#include <array>

namespace trellon {

inline constexpr int kTrigTableSize = 361;  // degrees 0, 1, ..., 360

struct TrigTables {
  std::array<float, kTrigTableSize> cosine;
  std::array<float, kTrigTableSize> sine;
};

// Built once, on first use; constant afterwards, so threads may share it.
const TrigTables& DegreeTables();

}  // namespace trellon

#endif  // TRELLON_PIPELINE_TRIG_TABLES_H_
