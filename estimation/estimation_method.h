// The estimation methods a user can choose: the edge method (the program's own, the default
// everywhere), the texture-orientation estimator, the two fused, and the walkway-surface estimator.
// Names are the ones `--method` and the Python module take.
//
// Each method is declared once, by its row in MethodTraitsOf below; the help texts, the command
// line (compare's methods too), the dialog's "Method" choice, the method estimator's inspection
// views, the Python module's names and evidence and the fuzz targets read the rows.
// docs/ARCHITECTURE.md lists every place a new method touches.
#ifndef TRELLON_ESTIMATION_ESTIMATION_METHOD_H_
#define TRELLON_ESTIMATION_ESTIMATION_METHOD_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace trellon {

// Numbered from 0 without gaps: kMethodCount and MethodAt count on it.
enum class EstimationMethod { kEdges, kTexture, kFused, kSurface };

inline constexpr EstimationMethod kDefaultMethod = EstimationMethod::kEdges;

// An inspection view of a method's own estimators, beside the edge method's stages: its window
// (the dialog's, under Debug) and its bitmap (an inspection folder's, with debug output on).
struct MethodView {
  const char* window = nullptr;  // null: no view
  const char* bitmap = nullptr;
};
// The texture estimator's score map with the estimate; for the fused method the joint map of
// texture and lines with both methods' points, the lines of the crossing and the kept point.
inline constexpr MethodView kTextureVotesView{"Texture votes", "Texture votes.bmp"};
// The surface estimator's pixels alike to the surface, its two borders and their crossing.
inline constexpr MethodView kSurfaceView{"Surface", "Surface.bmp"};
// Every view there is, in the order a method shows them.
inline constexpr std::array<MethodView, 2> kMethodViews = {kTextureVotesView, kSurfaceView};

struct MethodTraits {
  const char* name = nullptr;         // what --method takes; null past the last method
  const char* description = nullptr;  // one line on what the method does, for help texts
  // Whether its estimate leaves the edge method's long lines, and the texture vote's score map,
  // to look at (the Python module's evidence()).
  bool lineEvidence = false;
  bool textureEvidence = false;
  // The views it shows of its own, in order; the rest have no window.
  std::array<MethodView, kMethodViews.size()> views{};
};

// A method's row. The switch has no default, so a method left out of it fails to compile (the
// build makes a switch that misses an enumerator an error).
constexpr MethodTraits MethodTraitsOf(EstimationMethod method) {
  switch (method) {
    case EstimationMethod::kEdges:
      return {"edges",
              "long straight edges extended into lines that vote (the program's own method)",
              true,
              false,
              {}};
    case EstimationMethod::kTexture:
      return {"texture",
              "the orientation of the surface's texture, pixels voting along it (best on unpaved "
              "roads)",
              false,
              true,
              {kTextureVotesView}};
    case EstimationMethod::kFused:
      return {"fused",
              "both, the picture's own evidence choosing between them (best overall, costs both)",
              true,
              true,
              {kTextureVotesView, kSurfaceView}};
    case EstimationMethod::kSurface:
      return {"surface",
              "the walkway's own surface from the bottom of the picture, its two borders crossing",
              false,
              false,
              {kSurfaceView}};
  }
  return {};
}

namespace method_table_detail {
constexpr int CountMethods() {
  int count = 0;
  while (MethodTraitsOf(static_cast<EstimationMethod>(count)).name != nullptr) ++count;
  return count;
}
}  // namespace method_table_detail

// How many methods there are; MethodAt(0) ... MethodAt(kMethodCount - 1) are all of them, in the
// order of the enumeration (the order of every list and help text).
inline constexpr int kMethodCount = method_table_detail::CountMethods();
constexpr EstimationMethod MethodAt(int index) { return static_cast<EstimationMethod>(index); }

// "edges", "texture", "fused", "surface".
const char* MethodName(EstimationMethod method);
// The method of that name; nothing for any other text.
std::optional<EstimationMethod> ParseMethodName(const std::string& name);
// Every name, in the order above.
std::vector<std::string> MethodNames();
// One line on what the method does, for help texts.
const char* MethodDescription(EstimationMethod method);
// The views of the method's row, in order.
std::vector<MethodView> MethodViews(EstimationMethod method);
// Whether the method's row lists the view of that window.
bool ShowsView(EstimationMethod method, const MethodView& view);
// "NAME: description" for every method, " (default)" after the default's name, for help texts.
std::vector<std::string> MethodHelpLines();

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_ESTIMATION_METHOD_H_
