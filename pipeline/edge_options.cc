/*
 * Ties each edge-method setting to a name, a description, an allowed range and the EdgeOptions
 * member that holds it. The rows live in one shared table, and IsValid hands that table to the
 * generic settings check together with the object. A range is therefore written down once, here,
 * while the default values stay with the members in the header.
 */
#include "pipeline/edge_options.h"

namespace trellon {

namespace {

using Row = Setting<EdgeOptions>;

// Bounds included unless said otherwise.
SettingRange Between(double low, double high) { return {low, high}; }
// Leaves out the low bound but keeps the high one: Above(0, 20) refuses 0 and accepts 20, so a
// factor or scale can't be zero.
SettingRange Above(double low, double high) { return {low, high, false, true}; }

}  // namespace

// Built on the first call and shared from then on; C++ makes that initialisation safe between
// threads. Row order matters, because the settings are listed in it. A member added to EdgeOptions
// without a row here escapes IsValid.
const std::vector<Setting<EdgeOptions>>& EdgeSettings() {
  static const std::vector<Row> table = {
      {"smoothing_size",
       "side of the Gaussian smoothing's kernel, pixels",
       {1, 31, true, true, true, true},
       &EdgeOptions::smoothingSize},
      {"canny_high_per_mean", "Canny's high threshold per mean intensity of the smoothed picture",
       Above(0, 20), &EdgeOptions::cannyHighPerMean},
      {"canny_low_per_high", "Canny's low threshold per high threshold, in single precision",
       Above(0, 1), &EdgeOptions::cannyLowPerHigh},
      {"consistency_width",
       "width of the orientation-consistency rectangle, pixels across the edge", Between(1, 20),
       &EdgeOptions::consistencyWidth},
      {"consistency_length",
       "length of the orientation-consistency rectangle, pixels along the edge", Between(1, 50),
       &EdgeOptions::consistencyLength},
      {"short_component_area",
       "edge components of at most this many pixels become no line",
       {0, 100000, true, true, true, false},
       &EdgeOptions::shortComponentArea},
      {"candidate_density", "extended lines that must cross a pixel for it to be a candidate",
       Between(1, 1000), &EdgeOptions::candidateDensity},
      {"support_angle",
       "largest difference, degrees, between a support pixel's orientation and its direction to "
       "the candidate",
       Between(0.1, 45), &EdgeOptions::supportAngle},
      {"weaker_side_weight", "weight of a candidate's weaker side (left or right) in its score",
       Between(0, 1), &EdgeOptions::weakerSideWeight},
      {"stronger_side_weight", "weight of a candidate's stronger side in its score", Between(0, 1),
       &EdgeOptions::strongerSideWeight},
      {"detector_scale",
       "segment detector: scale the picture is resampled to (segment bitmaps only)", Above(0, 4),
       &EdgeOptions::detectorScale},
      {"detector_sigma_scale", "segment detector: Gaussian sigma per scale when shrinking",
       Above(0, 4), &EdgeOptions::detectorSigmaScale},
      {"detector_quant", "segment detector: bound on the gradient's quantisation error",
       Between(0, 255), &EdgeOptions::detectorQuant},
      {"detector_angle_tolerance",
       "segment detector: angle tolerance, degrees",
       {0, 180, false, false},
       &EdgeOptions::detectorAngleTolerance},
      {"detector_nfa_threshold",
       "segment detector: log10 of the false alarms a segment may be expected to have",
       Between(-100, 100), &EdgeOptions::detectorNfaThreshold},
      {"detector_density",
       "segment detector: least share of aligned pixels in a segment's rectangle", Between(0, 1),
       &EdgeOptions::detectorDensity},
  };
  // The static outlives the call, so callers may keep this reference.
  return table;
}

// The table has no rule linking two settings: the side weights, for example, need not add up to 1.
bool EdgeOptions::IsValid(std::string* why) const {
  return SettingsValid(*this, EdgeSettings(), why);
}

}  // namespace trellon
