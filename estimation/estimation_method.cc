#include "estimation/estimation_method.h"

namespace trellon {

const char* MethodName(EstimationMethod method) {
  const char* name = MethodTraitsOf(method).name;
  return name != nullptr ? name : MethodTraitsOf(kDefaultMethod).name;
}

std::optional<EstimationMethod> ParseMethodName(const std::string& name) {
  for (int i = 0; i < kMethodCount; ++i) {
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
