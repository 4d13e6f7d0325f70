/*
 * Lists a folder's entries by wildcard name patterns, and words a hint for the user when the
 * patterns find nothing there. The patterns are the default one or come from a comma-separated
 * text. ListPictures and NoPictureHint each walk one level of the folder and put the bare entry
 * names through the same matcher, so the hint and the list agree on what counts as a match. The
 * list is then sorted with LessIgnoringCase, because a directory iterator gives entries in no
 * fixed order.
 */
#include "evaluation/picture_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace trellon {

namespace {
// tolower is undefined for a negative value other than EOF, and a plain char above 0x7F may be
// negative, hence the cast to unsigned char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char ca = Lower(a[i]);
    const char cb = Lower(b[i]);
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not the platform's
    // char is signed.
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached for names such as "A.bmp" and "a.bmp". Without this tie-break they would count as
  // equal, and std::sort, which is not stable, could leave them in either order.
  return a < b;
}

bool MatchesPicturePattern(const std::string& name) {
  static const std::string kSuffix = ".bmp";
  // Keeps the unsigned subtraction below from wrapping round for names shorter than the suffix.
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
  return ListPictures(folder, DefaultPicturePatterns(), ok);
}

PicturePatterns DefaultPicturePatterns() { return {"*.bmp"}; }

bool ParsePicturePatterns(const std::string& text, PicturePatterns* patterns, std::string* why) {
  patterns->clear();
  size_t start = 0;
  while (true) {
    // For "*.png,*.jpg" the first comma is at 5, giving "*.png" and a new start of 6. After a
    // trailing comma start equals the text's size, substr returns an empty string, and the text is
    // refused as holding an empty pattern.
    const size_t comma = text.find(',', start);
    const std::string pattern =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (pattern.empty()) {
      *why = "an empty picture pattern in \"" + text + "\" (give patterns such as '*.png,*.jpg')";
      return false;
    }
    if (pattern.find('/') != std::string::npos) {
      *why = "a picture pattern matches names inside the folder, not paths: \"" + pattern + "\"";
      return false;
    }
    patterns->push_back(pattern);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

std::string JoinPicturePatterns(const PicturePatterns& patterns) {
  std::string text;
  for (const std::string& pattern : patterns) text += (text.empty() ? "" : ",") + pattern;
  return text;
}

// After a '*', a mismatch moves back to just behind that star and lets it take one more character.
// For "a.b.bmp" against "*.bmp", the try at the first dot fails at 'm', and the star grows until
// it covers "a.b" and ".bmp" fits the rest.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
  // Greedy matching that backs up to the latest '*': linear in practice, never exponential.
  size_t n = 0, p = 0;
  size_t starAt = std::string::npos, nameAtStar = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      nameAtStar = n;
    } else if (starAt != std::string::npos) {
      p = starAt + 1;
      n = ++nameAtStar;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so the pattern matches only if nothing but stars was left of it.
  return p == pattern.size();
}

namespace {

bool MatchesAny(const std::string& name, const PicturePatterns& patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return MatchesPattern(name, pattern); });
}

// The picture kinds OpenCV's decoders read, by the name's extension.
bool IsPictureExtension(const std::string& extension) {
  static const std::set<std::string> kExtensions = {
      "bmp", "dib", "jpg", "jpeg", "jpe", "jp2", "png",  "webp", "pbm", "pgm", "ppm",
      "pxm", "pnm", "pfm", "sr",   "ras", "tif", "tiff", "exr",  "hdr", "pic"};
  return kExtensions.count(extension) > 0;
}

}  // namespace

std::string NoPictureHint(const std::string& folder, const PicturePatterns& patterns,
                          const std::string& option) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return "";
  std::map<std::string, int> kinds;  // extension in lower case -> files
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    // One match, file or folder, means the list is not empty, so no hint is due.
    if (MatchesAny(name, patterns)) return "";
    std::error_code ignored;
    const size_t dot = name.rfind('.');
    // A dot in first place marks a hidden name such as ".png", not an extension.
    if (dot == std::string::npos || dot == 0 || it->is_directory(ignored)) continue;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), Lower);
    if (IsPictureExtension(extension)) ++kinds[extension];
  }
  if (kinds.empty()) return "";
  // The map hands the kinds over in alphabetical order and the stable sort keeps that order among
  // equal counts. With 3 jpg, 10 png and 3 bmp files the hint says "10 *.png, 3 *.bmp and 3 *.jpg"
  // and suggests '*.png,*.bmp,*.jpg'.
  std::vector<std::pair<std::string, int>> byCount(kinds.begin(), kinds.end());
  std::stable_sort(byCount.begin(), byCount.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string holds, suggested;
  for (size_t i = 0; i < byCount.size(); ++i) {
    if (i > 0) holds += i + 1 == byCount.size() ? " and " : ", ";
    holds += std::to_string(byCount[i].second) + " *." + byCount[i].first;
    suggested += (i > 0 ? ",*." : "*.") + byCount[i].first;
  }
  std::string wanted;
  for (const std::string& pattern : patterns) wanted += (wanted.empty() ? "" : " or ") + pattern;
  return "no " + wanted + " picture in " + folder + "; it holds " + holds + ": " + option + "'" +
         suggested + "'";
}

std::vector<std::string> ListPictures(const std::string& folder, const PicturePatterns& patterns,
                                      bool* ok) {
  namespace fs = std::filesystem;
  std::vector<std::string> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // An unreadable folder and one without matches both give an empty list; only *ok tells them
  // apart.
  if (ok != nullptr) *ok = !error;
  if (error) return entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (!MatchesAny(name, patterns)) continue;
    std::error_code ignored;
    // The pattern has seen the bare name; the brackets go on before sorting and so take part in
    // the order. '[' lies between the digits and the lower-case letters, which puts "[old.bmp]"
    // after "1.bmp" and before "a.bmp". An entry whose type cannot be read is listed as a file.
    entries.push_back(it->is_directory(ignored) ? "[" + name + "]" : name);
  }
  std::sort(entries.begin(), entries.end(), LessIgnoringCase);
  return entries;
}

}  // namespace trellon
