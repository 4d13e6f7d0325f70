// EdgeOptions: the edge method's settings that a researcher may vary, each with the program's own
// value as its default, so that a default-constructed EdgeOptions is the specified method, bit for
// bit. Give them to VanishingPointEstimator's constructor; check them first with IsValid.
#ifndef TRELLON_PIPELINE_EDGE_OPTIONS_H_
#define TRELLON_PIPELINE_EDGE_OPTIONS_H_

#include <string>
#include <vector>

#include "settings/setting_table.h"

namespace trellon {

struct EdgeOptions {
  // Preprocessing: the Gaussian smoothing's kernel side (pixels, odd), sigma derived from it.
  int smoothingSize = 5;

  // The edge map: Canny's high threshold is the smoothed picture's mean intensity times this,
  // the low threshold the high one times cannyLowPerHigh, which is taken in single precision
  // (0.4f, 0.4000000059604645).
  double cannyHighPerMean = 1.66;
  float cannyLowPerHigh = 0.4f;

  // The orientation-consistency filter: an edge pixel stays when the edges in a rectangle this
  // wide across and this long along its orientation (pixels) mostly share it.
  float consistencyWidth = 4.0f;
  float consistencyLength = 10.0f;
  // Edge components of at most this many pixels are too short to become lines.
  int shortComponentArea = 15;

  // The vote: pixels crossed by at least this many extended lines are candidates; a long-line
  // pixel supports a candidate when its orientation lies within supportAngle degrees of the
  // direction to it; a candidate scores weakerSideWeight times its weaker side's support plus
  // strongerSideWeight times its stronger side's.
  float candidateDensity = 2.0f;
  float supportAngle = 5.0f;
  double weakerSideWeight = 0.7;
  double strongerSideWeight = 0.3;

  // The line segment detector, whose segments reach only the segment bitmaps ("LSD.bmp", "LSD
  // black.bmp", "Filtered LSD black.bmp"), never the vote: the picture's scale, the Gaussian's
  // sigma factor, the gradient quantisation error, the angle tolerance (degrees), the NFA
  // threshold (log10 of the false alarms allowed) and the least density of a segment's rectangle.
  double detectorScale = 1.0;
  double detectorSigmaScale = 0.6;
  double detectorQuant = 2.0;
  double detectorAngleTolerance = 22.5;
  double detectorNfaThreshold = 0.0;
  double detectorDensity = 0.7;

  // True when every setting lies in its range (EdgeSettings); else false, with *why (unless null)
  // naming the setting and what it allows.
  bool IsValid(std::string* why) const;
};

// The table of EdgeOptions' settings, in the order the faces list them.
const std::vector<Setting<EdgeOptions>>& EdgeSettings();

}  // namespace trellon

#endif  // TRELLON_PIPELINE_EDGE_OPTIONS_H_
