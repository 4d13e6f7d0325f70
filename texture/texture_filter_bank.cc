#include "texture/texture_filter_bank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <utility>
#include <vector>

namespace trellon {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Carrier wavelength on each level, in that level's pixels: 4, so 8 and 16 pixels of the working
// picture, the spacing of joints, tracks and grain seen at walking distance.
constexpr double kWavelength = 4.0;
// Envelope widths: short across the stripes (one band, 0.35 wavelength) and long along them (one
// wavelength), so a kernel is selective in orientation (about 6 degrees of energy half-width).
constexpr double kSigmaAcross = 0.35 * kWavelength;
constexpr double kSigmaAlong = kWavelength;
// A pixel whose strongest orientation's energy, both levels summed, is below this (squared grey
// levels) has no texture: unit-norm kernels give white noise of standard deviation 0.7 grey
// levels this much, and flat areas only DFT rounding, far below.
constexpr float kFlatEnergy = 0.5f;
// Kernel spectrum entries smaller than this share of the largest are left out of the products:
// a band-pass kernel's spectrum is a narrow bump, so a fifth of the entries remain, and the
// energies of clear stripes change by about a tenth of a percent.
constexpr double kNegligibleSpectrum = 1e-3;
// Confidence compares the strongest energy with the mean of the next ones: 2nd to 5th, about
// 60 degrees of orientations around a clean stripe's peak.
constexpr int kConfidenceRivals = 4;

// Places `kernel` (CV_32FC2, centre at its middle) into a dftSize image so that the circular
// convolution's output for the padded picture's pixel (r + x, r + y) lands at (x, y): the level's
// pixels come out in the first rows and columns.
cv::Mat KernelSpectrum(const cv::Mat& kernel, cv::Size dftSize) {
  cv::Mat placed(dftSize, CV_32FC2, cv::Scalar::all(0));
  const float scale = 1.0f / static_cast<float>(dftSize.area());  // the inverse DFT's 1 / N
  for (int y = 0; y < kernel.rows; ++y) {
    for (int x = 0; x < kernel.cols; ++x) {
      // Tap (dx, dy) in -r..r goes to (dx - r, dy - r) modulo the size: the shift by r moves the
      // output up and left by the padding.
      const int px = (x - 2 * kTextureKernelRadius + dftSize.width) % dftSize.width;
      const int py = (y - 2 * kTextureKernelRadius + dftSize.height) % dftSize.height;
      placed.at<cv::Vec2f>(py, px) = kernel.at<cv::Vec2f>(y, x) * scale;
    }
  }
  cv::Mat spectrum;
  cv::dft(placed, spectrum, cv::DFT_COMPLEX_OUTPUT);
  return spectrum;
}

// Batcher's odd-even merge sort for the 12 orientations' energies: the pairs (i, j), i < j, after
// whose compare-exchanges (larger to i) the energies are sorted, largest first. Made once.
const std::vector<std::pair<int, int>>& SortingNetwork() {
  static const std::vector<std::pair<int, int>> pairs = [] {
    std::vector<std::pair<int, int>> made;
    const int n = kTextureOrientations;
    for (int p = 1; p < n; p *= 2) {
      for (int k = p; k >= 1; k /= 2) {
        for (int j = k % p; j + k < n; j += 2 * k) {
          for (int i = 0; i < std::min(k, n - j - k); ++i) {
            if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) made.emplace_back(i + j, i + j + k);
          }
        }
      }
    }
    return made;
  }();
  return pairs;
}

}  // namespace

cv::Mat TextureFilterBank::Kernel(int k, double shift) {
  const double phi = k * kTextureOrientationStepDegrees * kPi / 180.0;
  const double c = std::cos(phi), s = std::sin(phi);
  const int n = kTextureKernelSize, r = kTextureKernelRadius;
  std::vector<double> envelope(static_cast<size_t>(n) * n);
  std::vector<std::complex<double>> wave(static_cast<size_t>(n) * n);
  double envelopeSum = 0;
  std::complex<double> waveSum = 0;
  for (int y = -r; y <= r; ++y) {
    for (int x = -r; x <= r; ++x) {
      const double a = (x - shift) * c + (y - shift) * s, b = -(x - shift) * s + (y - shift) * c;
      const double e = std::exp(-a * a / (2 * kSigmaAcross * kSigmaAcross) -
                                b * b / (2 * kSigmaAlong * kSigmaAlong));
      const int i = (y + r) * n + (x + r);
      envelope[i] = e;
      wave[i] = e * std::polar(1.0, 2 * kPi * a / kWavelength);
      envelopeSum += e;
      waveSum += wave[i];
    }
  }
  // Subtracting the envelope times the carrier's mean leaves no response to flat areas.
  const std::complex<double> offset = waveSum / envelopeSum;
  double norm = 0;
  for (int i = 0; i < n * n; ++i) {
    wave[i] -= offset * envelope[i];
    norm += std::norm(wave[i]);
  }
  norm = std::sqrt(norm);
  cv::Mat kernel(n, n, CV_32FC2);
  for (int i = 0; i < n * n; ++i) {
    kernel.at<cv::Vec2f>(i / n, i % n) = cv::Vec2f(static_cast<float>(wave[i].real() / norm),
                                                   static_cast<float>(wave[i].imag() / norm));
  }
  return kernel;
}

TextureFilterBank::TextureFilterBank() : kernels_(SharedKernels()) {}

const TextureFilterBank::Kernels& TextureFilterBank::SharedKernels() {
  // The fine level keeps its even pixels, the field's points. A coarse pixel i sits at fine
  // coordinate 2i + 0.5, a quarter of its own pixel past the field point 2i: its kernels are
  // centred a quarter pixel forward, which moves the convolution's output a quarter pixel back.
  static const Kernels kernels{
      BuildLevel(cv::Size(kTextureWorkingWidth / 2, kTextureWorkingHeight / 2), 2, 0.0),
      BuildLevel(cv::Size(kTextureWorkingWidth / 4, kTextureWorkingHeight / 4), 1, 0.25)};
  return kernels;
}

TextureFilterBank::LevelKernels TextureFilterBank::BuildLevel(cv::Size size, int fold,
                                                              double shift) {
  LevelKernels level;
  level.size = size;
  level.fold = fold;
  // Even sizes whose halves are fast DFT sizes too.
  const auto dftLength = [fold](int length) {
    return fold * cv::getOptimalDFTSize((length + 2 * kTextureKernelRadius + fold - 1) / fold);
  };
  level.dftSize = cv::Size(dftLength(size.width), dftLength(size.height));
  const cv::Size small(level.dftSize.width / fold, level.dftSize.height / fold);
  for (int k = 0; k < kTextureOrientations; ++k) {
    const cv::Mat spectrum = KernelSpectrum(Kernel(k, shift), level.dftSize);
    double largest = 0;
    cv::minMaxLoc(spectrum.reshape(1), nullptr, &largest);
    std::vector<LevelKernels::Tap>& taps = level.kernelTaps[k];
    for (int y = 0; y < spectrum.rows; ++y) {
      for (int x = 0; x < spectrum.cols; ++x) {
        const cv::Vec2f g = spectrum.at<cv::Vec2f>(y, x);
        if (std::hypot(g[0], g[1]) < kNegligibleSpectrum * largest) continue;
        taps.push_back({y * spectrum.cols + x, (y % small.height) * small.width + x % small.width,
                        g[0], g[1]});
      }
    }
  }
  return level;
}

double TextureFilterBank::FilterLevel(const cv::Mat& picture, const LevelKernels& kernels,
                                      LevelBuffers* level) {
  const int r = kTextureKernelRadius;
  // Mirror padding (the edge pixel repeated) keeps the picture's border from looking like an
  // edge; the DFT's extra size is mirrored too, and no output needed wraps around into it.
  cv::copyMakeBorder(picture, level->padded, r, kernels.dftSize.height - picture.rows - r, r,
                     kernels.dftSize.width - picture.cols - r, cv::BORDER_REFLECT);
  cv::dft(level->padded, level->spectrum, cv::DFT_COMPLEX_OUTPUT);
  const int fold = kernels.fold;
  const cv::Size small(kernels.dftSize.width / fold, kernels.dftSize.height / fold);
  level->folded.create(small, CV_32FC2);
  double total = 0;
  const cv::Vec2f* spectrum = level->spectrum.ptr<cv::Vec2f>();
  cv::Vec2f* folded = level->folded.ptr<cv::Vec2f>();
  for (int k = 0; k < kTextureOrientations; ++k) {
    // Keeping every fold-th output sample is the inverse DFT of the product summed over its
    // fold x fold aliases: multiply and fold in one pass.
    level->folded.setTo(0);
    for (const LevelKernels::Tap& tap : kernels.kernelTaps[k]) {
      const cv::Vec2f f = spectrum[tap.source];
      cv::Vec2f& out = folded[tap.target];
      out[0] += f[0] * tap.re - f[1] * tap.im;
      out[1] += f[0] * tap.im + f[1] * tap.re;
    }
    // The whole inverse: asked for only the first rows, OpenCV's complex inverse DFT drops the
    // last rows of its input instead, where the spectrum's negative vertical frequencies lie.
    cv::dft(level->folded, level->response, cv::DFT_INVERSE);
    level->energy[k].create(kTextureFieldHeight, kTextureFieldWidth, CV_32F);
    for (int y = 0; y < kTextureFieldHeight; ++y) {
      const cv::Vec2f* in = level->response.ptr<cv::Vec2f>(y);
      float* out = level->energy[k].ptr<float>(y);
      float rowTotal = 0;
      for (int x = 0; x < kTextureFieldWidth; ++x) {
        out[x] = in[x][0] * in[x][0] + in[x][1] * in[x][1];
        rowTotal += out[x];
      }
      total += rowTotal;
    }
  }
  return total /
         (static_cast<double>(kTextureOrientations) * kTextureFieldWidth * kTextureFieldHeight);
}

void TextureFilterBank::Analyse(const cv::Mat& gray, TextureField* field) {
  CV_Assert(gray.type() == CV_32F && gray.cols == kTextureWorkingWidth &&
            gray.rows == kTextureWorkingHeight);
  // Exact halvings: area interpolation is the 2x2 mean.
  cv::resize(gray, fineGray_, kernels_.fine.size, 0, 0, cv::INTER_AREA);
  cv::resize(fineGray_, coarseGray_, kernels_.coarse.size, 0, 0, cv::INTER_AREA);
  const double fineMean = FilterLevel(fineGray_, kernels_.fine, &fine_);
  const double coarseMean = FilterLevel(coarseGray_, kernels_.coarse, &coarse_);
  // Each level's maps divided by their common mean, so both scales weigh alike whatever the
  // picture's contrast.
  const float fineScale = fineMean > 0 ? static_cast<float>(1.0 / fineMean) : 0.0f;
  const float coarseScale = coarseMean > 0 ? static_cast<float>(1.0 / coarseMean) : 0.0f;

  field->orientation.create(kTextureFieldHeight, kTextureFieldWidth, CV_32F);
  field->confidence.create(kTextureFieldHeight, kTextureFieldWidth, CV_32F);
  // Row by row, each step over the whole row, so that the compiler can use vector instructions.
  constexpr int kWidth = kTextureFieldWidth;
  std::array<std::array<float, kWidth>, kTextureOrientations> e, sorted;
  std::array<float, kWidth> bestEnergy, rawBest;
  std::array<int, kWidth> best;
  for (int y = 0; y < kTextureFieldHeight; ++y) {
    bestEnergy.fill(-1.0f);
    rawBest.fill(0.0f);
    for (int k = 0; k < kTextureOrientations; ++k) {
      const float* fine = fine_.energy[k].ptr<float>(y);
      const float* coarse = coarse_.energy[k].ptr<float>(y);
      for (int x = 0; x < kWidth; ++x) {
        e[k][x] = fine[x] * fineScale + coarse[x] * coarseScale;
        rawBest[x] = std::max(rawBest[x], fine[x] + coarse[x]);
        // The first strongest orientation.
        best[x] = e[k][x] > bestEnergy[x] ? k : best[x];
        bestEnergy[x] = std::max(bestEnergy[x], e[k][x]);
      }
    }
    // The energies sorted, largest first, by a fixed network of compare-exchanges.
    sorted = e;
    for (const auto& [i, j] : SortingNetwork()) {
      for (int x = 0; x < kWidth; ++x) {
        const float larger = std::max(sorted[i][x], sorted[j][x]);
        sorted[j][x] = std::min(sorted[i][x], sorted[j][x]);
        sorted[i][x] = larger;
      }
    }
    float* orientation = field->orientation.ptr<float>(y);
    float* confidence = field->confidence.ptr<float>(y);
    for (int x = 0; x < kWidth; ++x) {
      const int k = best[x];
      // The bank's response to one orientation falls off with the angle like a Gaussian, whose
      // logarithm is a parabola: a parabola through the logarithms of the peak and its two
      // cyclic neighbours places the peak between the 15-degree steps to within about a degree
      // (through the energies themselves, off by up to four).
      const float before = e[(k + kTextureOrientations - 1) % kTextureOrientations][x];
      const float after = e[(k + 1) % kTextureOrientations][x];
      float offset = 0;
      if (before > 0 && after > 0) {
        const float logBefore = std::log(before), logAfter = std::log(after);
        const float logCentre = std::log(e[k][x]);
        const float curvature = logBefore - 2 * logCentre + logAfter;
        if (curvature < 0) {
          offset = std::clamp(0.5f * (logBefore - logAfter) / curvature, -0.5f, 0.5f);
        }
      }
      float theta = static_cast<float>((k + offset) * kTextureOrientationStepDegrees + 90.0);
      if (theta >= 180.0f) theta -= 180.0f;
      if (theta < 0.0f) theta += 180.0f;
      orientation[x] = theta;
      if (rawBest[x] < kFlatEnergy || sorted[0][x] <= 0) {
        confidence[x] = 0;
        continue;
      }
      float rivals = 0;
      for (int i = 1; i <= kConfidenceRivals; ++i) rivals += sorted[i][x];
      confidence[x] = 1.0f - rivals / (kConfidenceRivals * sorted[0][x]);
    }
  }
}

}  // namespace trellon
