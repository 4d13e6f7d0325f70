/*
 * Lists the entries of one folder whose names end in .bmp, sorted ignoring case. Names are matched
 * before folders get their brackets, because the closing bracket would hide the suffix; sorting
 * comes last, so the brackets take part in the order.
 */
#include "evaluation/picture_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace trellon {

namespace {
// tolower is undefined for negative values other than EOF, so a signed char must pass through
// unsigned char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char ca = Lower(a[i]);
    const char cb = Lower(b[i]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool MatchesPicturePattern(const std::string& name) {
  static const std::string kSuffix = ".bmp";
  if (name.size() < kSuffix.size()) return false;
  for (size_t i = 0; i < kSuffix.size(); ++i) {
    if (Lower(name[name.size() - kSuffix.size() + i]) != kSuffix[i]) return false;
  }
  return true;
}

bool IsFolderEntry(const std::string& entry) {
  return entry.size() >= 2 && entry.front() == '[' && entry.back() == ']';
}

std::vector<std::string> ListPictures(const std::string& folder, bool* ok) {
  namespace fs = std::filesystem;
  std::vector<std::string> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (ok != nullptr) *ok = !error;
  if (error) return entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (!MatchesPicturePattern(name)) continue;
    std::error_code ignored;
    // If the type cannot be determined, is_directory returns false and the entry is listed as a
    // file.
    entries.push_back(it->is_directory(ignored) ? "[" + name + "]" : name);
  }
  std::sort(entries.begin(), entries.end(), LessIgnoringCase);
  return entries;
}

}  // namespace trellon
