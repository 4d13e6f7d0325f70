/*
 * Ties each fusion setting's key and help text to its allowed range and its field in
 * FusionOptions, so that listing the settings and checking them read the same table.
 */
#include "estimation/fusion_options.h"

namespace trellon {

const std::vector<Setting<FusionOptions>>& FusionSettings() {
  // Built on the first call and kept until the program ends, so the returned reference stays good.
  // Each row's member pointer reaches the field in whichever FusionOptions is at hand.
  static const std::vector<Setting<FusionOptions>> table = {
      {"agreement",
       "farthest two points may lie apart and agree, share of the picture diagonal",
       {0, 1},
       &FusionOptions::agreement},
      {"agreed_texture_share",
       "the texture point's share in the mean of two agreeing points",
       {0, 1},
       &FusionOptions::agreedTextureShare},
      {"line_weight",
       "weight of the long lines' score beside the texture's in the joint score",
       {0, 100},
       &FusionOptions::lineWeight},
      {"min_line_rise",
       "least rise of the lines above their chance for a far edge point to win",
       {0, 100},
       &FusionOptions::minLineRise},
      {"refine_line_score",
       "lines' score above which a kept texture point is refined with them",
       {0, 10000},
       &FusionOptions::refineLineScore},
      {"refine_line_weight",
       "weight of the lines beside the texture's voters in that refinement",
       {0, 100},
       &FusionOptions::refineLineWeight},
      {"surface_weight",
       "weight of the surface's term in the joint score",
       {0, 1000},
       &FusionOptions::surfaceWeight},
  };
  return table;
}

// The ranges come from the table alone: a new field needs a row there to be checked.
bool FusionOptions::IsValid(std::string* why) const {
  return SettingsValid(*this, FusionSettings(), why);
}

}  // namespace trellon
