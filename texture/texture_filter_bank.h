// TextureFilterBank: the texture's local orientation and how sure it is, on an 80x60 field grid
// over the 320x240 working picture.
//
// A bank of complex oriented band-pass kernels (12 orientations, 15 degrees apart) runs on a
// two-level pyramid (160x120 and 80x60) through the DFT; the energies of both levels are summed
// per orientation, the strongest orientation is refined between its neighbours, and the
// confidence says how much it stands out from the next four.
//
// The field keeps every other pixel of the finer level: neighbouring responses share almost all
// of their 25x25 support, and sampling the response is done in the spectrum (the inverse DFT of
// the folded spectrum gives exactly those samples at a quarter of the cost). Field pixel (i, j) is
// fine-level pixel (2i, 2j), at (4i + 0.5, 4j + 0.5) in the working picture; the coarse level's
// kernels are sampled a quarter pixel off centre so that its responses land on the same points.
//
// Conventions: pixel centres at whole numbers, x right, y down; angles in degrees from the x axis
// toward y, folded into 0..180. The orientation is the direction of the texture's lines (tracks,
// joints, edges), not of its gradient.
#ifndef TRELLON_TEXTURE_TEXTURE_FILTER_BANK_H_
#define TRELLON_TEXTURE_TEXTURE_FILTER_BANK_H_

#include <array>
#include <opencv2/core.hpp>
#include <vector>

namespace trellon {

// The working picture every size is resized to.
constexpr int kTextureWorkingWidth = 320;
constexpr int kTextureWorkingHeight = 240;
// Field grid: one point per 4x4 working pixels.
constexpr int kTextureFieldStep = 4;
constexpr int kTextureFieldWidth = kTextureWorkingWidth / kTextureFieldStep;
constexpr int kTextureFieldHeight = kTextureWorkingHeight / kTextureFieldStep;
// Working-picture position of field pixel 0: the centre of fine-level pixel 0.
constexpr float kTextureFieldOrigin = 0.5f;
// Orientations of the bank: k * 15 degrees for k = 0..11, covering 0..180 (a complex kernel at
// phi + 180 would give the same energy).
constexpr int kTextureOrientations = 12;
constexpr double kTextureOrientationStepDegrees = 180.0 / kTextureOrientations;
// Kernels are square, 2 * 12 + 1 taps wide: the envelope along the stripes (sigma 4) has fallen
// to 1 % at 12.
constexpr int kTextureKernelRadius = 12;
constexpr int kTextureKernelSize = 2 * kTextureKernelRadius + 1;

// Result of the bank, kTextureFieldHeight x kTextureFieldWidth.
struct TextureField {
  cv::Mat orientation;  // CV_32F, degrees 0..180: the texture's line direction
  cv::Mat confidence;   // CV_32F, 0..1: 1 - mean(next four energies) / strongest; 0 where flat
};

class TextureFilterBank {
 public:
  // Uses the process's kernels and spectra for both pyramid levels (built by the first bank of the
  // process, then only read, so banks in several threads share them); the buffers are its own.
  TextureFilterBank();

  // `gray`: CV_32F, 320x240, grey levels 0..255. Fills `field` (reusing its buffers).
  void Analyse(const cv::Mat& gray, TextureField* field);

  // The kernel of orientation k (0..11): CV_32FC2 (real, imaginary), 25x25, its centre `shift`
  // pixels (in x and in y) past tap (12, 12); summing to zero, unit L2 norm. The carrier runs
  // along direction k * 15 degrees, so the kernel answers stripes whose lines run at
  // k * 15 + 90 degrees.
  static cv::Mat Kernel(int k, double shift = 0);

 private:
  // What is the same for every bank: one level's sizes and its kernels' spectra.
  struct LevelKernels {
    cv::Size size;     // the level's picture
    cv::Size dftSize;  // padded for the DFT
    int fold = 1;      // responses kept: every fold-th pixel in x and y
    // The kernels' spectra (dftSize), only their non-negligible entries, each with the place it
    // folds to.
    struct Tap {
      int source = 0;  // index into the picture's spectrum
      int target = 0;  // index into the folded product
      float re = 0, im = 0;
    };
    std::array<std::vector<Tap>, kTextureOrientations> kernelTaps;
  };
  struct Kernels {
    LevelKernels fine, coarse;
  };
  // One bank's working images of one level.
  struct LevelBuffers {
    cv::Mat padded, spectrum, folded, response;
    std::array<cv::Mat, kTextureOrientations> energy;  // CV_32F, field size
  };
  static const Kernels& SharedKernels();
  static LevelKernels BuildLevel(cv::Size size, int fold, double shift);
  // Energies of one level's picture on the field grid (squared grey levels). Returns their mean
  // over all orientations and points.
  static double FilterLevel(const cv::Mat& picture, const LevelKernels& kernels,
                            LevelBuffers* buffers);

  const Kernels& kernels_;
  LevelBuffers fine_, coarse_;
  cv::Mat fineGray_, coarseGray_;
};

}  // namespace trellon

#endif  // TRELLON_TEXTURE_TEXTURE_FILTER_BANK_H_
