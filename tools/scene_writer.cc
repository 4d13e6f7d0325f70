/*
 * Saves the bitmap first and starts the text file only if that succeeded, reporting either failure
 * as a message.
 */
#include "tools/scene_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

namespace trellon::scenes {

std::string WriteScene(const std::string& folder, const std::string& name, const cv::Mat& picture,
                       const std::vector<std::string>& header, const cv::Point2d& vanishing_point) {
  const std::filesystem::path base = std::filesystem::path(folder) / name;
  const std::string bitmap = base.string() + ".bmp";
  bool written = false;
  try {
    written = cv::imwrite(bitmap, picture);
  } catch (const cv::Exception&) {
    written = false;  // the image library throws for some unwritable paths
  }
  if (!written) return "cannot write " + bitmap;

  const std::string text = base.string() + ".txt";
  std::ofstream out(text, std::ios::binary);
  // Pads a short header with empty lines and drops extra entries, which keeps the point on line
  // five.
  for (int i = 0; i < 4; ++i) out << (i < int(header.size()) ? header[i] : std::string()) << '\n';
  out << std::lround(vanishing_point.x) << ' ' << std::lround(vanishing_point.y) << '\n';
  out.close();
  // Checked after closing, so a failed open, write or final flush is caught here.
  if (!out) return "cannot write " + text;
  return std::string();
}

}  // namespace trellon::scenes
