/*
 * Wraps std::filesystem for callers that hold UTF-8 strings. The calls that touch the disk use the
 * error_code overloads, so a failure comes back as false or an empty string, or is dropped,
 * instead of being thrown.
 */
#include "app/platform/file_system.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace trellon {

namespace fs = std::filesystem;

bool SetWorkingDirectory(const std::string& folder) {
  std::error_code error;
  fs::current_path(fs::u8path(folder), error);
  return !error;
}

std::string WorkingDirectory() {
  std::error_code error;
  const fs::path path = fs::current_path(error);
  return error ? std::string() : path.u8string();
}

void DeleteFileQuietly(const std::string& path) {
  std::error_code ignored;
  // Needed because fs::remove would also delete an empty folder.
  if (fs::is_directory(fs::u8path(path), ignored)) return;  // files only
  fs::remove(fs::u8path(path), ignored);
}

bool EnumerateFolder(const std::string& folder, std::vector<std::string>* names) {
  std::error_code error;
  fs::directory_iterator it(fs::u8path(folder), error);
  if (error) return false;
  // Cleared only once the folder has opened, so a failed call leaves the caller's list untouched.
  names->clear();
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    names->push_back(it->path().filename().u8string());
  }
  return true;
}

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ToUpper(std::string text) {
  // The cast matters: toupper is undefined for negative values, which UTF-8 bytes can be as char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string FileNameOf(const std::string& path) { return fs::u8path(path).filename().u8string(); }

}  // namespace trellon
