// Ground-truth files: a text file beside each picture, its name the picture's path with every
// ".bmp" replaced by ".txt" (case-sensitive). Lines 1 to 4 are ignored; line 5 holds the vanishing
// point as two decimal integers "x y" (pixels, x from the left, y from the top), both above 0.
// Files written on Windows (CRLF line ends) read the same.
#ifndef TRELLON_EVALUATION_GROUND_TRUTH_H_
#define TRELLON_EVALUATION_GROUND_TRUTH_H_

#include <string>

namespace trellon {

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

}  // namespace trellon

#endif  // TRELLON_EVALUATION_GROUND_TRUTH_H_
