// The estimation methods a user can choose: the edge method (the program's own, the default
// everywhere), the texture-orientation estimator, the two fused, and the walkway-surface estimator.
// Names are the ones `--method` and the Python module take.
//
// A new method is one estimator class in a room of its own (as texture/), one row in the table of
// estimation_method.cc and one branch in MethodEstimator::Estimate; the still run, the frame run,
// the batch, the command line, the dialog and the Python module then offer it.
#ifndef TRELLON_ESTIMATION_ESTIMATION_METHOD_H_
#define TRELLON_ESTIMATION_ESTIMATION_METHOD_H_

#include <optional>
#include <string>
#include <vector>

namespace trellon {

enum class EstimationMethod { kEdges, kTexture, kFused, kSurface };

inline constexpr EstimationMethod kDefaultMethod = EstimationMethod::kEdges;

// "edges", "texture", "fused", "surface".
const char* MethodName(EstimationMethod method);
// The method of that name; nothing for any other text.
std::optional<EstimationMethod> ParseMethodName(const std::string& name);
// Every name, in the order above.
std::vector<std::string> MethodNames();
// One line on what the method does, for help texts.
const char* MethodDescription(EstimationMethod method);
// "NAME: description" for every method, " (default)" after the default's name, for help texts.
std::vector<std::string> MethodHelpLines();

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_ESTIMATION_METHOD_H_
