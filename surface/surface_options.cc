/*
 * Ties each surface setting's name and description to its range and its member of SurfaceOptions.
 * The validity check runs on this same table, so a member without an entry here is not checked by
 * it.
 */
#include "surface/surface_options.h"

namespace trellon {

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// Entries hold pointers to members, not values, so one table serves every SurfaceOptions object.
const std::vector<Setting<SurfaceOptions>>& SurfaceSettings() {
  // Spreads and distances are in the features' own units (CIELAB, roughness of L per pixel).
  static const std::vector<Setting<SurfaceOptions>> table = {
      {"min_confidence",
       "least border contrast (0..1) that counts as a surface with borders",
       {0, 1},
       &SurfaceOptions::minConfidence},
      {"min_spread_lightness",
       "least spread of the surface's lightness (CIELAB L)",
       {0, 100, false, true},
       &SurfaceOptions::minSpreadLightness},
      {"min_spread_chroma",
       "least spread of the surface's colour (CIELAB a and b)",
       {0, 100, false, true},
       &SurfaceOptions::minSpreadChroma},
      {"min_spread_roughness",
       "least spread of the surface's roughness",
       {0, 100, false, true},
       &SurfaceOptions::minSpreadRoughness},
      {"like_distance",
       "feature distance, in spreads, at which a pixel is as unlike as alike",
       {0, 100, false, true},
       &SurfaceOptions::likeDistance},
      {"min_base_share",
       "narrowest base of the surface, share of the picture's width",
       {0, 1},
       &SurfaceOptions::minBaseShare},
      {"apex_fade",
       "share of the triangle's height over which rows near the apex fade in",
       {0, 1},
       &SurfaceOptions::apexFade},
  };
  return table;
}

// Hands `why` on as it came, null included.
bool SurfaceOptions::IsValid(std::string* why) const {
  return SettingsValid(*this, SurfaceSettings(), why);
}

}  // namespace trellon
