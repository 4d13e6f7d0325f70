// Ground-truth files: a text file beside each picture, its name the picture's path with every
// ".bmp" replaced by ".txt" (case-sensitive). Lines 1 to 4 are ignored; line 5 holds the vanishing
// point as two decimal integers "x y" (pixels, x from the left, y from the top), both above 0.
// Files written on Windows (CRLF line ends) read the same. At most five lines are read, each of at
// most kMaxGroundTruthLineBytes: a longer line ends the reading without a ground truth (no such
// file is a label, and an endless one would otherwise fill the memory).
//
// Beside that reading the batch keeps two things: the point with the fractions a fifth line of two
// plain decimal numbers carries ("320.5 240.25", sub-pixel; whole numbers read the same), and a
// note naming a fifth line that is anything else ("2.15e2 4.9e1" reads as (2, 4)), so that no
// label is read loosely unseen.
#ifndef TRELLON_EVALUATION_GROUND_TRUTH_H_
#define TRELLON_EVALUATION_GROUND_TRUTH_H_

#include <cstddef>
#include <string>

namespace trellon {

inline constexpr size_t kMaxGroundTruthLineBytes = size_t{64} << 20;

// The picture's path with every occurrence of ".bmp" replaced by ".txt"; unchanged without one.
std::string GroundTruthPath(const std::string& picturePath);

// Returns 1 and sets *x, *y when the picture's ground-truth file holds a valid point; otherwise 0
// and leaves them untouched. A path without ".bmp" has no ground truth (its file is the picture).
int ReadGroundTruth(const std::string& picturePath, int* x, int* y);

// The same for a picture listed in `folder` by its bare `name`: only the name has ".bmp" replaced,
// so a folder such as "set.bmp.d" is kept as it is.
int ReadGroundTruthIn(const std::string& folder, const std::string& name, int* x, int* y);

// Reads the ground-truth file at `truthPath` itself; anything but a regular file holds none.
int ReadGroundTruthFile(const std::string& truthPath, int* x, int* y);

// The fifth-line rule on its own: two blank-separated integers, both above 0.
int ParseGroundTruthLine(const std::string& line, int* x, int* y);

// One ground-truth file as read above, and what the batch keeps beside the rule's point.
struct GroundTruthReading {
  bool opened = false;  // a regular file that could be opened: it was meant as a ground truth
  bool valid = false;   // the fifth-line rule gave a point
  int x = 0;            // that point
  int y = 0;
  double exactX = 0;  // when valid: the point with the line's fractions when it is plain, else x, y
  double exactY = 0;
  bool plain = false;     // the fifth line is two plain decimal numbers above 0 and nothing else
  int linesRead = 0;      // whole or partial lines met, at most five
  int tooLongLine = 0;    // the line (1 to 5) longer than the bound; 0 for none
  std::string fifthLine;  // without its line end
};
GroundTruthReading ReadGroundTruthReading(const std::string& truthPath);

// "a.txt: line 5 \"2.15e2 4.9e1\" is not two plain numbers: read as (2, 4)", or "...: not scored";
// empty for a plain line and for a file that was not there.
std::string LooseGroundTruthNote(const std::string& truthPath, const GroundTruthReading& reading);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_GROUND_TRUTH_H_
