// The named settings of an estimator's options struct: one table row per setting a researcher may
// vary, with its name, what it does, the values it allows and the field it sets. The options
// structs' IsValid checks their fields against their own table, and the faces (the command line's
// --set, Python's settings) parse, check and list settings from the same rows, so a setting's
// name, range and message are the same wherever it is given. Standard C++ only: every estimator's
// room may include it.
#ifndef TRELLON_SETTINGS_SETTING_TABLE_H_
#define TRELLON_SETTINGS_SETTING_TABLE_H_

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace trellon {

// The values a setting allows: the numbers from `low` to `high`, each bound included or not;
// `whole` settings take whole numbers only, `odd` ones odd whole numbers.
struct SettingRange {
  double low = 0;
  double high = 0;
  bool lowIncluded = true;
  bool highIncluded = true;
  bool whole = false;
  bool odd = false;

  // "(0, 180)", "[1, 31], odd" and the like.
  std::string Text() const {
    std::string bounds = Bounds();
    if (odd) return bounds + ", odd";
    if (whole) return bounds + ", whole";
    return bounds;
  }
  // Empty when `value` lies in the range; else what it must be, for a message.
  std::string Problem(double value) const {
    const bool inside = std::isfinite(value) && (lowIncluded ? value >= low : value > low) &&
                        (highIncluded ? value <= high : value < high);
    const bool integral = std::isfinite(value) && std::floor(value) == value;
    const bool ok = inside && (!whole || integral) &&
                    (!odd || (integral && std::fmod(std::fabs(value), 2.0) == 1.0));
    if (ok) return "";
    const char* kind = odd ? "an odd whole number in " : whole ? "a whole number in " : "in ";
    return std::string("must be ") + kind + Bounds() + ", not " + Number(value);
  }

  // The shortest text that reads back as `value`, in double or in single precision (0.015f is
  // "0.015", not 0.014999999664723873).
  static std::string Number(double value) {
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, value);
      if (std::strtod(text, nullptr) == value) break;
    }
    return text;
  }
  static std::string Number(float value) {
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
      if (std::strtof(text, nullptr) == value) break;
    }
    return text;
  }

 private:
  std::string Bounds() const {
    return (lowIncluded ? "[" : "(") + Number(low) + ", " + Number(high) +
           (highIncluded ? "]" : ")");
  }
};

// One setting of the options struct `Options`: a float, double or int field.
template <class Options>
struct Setting {
  using Field = std::variant<float Options::*, double Options::*, int Options::*>;

  const char* name;  // snake_case, as the faces take it
  const char* doc;   // one sentence, with the unit
  SettingRange range;
  Field field;

  double Get(const Options& options) const {
    return std::visit([&](auto member) { return static_cast<double>(options.*member); }, field);
  }
  // Sets the field to `value`, which must lie in the range (Problem empty): a value outside the
  // field's type would not convert.
  void Set(Options* options, double value) const {
    std::visit(
        [&](auto member) {
          using Value = std::remove_reference_t<decltype(options->*member)>;
          options->*member = static_cast<Value>(value);
        },
        field);
  }
  // The field's value as the shortest text that reads back the same in the field's type.
  std::string Text(const Options& options) const {
    return std::visit(
        [&](auto member) {
          const auto value = options.*member;
          if constexpr (std::is_same_v<decltype(value), const float>) {
            return SettingRange::Number(value);
          } else {
            return SettingRange::Number(static_cast<double>(value));
          }
        },
        field);
  }
  // Empty when the value is allowed; else "NAME must be in [LOW, HIGH], not VALUE".
  std::string Problem(double value) const {
    const std::string problem = range.Problem(value);
    return problem.empty() ? problem : std::string(name) + " " + problem;
  }
};

// IsValid's body: true when every field of `options` lies in its row's range; else false with
// *why (unless null) saying which setting is wrong and what it allows.
template <class Options>
bool SettingsValid(const Options& options, const std::vector<Setting<Options>>& table,
                   std::string* why) {
  for (const Setting<Options>& setting : table) {
    const std::string problem = setting.Problem(setting.Get(options));
    if (problem.empty()) continue;
    if (why != nullptr) *why = problem;
    return false;
  }
  return true;
}

}  // namespace trellon

#endif  // TRELLON_SETTINGS_SETTING_TABLE_H_
