/*
 * Prints the table of method settings, either as aligned text columns or as a JSON array. Both
 * forms walk MethodSettings() in its own order and take each default from a freshly constructed
 * MethodOptions, so the listing follows the code's defaults without a second copy of them to
 * maintain.
 */
#include "cli/settings_command.h"

#include <algorithm>
#include <cstring>

#include "cli/exit_codes.h"
#include "estimation/method_options.h"
#include "evaluation/picture_record.h"

namespace trellon::cli {

SettingsCommand::SettingsCommand(CLI::App* program)
    : Command(program, "settings", {"[--json]"},
              "Lists the methods' settings that --set NAME=VALUE changes.\n"
              "Prints each setting's name, default, allowed values and what it does, for the\n"
              "edge method (edges.), the texture (texture.), the surface (surface.) and the\n"
              "fused method's rule (fusion.); the fused method reads all four. estimate, batch,\n"
              "compare and video take --set, repeatable; the defaults are the methods as they\n"
              "are, the edge method's the specified ones.",
              "", "") {
  json_ = AddFlag("--json", "print a JSON array of {name, default, range, doc} objects");
}

int SettingsCommand::Run(Console& console) {
  if (!arguments().empty()) return UsageError("takes no argument", console);
  const MethodOptions defaults;
  std::ostream& out = console.out();
  if (json_->count() > 0) {
    out << "[";
    bool first = true;
    for (const MethodSetting& setting : MethodSettings()) {
      // The separator goes before each object, which leaves no comma after the last one. The
      // default is written without quotes, unlike the other three values, so its text must itself
      // be valid JSON.
      out << (first ? "\n" : ",\n") << "{\"name\":" << JsonString(setting.name)
          << ",\"default\":" << setting.text(defaults)
          << ",\"range\":" << JsonString(setting.range.Text())
          << ",\"doc\":" << JsonString(setting.doc) << "}";
      first = false;
    }
    out << "\n]\n";
    return kExitOk;
  }
  // Each column as wide as its widest entry, its heading included.
  size_t nameWidth = std::strlen("name"), defaultWidth = std::strlen("default"),
         rangeWidth = std::strlen("allowed");
  // A first pass over the settings, since no row can be padded before the widest entry is known.
  for (const MethodSetting& setting : MethodSettings()) {
    nameWidth = std::max(nameWidth, setting.name.size());
    defaultWidth = std::max(defaultWidth, setting.text(defaults).size());
    rangeWidth = std::max(rangeWidth, setting.range.Text().size());
  }
  // Fills the text to the column width and adds two spaces as a gap: "name" in a column of 10 gets
  // 6 + 2 = 8. The min keeps the unsigned subtraction from wrapping if a text were longer than its
  // column.
  const auto pad = [](const std::string& text, size_t width) {
    return text + std::string(width - std::min(width, text.size()) + 2, ' ');
  };
  out << pad("name", nameWidth) << pad("default", defaultWidth) << pad("allowed", rangeWidth)
      << "what it does\n";
  for (const MethodSetting& setting : MethodSettings()) {
    out << pad(setting.name, nameWidth) << pad(setting.text(defaults), defaultWidth)
        << pad(setting.range.Text(), rangeWidth) << setting.doc << "\n";
  }
  return kExitOk;
}

}  // namespace trellon::cli
