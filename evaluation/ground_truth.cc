#include "evaluation/ground_truth.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace trellon {

namespace {

constexpr int kPointLine = 5;

// Decimal-to-long conversion: optional white space and sign, digits up to the first non-digit, no
// digits give 0. Values beyond 32 bits saturate instead of wrapping into a different point.
int ToInt(const std::string& token) {
  errno = 0;
  const long long value = std::strtoll(token.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Next token of `line` split at blanks (the blank character only), starting at *pos.
bool NextToken(const std::string& line, size_t* pos, std::string* token) {
  const size_t start = line.find_first_not_of(' ', *pos);
  if (start == std::string::npos) return false;
  size_t end = line.find(' ', start);
  if (end == std::string::npos) end = line.size();
  *token = line.substr(start, end - start);
  *pos = end;
  return true;
}

}  // namespace

std::string GroundTruthPath(const std::string& picturePath) {
  static const std::string kFrom = ".bmp";
  static const std::string kTo = ".txt";
  std::string path = picturePath;
  for (size_t at = path.find(kFrom); at != std::string::npos;
       at = path.find(kFrom, at + kTo.size())) {
    path.replace(at, kFrom.size(), kTo);
  }
  return path;
}

int ParseGroundTruthLine(const std::string& line, int* x, int* y) {
  size_t pos = 0;
  std::string first, second;
  if (!NextToken(line, &pos, &first)) return 0;
  if (!NextToken(line, &pos, &second)) return 0;
  const int gx = ToInt(first);
  const int gy = ToInt(second);
  if (gx <= 0 || gy <= 0) return 0;
  *x = gx;
  *y = gy;
  return 1;
}

int ReadGroundTruth(const std::string& picturePath, int* x, int* y) {
  // A name without ".bmp" ("A.BMP") maps to itself: the picture is never its own ground truth,
  // and its bytes could otherwise read as a point.
  const std::string truthPath = GroundTruthPath(picturePath);
  if (truthPath == picturePath) return 0;
  return ReadGroundTruthFile(truthPath, x, y);
}

int ReadGroundTruthIn(const std::string& folder, const std::string& name, int* x, int* y) {
  const std::string truthName = GroundTruthPath(name);
  if (truthName == name) return 0;  // as above: no ground-truth name, no ground truth
  return ReadGroundTruthFile((std::filesystem::path(folder) / truthName).string(), x, y);
}

int ReadGroundTruthFile(const std::string& truthPath, int* x, int* y) {
  // Only a regular file can hold a ground truth: opening a named pipe would wait for a writer
  // forever, and a device such as /dev/zero would fill one endless line.
  std::error_code error;
  if (!std::filesystem::is_regular_file(truthPath, error)) return 0;
  std::ifstream file(truthPath, std::ios::binary);
  if (!file) return 0;
  std::string line;
  for (int i = 0; i < kPointLine; ++i) {
    // A read past the end of the file leaves an empty line.
    if (!std::getline(file, line)) line.clear();
  }
  // Text-mode reading drops the carriage return of a Windows line end.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return ParseGroundTruthLine(line, x, y);
}

}  // namespace trellon
