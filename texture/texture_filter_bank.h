// TextureFilterBank: the texture's local orientation and how sure it is, at every pixel of a
// 160x120 grid over the 320x240 working picture.
//
// A bank of complex oriented band-pass kernels (12 orientations, 15 degrees apart) runs on a
// two-level pyramid (160x120 and 80x60) through the DFT; the energies of both levels are summed
// per orientation, the strongest orientation is refined between its neighbours, and the
// confidence says how much it stands out from the next four.
//
// Conventions: angles in degrees in image coordinates (x right, y down), measured from the x axis
// toward y, folded into 0..180. The orientation is the direction of the texture's lines (tracks,
// joints, edges), not of its gradient. Level-1 pixel (i, j) covers working pixels 2i, 2i + 1 and
// 2j, 2j + 1; its centre is at (2i + 0.5, 2j + 0.5) with pixel centres at whole numbers.
#ifndef TRELLON_TEXTURE_TEXTURE_FILTER_BANK_H_
#define TRELLON_TEXTURE_TEXTURE_FILTER_BANK_H_

#include <array>
#include <opencv2/core.hpp>

namespace trellon {

// The working picture every size is resized to.
constexpr int kTextureWorkingWidth = 320;
constexpr int kTextureWorkingHeight = 240;
// Orientations of the bank: k * 15 degrees for k = 0..11, covering 0..180 (a complex kernel at
// phi + 180 would give the same energy).
constexpr int kTextureOrientations = 12;
constexpr double kTextureOrientationStepDegrees = 180.0 / kTextureOrientations;
// Kernels are square, 2 * 12 + 1 taps wide: the envelope along the stripes (sigma 4) has fallen
// to 1 % at 12.
constexpr int kTextureKernelRadius = 12;
constexpr int kTextureKernelSize = 2 * kTextureKernelRadius + 1;

// Per-pixel result of the bank on the 160x120 grid.
struct TextureField {
  cv::Mat orientation;  // CV_32F, degrees 0..180: the texture's line direction
  cv::Mat confidence;   // CV_32F, 0..1: 1 - mean(next four energies) / strongest; 0 where flat
};

class TextureFilterBank {
 public:
  // Builds the kernels and their spectra for both pyramid levels, once.
  TextureFilterBank();

  // `gray`: CV_32F, 320x240, grey levels 0..255. Fills `field` (reusing its buffers).
  void Analyse(const cv::Mat& gray, TextureField* field);

  // The kernel of orientation k (0..11): CV_32FC2 (real, imaginary), 25x25, centre at (12, 12),
  // summing to zero, unit L2 norm. The carrier runs along direction k * 15 degrees, so the kernel
  // answers stripes whose lines run at k * 15 + 90 degrees.
  static cv::Mat Kernel(int k);

 private:
  struct Level {
    cv::Size size;                                            // the level's picture
    cv::Size dftSize;                                         // padded for the DFT
    std::array<cv::Mat, kTextureOrientations> kernelSpectra;  // CV_32FC2, dftSize
    cv::Mat padded, spectrum, product, response;
    std::array<cv::Mat, kTextureOrientations> energy;  // CV_32F, size; mean over all maps 1
  };
  static void BuildLevel(cv::Size size, Level* level);
  // Energies of one level's picture, each orientation's map divided by the level's common mean.
  // Returns the common mean before the division (squared grey levels).
  static double FilterLevel(const cv::Mat& picture, Level* level);

  Level fine_, coarse_;
  cv::Mat fineGray_, coarseGray_;
  std::array<cv::Mat, kTextureOrientations> coarseUp_;
};

}  // namespace trellon

#endif  // TRELLON_TEXTURE_TEXTURE_FILTER_BANK_H_
