/*
 * Looks up rows of the header's constexpr method table and keeps no state, so a new row reaches
 * the names, parser and help text without a change here.
 */
#include "estimation/estimation_method.h"

#include <cstring>

namespace trellon {

const char* MethodName(EstimationMethod method) {
  const char* name = MethodTraitsOf(method).name;
  // A value past the last method, such as a cast 4, gets an empty row with a null name and reads
  // as "edges".
  return name != nullptr ? name : MethodTraitsOf(kDefaultMethod).name;
}

std::optional<EstimationMethod> ParseMethodName(const std::string& name) {
  for (int i = 0; i < kMethodCount; ++i) {
    // The match is exact and case-sensitive; kMethodCount stops before the first null name, so
    // none is compared.
    if (name == MethodTraitsOf(MethodAt(i)).name) return MethodAt(i);
  }
  return std::nullopt;
}

std::vector<std::string> MethodNames() {
  std::vector<std::string> names;
  names.reserve(kMethodCount);
  for (int i = 0; i < kMethodCount; ++i) names.emplace_back(MethodTraitsOf(MethodAt(i)).name);
  return names;
}

std::vector<MethodView> MethodViews(EstimationMethod method) {
  std::vector<MethodView> views;
  for (const MethodView& view : MethodTraitsOf(method).views) {
    // Unused array slots have a null window: kSurface fills one of two, so one view is returned.
    if (view.window != nullptr) views.push_back(view);
  }
  return views;
}

bool ShowsView(EstimationMethod method, const MethodView& view) {
  for (const MethodView& own : MethodTraitsOf(method).views) {
    // Compares text, not addresses; view.window must not be null.
    if (own.window != nullptr && std::strcmp(own.window, view.window) == 0) return true;
  }
  return false;
}

std::vector<std::string> MethodHelpLines() {
  std::vector<std::string> lines;
  lines.reserve(kMethodCount);
  for (int i = 0; i < kMethodCount; ++i) {
    const MethodTraits traits = MethodTraitsOf(MethodAt(i));
    lines.push_back(std::string(traits.name) + (MethodAt(i) == kDefaultMethod ? " (default)" : "") +
                    ": " + traits.description);
  }
  return lines;
}

const char* MethodDescription(EstimationMethod method) {
  const char* description = MethodTraitsOf(method).description;
  return description != nullptr ? description : "";
}

}  // namespace trellon
