/*
 * Joins the four parts' settings tables into one list under full names, and answers every lookup,
 * check, assignment and listing from that list. An assignment in text form passes from
 * ApplyMethodSetting, which parses it, to SetMethodSetting, which checks it and tries it on a copy
 * before the caller's options change. The list is built on first use and shared from then on.
 */
#include "estimation/method_options.h"

#include <cerrno>
#include <cstdlib>

namespace trellon {

namespace {

// The rows of one part's table under the part's name.
template <class Part>
void AddPart(const char* partName, Part MethodOptions::*part,
             const std::vector<Setting<Part>>& table, std::vector<MethodSetting>* all) {
  // The lambdas capture the row by value along with the pointer to the part's member, so each one
  // works on whatever MethodOptions it is given and needs nothing from the part's table later. For
  // the edges part, "support_angle" becomes "edges.support_angle".
  for (const Setting<Part>& row : table) {
    all->push_back({std::string(partName) + "." + row.name, row.doc, row.range,
                    [part, row](const MethodOptions& o) { return row.Get(o.*part); },
                    [part, row](MethodOptions* o, double v) { row.Set(&(o->*part), v); },
                    [part, row](const MethodOptions& o) { return row.Text(o.*part); }});
  }
}

// The part's message starts with the setting's short name, so putting the part and a dot in front
// makes it the full name. *why is written only on failure.
template <class Part>
bool PartValid(const char* partName, const Part& part, std::string* why) {
  std::string problem;
  if (part.IsValid(&problem)) return true;
  if (why != nullptr) *why = std::string(partName) + "." + problem;
  return false;
}

// IsValid and MethodSettings pick these by index, so a change of order here must be made in both.
constexpr const char* kParts[] = {"edges", "texture", "surface", "fusion"};

}  // namespace

bool MethodOptions::IsValid(std::string* why) const {
  // Stops at the first invalid part, so *why describes that one alone.
  return PartValid(kParts[0], edges, why) && PartValid(kParts[1], texture, why) &&
         PartValid(kParts[2], surface, why) && PartValid(kParts[3], fusion, why);
}

std::string MethodSetting::Problem(double value) const {
  const std::string problem = range.Problem(value);
  return problem.empty() ? problem : name + " " + problem;
}

// A static local is initialised once, even with several threads, and is not changed afterwards, so
// pointers from FindMethodSetting stay good.
const std::vector<MethodSetting>& MethodSettings() {
  static const std::vector<MethodSetting> all = [] {
    std::vector<MethodSetting> rows;
    AddPart(kParts[0], &MethodOptions::edges, EdgeSettings(), &rows);
    AddPart(kParts[1], &MethodOptions::texture, TextureSettings(), &rows);
    AddPart(kParts[2], &MethodOptions::surface, SurfaceSettings(), &rows);
    AddPart(kParts[3], &MethodOptions::fusion, FusionSettings(), &rows);
    return rows;
  }();
  return all;
}

const MethodSetting* FindMethodSetting(const std::string& name) {
  for (const MethodSetting& setting : MethodSettings()) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

std::string UnknownSettingProblem(const std::string& name) {
  std::string problem = "unknown setting \"" + name + "\"";
  // Without a dot, find gives npos and the whole name is taken as the part: "edges" alone still
  // lists the edges settings.
  const std::string part = name.substr(0, name.find('.'));
  std::string known;
  for (const MethodSetting& setting : MethodSettings()) {
    // The dot is part of the comparison, so "edge" does not match "edges.support_angle".
    if (setting.name.compare(0, part.size() + 1, part + ".") != 0) continue;
    known += (known.empty() ? "" : ", ") + setting.name.substr(part.size() + 1);
  }
  if (!known.empty()) return problem + "; the " + part + " settings are " + known;
  return problem + "; a setting's name starts with edges., texture., surface. or fusion.";
}

bool SetMethodSetting(const std::string& name, double value, MethodOptions* options,
                      std::string* why) {
  const MethodSetting* setting = FindMethodSetting(name);
  // The value is checked before it reaches the setter, whose contract is to receive allowed values
  // only.
  std::string problem = setting == nullptr ? UnknownSettingProblem(name) : setting->Problem(value);
  if (problem.empty()) {
    // A single-precision field rounds the value, which may then touch an open bound (0.99999999
    // becomes 1): the value kept is checked too.
    MethodOptions set = *options;
    setting->set(&set, value);
    problem = setting->Problem(setting->get(set));
    if (problem.empty()) {
      *options = set;
      return true;
    }
  }
  if (why != nullptr) *why = problem;
  return false;
}

bool ApplyMethodSetting(const std::string& assignment, MethodOptions* options, std::string* why) {
  const size_t equals = assignment.find('=');
  const auto fail = [&](const std::string& problem) {
    if (why != nullptr) *why = problem;
    return false;
  };
  if (equals == std::string::npos) {
    return fail("\"" + assignment + "\" is no NAME=VALUE setting");
  }
  const std::string name = assignment.substr(0, equals);
  const std::string text = assignment.substr(equals + 1);
  // The name is checked before the number, so a misspelt name is what gets reported when both are
  // wrong.
  if (FindMethodSetting(name) == nullptr) return fail(UnknownSettingProblem(name));
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an older ERANGE would
  // otherwise refuse a good number.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, since strtod then leaves end at the start, which is also the
  // end. "5x" stops at the x and 1e999 sets ERANGE; "nan" parses and is left to the range check.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) {
    return fail(name + " needs a number, not \"" + text + "\"");
  }
  return SetMethodSetting(name, value, options, why);
}

std::vector<std::string> ChangedMethodSettings(const MethodOptions& options) {
  const MethodOptions defaults;
  std::vector<std::string> changed;
  for (const MethodSetting& setting : MethodSettings()) {
    const double value = setting.get(options);
    // Exact comparison: a setting given its default value again counts as unchanged.
    if (value == setting.get(defaults)) continue;
    changed.push_back(setting.name + "=" + setting.text(options));
  }
  return changed;
}

}  // namespace trellon
