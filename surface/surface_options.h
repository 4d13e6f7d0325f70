// SurfaceOptions: the surface method's settings that a researcher may vary, each with the method's
// own value as its default. Give them to SurfaceEstimator's constructor; check them first with
// IsValid. The working picture (80x60) and the search's grids stay fixed.
#ifndef TRELLON_SURFACE_SURFACE_OPTIONS_H_
#define TRELLON_SURFACE_SURFACE_OPTIONS_H_

#include <string>
#include <vector>

#include "settings/setting_table.h"

namespace trellon {

struct SurfaceOptions {
  // The least border contrast (SurfaceEstimate::confidence) that counts as a surface with
  // borders: an even picture, or one whose bottom is all alike, scores near 0.
  float minConfidence = 0.15f;
  // The least spread the surface is granted in each of its features (L, then a and b of CIELAB,
  // then the roughness), so that a patch of even paving does not make every other shade of it
  // unlike. L's is the widest: shadows of trees and walls darken a path without changing its
  // colour.
  float minSpreadLightness = 8.0f;
  float minSpreadChroma = 3.0f;
  float minSpreadRoughness = 2.0f;
  // The feature distance (in spreads) at which a pixel is as much unlike as alike: 0 there, +1 at
  // the patch's own values, -1 from twice as far.
  float likeDistance = 3.0f;
  // The narrowest base a surface may have, as a share of the picture's width: a crack or a kerb's
  // shadow is not a walkway.
  float minBaseShare = 0.1f;
  // The rows nearest the apex count less, rising to full weight over this share of the triangle's
  // height: there the path is a few pixels wide, mixed with what lies beside it.
  float apexFade = 0.5f;

  // True when every setting lies in its range (SurfaceSettings); else false, with *why (unless
  // null) naming the setting and what it allows.
  bool IsValid(std::string* why) const;
};

// The table of SurfaceOptions' settings, in the order the faces list them.
const std::vector<Setting<SurfaceOptions>>& SurfaceSettings();

}  // namespace trellon

#endif  // TRELLON_SURFACE_SURFACE_OPTIONS_H_
