// Writes one scene: NAME.bmp (8-bit BGR) and NAME.txt, whose four header lines describe the
// scene and whose fifth line holds the vanishing point "x y" rounded to whole pixels.
#ifndef TRELLON_TOOLS_SCENE_WRITER_H_
#define TRELLON_TOOLS_SCENE_WRITER_H_

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace trellon::scenes {

// Returns an empty string on success, otherwise a sentence naming the file that failed.
std::string WriteScene(const std::string& folder, const std::string& name, const cv::Mat& picture,
                       const std::vector<std::string>& header, const cv::Point2d& vanishing_point);

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_WRITER_H_
