// The command line of trellon-scenes: options, the loop over pictures, messages and exit status.
#ifndef TRELLON_TOOLS_SCENES_TOOL_H_
#define TRELLON_TOOLS_SCENES_TOOL_H_

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace trellon::scenes {

struct ScenesOptions {
  int count = 24;
  int width = 640;
  int height = 480;
  uint64_t seed = 1;
  std::string prefix = "scene";
  // Replaces every scene's drawn blur (Gaussian sigma, pixels) when set: heavy blur leaves few
  // edges, for pictures with few or no line segments. The geometry stays that of the seed.
  std::optional<double> blur_sigma;
  // The pictures are the frames of one walk forward through the seed's first scene
  // (scene_walk.h) instead of scenes of their own.
  bool walk = false;
  double turn_degrees = 5.0;  // the walk's slow turn either way, and its bob with the steps
  double bob_degrees = 0.8;
  std::string folder;
  bool help = false;
};

// Exit statuses of the tool.
enum ScenesStatus { kScenesOk = 0, kScenesUsage = 1, kScenesCannotWrite = 2 };

// Reads the arguments after the program name; on failure returns nothing and sets `error`.
std::optional<ScenesOptions> ParseScenesArguments(const std::vector<std::string>& arguments,
                                                  std::string* error);

// The picture names of a run: PREFIX_001, PREFIX_002, ... (more digits past 999 pictures).
std::string SceneName(const std::string& prefix, int number, int count);

// Runs the tool; returns its exit status. Progress and the usage text go to `out`, errors to
// `err`.
int RunScenesTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENES_TOOL_H_
