// The yardstick for trellon-cli's start: a program that links OpenCV's core and picture codecs
// alone, reads and decodes one picture as 8-bit BGR, prints its size and exits. Whatever
// trellon-cli takes beyond this (its own libraries, set-up and exit) is its start-up cost.
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_opencv_read PICTURE\n");
    return 2;
  }
  const cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (picture.empty()) {
    std::fprintf(stderr, "plain_opencv_read: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("%d x %d\n", picture.cols, picture.rows);
  return 0;
}
