// The rendered scene sets that tests and benchmarks read: walkway scenes made by the project's own
// generator inside the build tree, each NAME.bmp with its ground truth NAME.txt beside it. A set
// is rendered once per build (the "render_test_scenes" test fixture does it before the tests that
// need it) and found already rendered afterwards; the same set always holds the same bytes.
#ifndef TRELLON_TESTING_TEST_SCENES_H_
#define TRELLON_TESTING_TEST_SCENES_H_

#include <filesystem>
#include <string>
#include <vector>

namespace trellon::testing {

// The sets, by name. Sizes in pixels; the generator's seeds and options are fixed in the table of
// test_scenes.cc.
inline constexpr char kDemoScenes[] = "demo";    // 24 at 640x480: the demo, many segments
inline constexpr char kSmallScenes[] = "small";  // 48 at 320x240
inline constexpr char kLargeScenes[] = "large";  // 4 at 1280x960
inline constexpr char kFewSegmentScenes[] = "few-segments";   // 8 at 640x480, strongly blurred
inline constexpr char kNoCandidateScenes[] = "no-candidate";  // 4 at 640x480, blurred flat

// Every set's name, in the table's order.
std::vector<std::string> SceneSetNames();

// The folder of `set`, rendered first when it is not there yet (safe when several processes ask
// at once: a set appears complete or not at all). Throws std::runtime_error for an unknown set or
// when rendering fails.
std::filesystem::path SceneFolder(const std::string& set);

// The set's pictures (*.bmp), sorted by name.
std::vector<std::filesystem::path> ScenePictures(const std::string& set);

// Picture `index` (from 0) of the set, as ScenePictures orders them. Throws std::out_of_range
// past the set's end.
std::filesystem::path ScenePicture(const std::string& set, size_t index);

}  // namespace trellon::testing

#endif  // TRELLON_TESTING_TEST_SCENES_H_
