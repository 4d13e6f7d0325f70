#include "estimation/estimation_method.h"

namespace trellon {

namespace {

struct MethodEntry {
  EstimationMethod method;
  const char* name;
  const char* description;
};

constexpr MethodEntry kMethods[] = {
    {EstimationMethod::kEdges, "edges",
     "long straight edges extended into lines that vote (the program's own method)"},
    {EstimationMethod::kTexture, "texture",
     "the orientation of the surface's texture, pixels voting along it (best on unpaved roads)"},
    {EstimationMethod::kFused, "fused",
     "both, the picture's own evidence choosing between them (best overall, costs both)"},
    {EstimationMethod::kSurface, "surface",
     "the walkway's own surface from the bottom of the picture, its two borders crossing"},
};

}  // namespace

const char* MethodName(EstimationMethod method) {
  for (const MethodEntry& entry : kMethods) {
    if (entry.method == method) return entry.name;
  }
  return "edges";
}

std::optional<EstimationMethod> ParseMethodName(const std::string& name) {
  for (const MethodEntry& entry : kMethods) {
    if (name == entry.name) return entry.method;
  }
  return std::nullopt;
}

std::vector<std::string> MethodNames() {
  std::vector<std::string> names;
  for (const MethodEntry& entry : kMethods) names.emplace_back(entry.name);
  return names;
}

std::vector<std::string> MethodHelpLines() {
  std::vector<std::string> lines;
  for (const MethodEntry& entry : kMethods) {
    lines.push_back(std::string(entry.name) + (entry.method == kDefaultMethod ? " (default)" : "") +
                    ": " + entry.description);
  }
  return lines;
}

const char* MethodDescription(EstimationMethod method) {
  for (const MethodEntry& entry : kMethods) {
    if (entry.method == method) return entry.description;
  }
  return "";
}

}  // namespace trellon
