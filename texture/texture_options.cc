/*
 * Binds each tunable texture setting to its name, help text, range and struct member in one table,
 * which validation then walks, so a range is stated only here.
 */
#include "texture/texture_options.h"

namespace trellon {

const std::vector<Setting<TextureOptions>>& TextureSettings() {
  // Built on the first call and kept for the process, so the returned reference stays valid. A
  // slope of 89 still lets directions from 89 to 91 degrees vote.
  static const std::vector<Setting<TextureOptions>> table = {
      {"min_voter_confidence",
       "least rescaled confidence (0..1) of a field point that votes",
       {0, 1, true, false},
       &TextureOptions::minVoterConfidence},
      {"min_voter_slope",
       "least angle, degrees, between a voter's line direction and horizontal",
       {0, 89},
       &TextureOptions::minVoterSlope},
      {"min_rise",
       "least rise of the peak above its chance score for an estimate",
       {0, 100},
       &TextureOptions::minRise},
  };
  return table;
}

bool TextureOptions::IsValid(std::string* why) const {
  return SettingsValid(*this, TextureSettings(), why);
}

}  // namespace trellon
