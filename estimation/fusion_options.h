// FusionOptions: the fusion rule's settings that a researcher may vary (fusion.h says how the rule
// weighs its evidence), each with the rule's own value as its default. Give them to FusionRule's
// constructor; check them first with IsValid.
#ifndef TRELLON_ESTIMATION_FUSION_OPTIONS_H_
#define TRELLON_ESTIMATION_FUSION_OPTIONS_H_

#include <string>
#include <vector>

#include "settings/setting_table.h"

namespace trellon {

struct FusionOptions {
  // Two points at most this far apart (share of the picture diagonal) agree, and the fused point
  // is their mean, the texture's weighing agreedTextureShare. Farther apart their errors are no
  // longer small and alike, and one of the two is kept.
  float agreement = 0.015f;
  // The texture point's share in that mean: the texture is the steadier of the two from frame to
  // frame and on real streets, the edge point the sharper on clean walkways.
  float agreedTextureShare = 0.65f;
  // The lines' weight in the joint score. Heavier, a road's few kerb or painted lines that point
  // elsewhere outvote its texture; lighter, a walkway's edges rescue less of a texture drawn to a
  // fence.
  float lineWeight = 1.0f;
  // A far edge point is kept only where its lines rise above their own chance score by at least
  // this share of it (the measure of TextureEstimate::rise, for the lines). A few kerb, rail or
  // shadow lines that happen to cross away from a road's texture rise 0.2 to 0.4 above their
  // chance, the edges of a walkway 0.8 and more; the joint score alone, whose line part is an
  // absolute count, cannot tell a lone crossing from a picture's convergence.
  float minLineRise = 0.5f;
  // A kept texture point is refined with the lines when their score there exceeds this: about
  // five long lines aiming at it. Below it the lines only jitter the point.
  float refineLineScore = 20.0f;
  // The lines' weight beside the texture's voters in that refinement.
  float refineLineWeight = 0.5f;
  // The surface's weight in the joint score. At the surface's own apex (apex score 1) its term is
  // this times its confidence above the surface's least confidence, times the evidence of texture
  // and lines at the point the two other methods' rule kept; elsewhere in proportion to the apex
  // score there. A clear walkway (confidence 0.4 to 0.7) then outweighs texture and lines that
  // point at a lawn or a hedge, and a surface found at the least confidence adds nothing. Lighter
  // (4 to 8), the lawns and hedges keep more of the walk's frames; from 20 up, surfaces found
  // beside a road's verge or on the rendered walkways' lawns win against a right texture point.
  float surfaceWeight = 12.0f;

  // True when every setting lies in its range (FusionSettings); else false, with *why (unless
  // null) naming the setting and what it allows.
  bool IsValid(std::string* why) const;
};

// The table of FusionOptions' settings, in the order the faces list them.
const std::vector<Setting<FusionOptions>>& FusionSettings();

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_FUSION_OPTIONS_H_
