#include "evaluation/ground_truth.h"

#include <cerrno>
#include <climits>
#include <cstdio>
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
  const GroundTruthReading reading = ReadGroundTruthReading(truthPath);
  if (!reading.valid) return 0;
  *x = reading.x;
  *y = reading.y;
  return 1;
}

namespace {

// Reads one line, its line feed dropped, keeping at most `keep` of its bytes in *line and reading
// no further than `limit` bytes. False at the end of the file (nothing read) or for a longer line
// (*tooLong set).
bool ReadBoundedLine(std::streambuf& in, size_t keep, size_t limit, std::string* line,
                     bool* tooLong) {
  line->clear();
  size_t length = 0;
  for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
    if (c == '\n') return true;
    if (length == limit) {
      *tooLong = true;
      return false;
    }
    if (length++ < keep) line->push_back(static_cast<char>(c));
  }
  return length > 0;
}

// "320", "320.5": digits with an optional fraction, and a whole part the rule reads as it is.
bool IsPlainNumber(const std::string& token) {
  const size_t dot = token.find('.');
  const std::string whole = token.substr(0, dot);
  if (whole.empty() || whole.size() > 10) return false;
  if (whole.find_first_not_of("0123456789") != std::string::npos) return false;
  if (std::strtoll(whole.c_str(), nullptr, 10) > INT_MAX) return false;
  if (dot == std::string::npos) return true;
  const std::string fraction = token.substr(dot + 1);
  return !fraction.empty() && fraction.find_first_not_of("0123456789") == std::string::npos;
}

// The line for a message: control bytes shown as escapes, at most 60 bytes of it.
std::string Quoted(const std::string& line) {
  constexpr size_t kShown = 60;
  std::string text = "\"";
  for (size_t i = 0; i < line.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\t') {
      text += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      text += escape;
    } else {
      text += static_cast<char>(c);
    }
  }
  if (line.size() > kShown) text += "...";
  return text + "\"";
}

}  // namespace

GroundTruthReading ReadGroundTruthReading(const std::string& truthPath) {
  GroundTruthReading reading;
  // Only a regular file can hold a ground truth: opening a named pipe would wait for a writer
  // forever, and a device such as /dev/zero would fill one endless line.
  std::error_code error;
  if (!std::filesystem::is_regular_file(truthPath, error)) return reading;
  std::ifstream file(truthPath, std::ios::binary);
  if (!file) return reading;
  reading.opened = true;
  std::string line;
  for (int i = 1; i <= kPointLine; ++i) {
    bool tooLong = false;
    // Only the fifth line is kept. A read past the end of the file leaves an empty line.
    if (ReadBoundedLine(*file.rdbuf(), i == kPointLine ? kMaxGroundTruthLineBytes : 0,
                        kMaxGroundTruthLineBytes, &line, &tooLong)) {
      reading.linesRead = i;
    } else if (tooLong) {
      reading.tooLongLine = i;
      return reading;
    }
  }
  // Text-mode reading drops the carriage return of a Windows line end.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  reading.fifthLine = line;
  reading.valid = ParseGroundTruthLine(line, &reading.x, &reading.y) == 1;
  if (!reading.valid) return reading;
  reading.exactX = reading.x;
  reading.exactY = reading.y;
  size_t pos = 0;
  std::string first, second, third;
  reading.plain = NextToken(line, &pos, &first) && NextToken(line, &pos, &second) &&
                  !NextToken(line, &pos, &third) && IsPlainNumber(first) && IsPlainNumber(second);
  if (reading.plain) {
    reading.exactX = std::strtod(first.c_str(), nullptr);
    reading.exactY = std::strtod(second.c_str(), nullptr);
  }
  return reading;
}

std::string LooseGroundTruthNote(const std::string& truthPath, const GroundTruthReading& reading) {
  if (!reading.opened || reading.plain) return "";
  std::string what;
  if (reading.tooLongLine > 0) {
    what = "line " + std::to_string(reading.tooLongLine) + " is longer than " +
           std::to_string(kMaxGroundTruthLineBytes) + " bytes";
  } else if (reading.linesRead < kPointLine) {
    what = "has no line 5";
  } else {
    what = "line 5 " + Quoted(reading.fifthLine) + " is not two plain numbers above 0";
  }
  const std::string outcome = reading.valid ? "read as (" + std::to_string(reading.x) + ", " +
                                                  std::to_string(reading.y) + ")"
                                            : "not scored";
  return "ground truth " + truthPath + ": " + what + ": " + outcome;
}

}  // namespace trellon
