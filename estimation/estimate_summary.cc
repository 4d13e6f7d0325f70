/*
 * Builds each method's fixed stage list and fits measured times to it. StagesOfMethod composes a
 * list, MethodStages caches it, and the lookups below read the cached lists, matching stages by
 * the text of their names.
 */
#include "estimation/estimate_summary.h"

#include <array>
#include <cstring>
#include <optional>

#include "estimation/fused_estimator.h"
#include "pipeline/vanishing_point_estimator.h"
#include "surface/surface_estimator.h"
#include "texture/texture_estimator.h"

namespace trellon {

namespace {

// Each estimator's own list, as its results start out.
StageTimes EdgesStages() { return EstimateResult{}.stages; }
StageTimes TextureStages() { return TextureEstimate{}.stages; }
StageTimes SurfaceStages() { return SurfaceEstimate{}.stages; }

}  // namespace

// With stages of 4 and 6 ms and a beside stage of 9 ms the sum is 10, because the 9 ms overlap the
// caller's time.
double EstimateSummary::CallerStageMilliseconds() const {
  double sum = 0;
  for (const StageTime& stage : stages) {
    if (!stage.beside) sum += stage.ms;
  }
  return sum;
}

namespace {

StageTimes StagesOfMethod(EstimationMethod method) {
  switch (method) {
    case EstimationMethod::kEdges:
      return EdgesStages();
    case EstimationMethod::kTexture:
      return TextureStages();
    case EstimationMethod::kFused: {
      StageTimes stages = EdgesStages();
      for (const StageTimes& beside : {TextureStages(), SurfaceStages()}) {
        // Copied by value, so the beside mark stays out of the texture and surface methods' own
        // lists. The fused list has 3 + 3 + 2 + 2 = 10 stages.
        for (StageTime stage : beside) {
          stage.beside = true;
          stages.push_back(stage);
        }
      }
      stages.push_back({kFusedWaitStage});
      stages.push_back({kFusedRuleStage});
      return stages;
    }
    case EstimationMethod::kSurface:
      return SurfaceStages();
  }
  return {};
}

}  // namespace

// The lookup uses the enum's value as index, so MethodAt(i) must be the method whose value is i.
// The reference stays valid until the program ends.
const StageTimes& MethodStages(EstimationMethod method) {
  // Made from the estimators' default results, which the timed estimate need not build again.
  static const std::array<StageTimes, kMethodCount> stagesOfEach = [] {
    std::array<StageTimes, kMethodCount> stages;
    for (int i = 0; i < kMethodCount; ++i) stages[i] = StagesOfMethod(MethodAt(i));
    return stages;
  }();
  return stagesOfEach[static_cast<int>(method)];
}

std::vector<const char*> AllStageNames() {
  std::vector<const char*> names;
  for (int i = 0; i < kMethodCount; ++i) {
    for (const StageTime& stage : MethodStages(MethodAt(i))) {
      bool known = false;
      // Compares text, not pointers, since the fused method repeats the names of other methods'
      // stages.
      for (const char* name : names) known = known || std::strcmp(name, stage.name) == 0;
      if (!known) names.push_back(stage.name);
    }
  }
  return names;
}

bool StageRunsBeside(const std::string& methodName, const char* stage) {
  const std::optional<EstimationMethod> method = ParseMethodName(methodName);
  if (!method) return false;
  for (const StageTime& known : MethodStages(*method)) {
    if (std::strcmp(known.name, stage) == 0) return known.beside;
  }
  return false;
}

// Measured stages the method lacks are dropped; if a name occurs twice, the later time stands.
StageTimes OnMethodStages(EstimationMethod method, const StageTimes& stages) {
  StageTimes fixed = MethodStages(method);
  for (StageTime& stage : fixed) {
    for (const StageTime& measured : stages) {
      if (std::strcmp(measured.name, stage.name) == 0) stage.ms = measured.ms;
    }
  }
  return fixed;
}

}  // namespace trellon
