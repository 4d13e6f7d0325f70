// The opt-in folder of real labelled photographs. The repository carries no photographs (their
// terms are not ours to grant), so the tests over real pictures run only for whoever points
// TRELLON_REAL_PICTURES at such a folder: NAME.bmp with its ground truth NAME.txt beside it.
// Without the variable those tests report themselves as not run.
#ifndef TRELLON_TESTING_REAL_PICTURES_H_
#define TRELLON_TESTING_REAL_PICTURES_H_

#include <filesystem>
#include <optional>
#include <vector>

namespace trellon::testing {

inline constexpr char kRealPicturesVariable[] = "TRELLON_REAL_PICTURES";
inline constexpr char kRealPicturesNotRun[] =
    "not run: set TRELLON_REAL_PICTURES to a folder of labelled pictures (NAME.bmp, NAME.txt)";

// The folder the variable names, or nothing when it is unset or empty.
std::optional<std::filesystem::path> RealPictureFolder();

// The folder's pictures (*.bmp), sorted by name. Throws std::runtime_error when the variable
// names something that is not a folder: a mistyped path must fail, not pass as "not run".
std::vector<std::filesystem::path> RealPictures(const std::filesystem::path& folder);

}  // namespace trellon::testing

#endif  // TRELLON_TESTING_REAL_PICTURES_H_
