// MethodOptions: the settings of every estimation method together, as the faces take them, by
// name: "edges.support_angle", "texture.min_rise", "surface.like_distance", "fusion.agreement".
// Each part is its estimator's own options struct, whose defaults are the method as it is; the
// fused method reads all four parts. One table (MethodSettings) drives the command line's --set and
// settings listing and Python's settings, so a name, its range and its message are the same on
// every face.
#ifndef TRELLON_ESTIMATION_METHOD_OPTIONS_H_
#define TRELLON_ESTIMATION_METHOD_OPTIONS_H_

#include <functional>
#include <string>
#include <vector>

#include "estimation/fusion_options.h"
#include "pipeline/edge_options.h"
#include "surface/surface_options.h"
#include "texture/texture_options.h"

namespace trellon {

struct MethodOptions {
  EdgeOptions edges;
  TextureOptions texture;
  SurfaceOptions surface;
  FusionOptions fusion;

  // True when every part is valid; else false with *why (unless null) naming the first setting
  // that is not, by its full name ("edges.support_angle must be in [0.1, 45], not 90").
  bool IsValid(std::string* why) const;
};

// One setting of MethodOptions under its full name.
struct MethodSetting {
  std::string name;  // "PART.SETTING"
  std::string doc;
  SettingRange range;
  std::function<double(const MethodOptions&)> get;
  std::function<void(MethodOptions*, double)> set;        // a value that Problem allows
  std::function<std::string(const MethodOptions&)> text;  // the shortest that reads back
  // Empty when `value` is allowed; else "NAME must be in [LOW, HIGH], not VALUE".
  std::string Problem(double value) const;
};

// Every setting, part by part (edges, texture, surface, fusion), each part in its table's order.
const std::vector<MethodSetting>& MethodSettings();
// The setting of that full name; null when there is none.
const MethodSetting* FindMethodSetting(const std::string& name);
// Why there is no setting of that name: "unknown setting \"NAME\"", and the part's own settings
// when the part is one of the four.
std::string UnknownSettingProblem(const std::string& name);

// Sets one setting by its full name; false, changing nothing, with *why saying what is wrong (an
// unknown name, a value outside the setting's range).
bool SetMethodSetting(const std::string& name, double value, MethodOptions* options,
                      std::string* why);
// The same from "NAME=VALUE", VALUE a number as C's strtod reads it whole.
bool ApplyMethodSetting(const std::string& assignment, MethodOptions* options, std::string* why);

// The settings of `options` that differ from the defaults, as "NAME=VALUE" in the table's order
// (VALUE the shortest text that reads back the same); empty for the defaults.
std::vector<std::string> ChangedMethodSettings(const MethodOptions& options);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_METHOD_OPTIONS_H_
