/*
 * Checks the gradient stage against hand-worked 2x2 windows and against a slow second
 * implementation. Small pictures go through a wrapper that copies the results of ll_angle into
 * vectors and releases its buffers, so the tests compare plain values. Rendered scenes are then
 * compared bit for bit with the slow version, for the linked list and for the index array, with
 * and without the pixels that have no angle. The last test runs the argument checks, which end the
 * process, as death tests.
 */
#include "lsd/gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "lsd/fatal_case.h"
#include "lsd/test_pictures.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kThreshold = 5.226251859505506;  // the detector's gradient threshold

using PixelList = std::vector<std::pair<int, int>>;

// Owned copy of one run's results. The two vectors hold width * height values row by row, and list
// holds (x, y) pairs from the strongest bin down.
struct Gradient {
  std::vector<double> angles;
  std::vector<double> modgrad;
  PixelList list;
};

// The gradient as ll_angle computes it, straight from its definition: windows column by column,
// each pixel appended to the end of its magnitude bin, bins chained from the top. The oracle for
// ll_angle's faster layout.
Gradient ReferenceGradient(const double* in, int width, int height, double threshold) {
  Gradient g;
  // Windows cover only (width - 1) * (height - 1) pixels. The last row and column keep magnitude
  // 0.0 from here, but need ANGLE_UNDEFINED written below, because 0.0 is a valid angle.
  g.angles.assign((size_t)width * height, 0.0);
  g.modgrad.assign((size_t)width * height, 0.0);
  for (int x = 0; x < width; x++) g.angles[x + (size_t)(height - 1) * width] = ANGLE_UNDEFINED;
  for (int y = 0; y < height; y++) g.angles[(width - 1) + (size_t)y * width] = ANGLE_UNDEFINED;
  double max_grad = 0.0;
  for (int x = 0; x < width - 1; x++) {
    for (int y = 0; y < height - 1; y++) {
      const size_t adr = (size_t)y * width + x;
      // The differences run along the two diagonals. Results are compared bit for bit, so these
      // expressions must keep the same operations in the same order as ll_angle: a rearranged sum
      // could round differently.
      double com1 = in[adr + width + 1] - in[adr];
      double com2 = in[adr + 1] - in[adr + width];
      double gx = com1 + com2;
      double gy = com1 - com2;
      double norm = std::sqrt((gx * gx + gy * gy) * 0.25);
      g.modgrad[adr] = norm;
      if (norm <= threshold) {
        g.angles[adr] = ANGLE_UNDEFINED;
      } else {
        g.angles[adr] = std::atan2(gx, -gy);
        if (norm > max_grad) max_grad = norm;
      }
    }
  }
  std::vector<PixelList> bins(GRADIENT_BINS);
  // Binning needs a second pass because the scale depends on the final max_grad. With x in the
  // outer loop, pixels of one bin end up column by column, top to bottom.
  for (int x = 0; x < width - 1; x++) {
    for (int y = 0; y < height - 1; y++) {
      unsigned int i = 0;
      // When no window exceeds the threshold, max_grad is still 0; the test avoids a division by
      // zero and leaves every window in bin 0.
      if (max_grad > 0.0) {
        i = (unsigned int)(g.modgrad[(size_t)y * width + x] * (double)GRADIENT_BINS / max_grad);
      }
      if (i >= (unsigned int)GRADIENT_BINS) i = GRADIENT_BINS - 1;
      bins[i].emplace_back(x, y);
    }
  }
  for (int i = GRADIENT_BINS - 1; i >= 0; i--) {
    g.list.insert(g.list.end(), bins[i].begin(), bins[i].end());
  }
  return g;
}

// Runs ll_angle on a caller's buffer and copies everything out before freeing. The pixels stay the
// caller's and must outlive the call.
Gradient RunLlAngle(double* in, int width, int height, double threshold) {
  image_double image = new_image_double_ptr(width, height, in);
  ordered_pixel* list_p;
  ordered_pixel* mem_p;
  image_double modgrad;
  image_double angles = ll_angle(image, threshold, &list_p, &mem_p, &modgrad);
  Gradient g;
  g.angles.assign(angles->data, angles->data + (size_t)width * height);
  g.modgrad.assign(modgrad->data, modgrad->data + (size_t)width * height);
  // Walking the list overwrites its head, which is harmless: the entries are one block owned
  // through mem_p. For a picture without windows the head is NULL and the loop adds nothing, yet
  // mem_p still has to be released.
  for (; list_p != NULL; list_p = list_p->next) g.list.emplace_back(list_p->x, list_p->y);
  free_image_double(angles);
  free_image_double(modgrad);
  lsd_free(mem_p);
  // Releases just the image header; the pixels are a stack array or a vector's storage in the
  // callers.
  free(image);
  return g;
}

// Stricter than ==, since memcmp tells -0.0 from 0.0. The size test comes first so that memcmp
// cannot read past the shorter vector.
bool BitIdentical(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(LlAngle, TwoByTwoWindowsGiveTheLevelLineAngle) {
  struct Case {
    double tl, tr, bl, br;
    double angle;
  };
  const Case cases[] = {
      {0, 10, 0, 10, kPi / 2},   // brighter to the right: gx 20, gy 0, atan2(20, -0)
      {0, 0, 10, 10, kPi},       // brighter below: gx 0, gy 20, atan2(+0, -20)
      {10, 0, 10, 0, -kPi / 2},  // brighter to the left
  };
  for (const Case& c : cases) {
    double in[4] = {c.tl, c.tr, c.bl, c.br};
    Gradient g = RunLlAngle(in, 2, 2, kThreshold);
    // In the first case both diagonal differences are 10, so gx = 20, gy = 0 and the norm is
    // sqrt(400 * 0.25) = 10.
    EXPECT_DOUBLE_EQ(g.modgrad[0], 10.0);
    EXPECT_DOUBLE_EQ(g.angles[0], c.angle) << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
    for (int i = 1; i < 4; i++) {
      EXPECT_EQ(g.angles[i], ANGLE_UNDEFINED) << "pixel " << i;
      EXPECT_EQ(g.modgrad[i], 0.0) << "pixel " << i;
    }
    EXPECT_EQ(g.list, (PixelList{{0, 0}})) << "only the window at (0, 0) is listed";
  }
}

// The norm is exactly 10 here, equal to the threshold, which pins the comparison as <= rather than
// <. The pixel stays in the list because ll_angle asks for all windows, not only those with an
// angle.
TEST(LlAngle, NormAtTheThresholdHasNoAngleButIsListed) {
  double in[4] = {0, 10, 0, 10};
  Gradient g = RunLlAngle(in, 2, 2, 10.0);
  EXPECT_EQ(g.angles[0], ANGLE_UNDEFINED);
  EXPECT_EQ(g.list.size(), 1u);
}

TEST(LlAngle, PicturesWithoutWindowsOrContrastHaveNoAngles) {
  struct Case {
    int width, height;
    double value;
    size_t listed;
  };
  // A width or height of 1 leaves no 2x2 window; 4x3 has 3 * 2 = 6.
  const Case cases[] = {{1, 5, 3.0, 0}, {6, 1, 3.0, 0}, {4, 3, 7.0, 6}};
  for (const Case& c : cases) {
    std::vector<double> in((size_t)c.width * c.height, c.value);
    Gradient g = RunLlAngle(in.data(), c.width, c.height, kThreshold);
    for (size_t i = 0; i < in.size(); i++) {
      EXPECT_EQ(g.angles[i], ANGLE_UNDEFINED) << c.width << "x" << c.height << " pixel " << i;
      EXPECT_EQ(g.modgrad[i], 0.0);
    }
    // A constant picture lists every window, all in bin 0, in visiting order.
    EXPECT_EQ(g.list, ReferenceGradient(in.data(), c.width, c.height, kThreshold).list);
    EXPECT_EQ(g.list.size(), c.listed);
  }
}

TEST(LlAngle, OrdersByMagnitudeBinsAndKeepsColumnOrderInsideABin) {
  // Columns of increasing contrast: window column x has norm 2 (x + 1); the strongest column
  // takes bin 1023 (its quotient, 1024, is clamped).
  const int width = 5, height = 3;
  // The columns get levels 0, 2, 6, 12 and 20, so the norms are 2, 4, 6 and 8 and the bins 256,
  // 512, 768 and 1023.
  std::vector<double> in((size_t)width * height);
  double level = 0.0;
  for (int x = 0; x < width; x++) {
    for (int y = 0; y < height; y++) in[(size_t)y * width + x] = level;
    level += 2.0 * (x + 1);
  }
  Gradient g = RunLlAngle(in.data(), width, height, 0.0);
  const PixelList expected = {{3, 0}, {3, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}};
  EXPECT_EQ(g.list, expected);
}

TEST(LlAngle, MatchesTheStraightforwardGradientOnRenderedScenes) {
  std::vector<GrayPicture> pictures = TestPictures(1);
  ASSERT_FALSE(pictures.empty());
  for (GrayPicture& picture : pictures) {
    Gradient fast = RunLlAngle(picture.pixels.data(), picture.width, picture.height, kThreshold);
    Gradient reference =
        ReferenceGradient(picture.pixels.data(), picture.width, picture.height, kThreshold);
    EXPECT_TRUE(BitIdentical(fast.angles, reference.angles)) << picture.name;
    EXPECT_TRUE(BitIdentical(fast.modgrad, reference.modgrad)) << picture.name;
    EXPECT_TRUE(fast.list == reference.list) << picture.name;

    // The same gradient with the order as an array of pixel indices, whole and with only the
    // pixels that have an angle.
    image_double_s image = {picture.pixels.data(), (unsigned int)picture.width,
                            (unsigned int)picture.height};
    // Filtering the full reference list keeps its order, which is what angles_only promises.
    PixelList with_angle;
    for (auto [x, y] : reference.list) {
      if (reference.angles[x + (size_t)y * picture.width] != ANGLE_UNDEFINED) {
        with_angle.emplace_back(x, y);
      }
    }
    for (bool angles_only : {false, true}) {
      unsigned int* order;
      size_t listed;
      image_double modgrad;
      level_direction* directions;
      image_double angles = ll_angle_pixel_order(&image, kThreshold, angles_only, &order, &listed,
                                                 &modgrad, &directions);
      // Recomputed from the finished angle image, so it must run before angles is freed. Undefined
      // pixels compare equal too, as both paths store 0.0 in sin_a.
      level_direction* expected_directions = new_level_directions(angles);
      EXPECT_EQ(std::memcmp(directions, expected_directions,
                            picture.pixels.size() * sizeof(level_direction)),
                0)
          << picture.name;
      lsd_free(expected_directions);
      lsd_free(directions);
      EXPECT_EQ(std::memcmp(angles->data, reference.angles.data(), picture.pixels.size() * 8), 0);
      EXPECT_EQ(std::memcmp(modgrad->data, reference.modgrad.data(), picture.pixels.size() * 8), 0);
      PixelList listed_pixels;
      for (size_t k = 0; k < listed; k++) {
        // Undoes x + y * width: with width 5, index 7 is pixel (2, 1).
        listed_pixels.emplace_back(order[k] % picture.width, order[k] / picture.width);
      }
      EXPECT_TRUE(listed_pixels == (angles_only ? with_angle : reference.list))
          << picture.name << (angles_only ? ", angles only" : "");
      free_image_double(angles);
      free_image_double(modgrad);
      lsd_free(order);
    }
  }
}

TEST(LlAngleDeathTest, ReportsTheFailureAndExitsWithStatusOne) {
  // Static storage lets the lambdas below use these variables without capturing them.
  static double pixels[4] = {0, 1, 2, 3};
  static image_double_s image = {pixels, 2, 2};
  static image_double_s without_data = {NULL, 2, 2};
  static ordered_pixel* list_p;
  static ordered_pixel* mem_p;
  static image_double modgrad;
  // Each row breaks one precondition and keeps the others valid, so the expected check is the one
  // that fires. EXPECT_EXIT runs each call in a child process, so the loop goes on after the exit.
  const FatalCase cases[] = {
      {"ll_angle: invalid image.", [] { ll_angle(NULL, 1.0, &list_p, &mem_p, &modgrad); }},
      {"ll_angle: invalid image.", [] { ll_angle(&without_data, 1.0, &list_p, &mem_p, &modgrad); }},
      {"ll_angle: 'threshold' must be positive.",
       [] { ll_angle(&image, -1.0, &list_p, &mem_p, &modgrad); }},
      {"ll_angle: NULL pointer 'list_p'.", [] { ll_angle(&image, 1.0, NULL, &mem_p, &modgrad); }},
      {"ll_angle: NULL pointer 'mem_p'.", [] { ll_angle(&image, 1.0, &list_p, NULL, &modgrad); }},
      {"ll_angle: NULL pointer 'modgrad'.", [] { ll_angle(&image, 1.0, &list_p, &mem_p, NULL); }},
  };
  for (const FatalCase& c : cases) ExpectFatal(c);
}

}  // namespace
