// TextureOptions: the texture method's settings that a researcher may vary, each with the
// method's own value as its default. Give them to TextureEstimator's constructor; check them first
// with IsValid. The working picture (320x240), the bank's 12 orientations and the vote's reach
// stay fixed: the kernels and stamps built from them are made once and shared by every estimator
// of the process.
#ifndef TRELLON_TEXTURE_TEXTURE_OPTIONS_H_
#define TRELLON_TEXTURE_TEXTURE_OPTIONS_H_

#include <string>
#include <vector>

#include "settings/setting_table.h"

namespace trellon {

struct TextureOptions {
  // A field point votes when its confidence, rescaled to 0..1 over the picture, exceeds this.
  float minVoterConfidence = 0.1f;
  // Field points whose line direction lies closer than this to horizontal (degrees) do not vote.
  float minVoterSlope = 10.0f;
  // The least rise of the peak above its chance score (TextureEstimate::rise) that counts as a
  // meeting point of the picture's textures: a checkerboard rises 0.04, the least real picture
  // measured 0.11.
  float minRise = 0.1f;

  // True when every setting lies in its range (TextureSettings); else false, with *why (unless
  // null) naming the setting and what it allows.
  bool IsValid(std::string* why) const;
};

// The table of TextureOptions' settings, in the order the faces list them.
const std::vector<Setting<TextureOptions>>& TextureSettings();

}  // namespace trellon

#endif  // TRELLON_TEXTURE_TEXTURE_OPTIONS_H_
