#include "cli/command_help.h"

#include <sstream>
#include <utility>

namespace trellon::cli {

namespace {

// Wide enough for "--plot FILE.png" and its indent.
constexpr std::size_t kNameColumn = 20;

}  // namespace

CommandHelp::CommandHelp(std::string usage) : usage_(std::move(usage)) {
  column_width(kNameColumn);
  label("Positionals", "Arguments");
}

std::string CommandHelp::make_help(const CLI::App* app, std::string /*name*/,
                                   CLI::AppFormatMode mode) const {
  std::ostringstream out;
  // The summary stands apart from the details.
  std::string description = app->get_description();
  const std::size_t summaryEnd = description.find('\n');
  if (summaryEnd != std::string::npos) description.insert(summaryEnd, "\n");
  out << make_usage(app, "") << "\n" << description << "\n";
  out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode);
  if (!app->get_footer().empty()) out << "\n" << make_footer(app);
  return out.str();
}

std::string CommandHelp::make_usage(const CLI::App* /*app*/, std::string /*name*/) const {
  return usage_ + "\n";
}

// Only the value name the command gave ("N", "DIR"): CLI11's own would add its type and
// "REQUIRED".
std::string CommandHelp::make_option_opts(const CLI::Option* option) const {
  const std::string& text = option->get_option_text();
  return text.empty() ? "" : " " + text;
}

// The program's list of commands shows each one's summary, the first line of its description.
std::string CommandHelp::make_subcommand(const CLI::App* command) const {
  const std::string& description = command->get_description();
  std::ostringstream out;
  CLI::detail::format_help(out, command->get_name(), description.substr(0, description.find('\n')),
                           column_width_);
  return out.str();
}

}  // namespace trellon::cli
