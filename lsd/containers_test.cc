/*
 * Unit tests of the detector's basic pieces, which feed them small hand-made inputs and compare
 * the results with values worked out beforehand. Lists and images made by a new_ function are
 * handed to the matching free_ function, while views are released with plain free(). Freed buffers
 * may come back to the same thread, so the image test dirties one to prove that a new image still
 * starts at zero. The last test runs a table of invalid calls, where the expected result is a
 * message and the end of the process.
 */
#include "lsd/containers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "lsd/fatal_case.h"

namespace {

constexpr double kEpsilon = 1e-12;

TEST(NearlyEqual, ToleranceIsRelativeToTheLargerMagnitude) {
  struct Case {
    double a, b;
    bool equal;
  };
  // The tolerance is about 2.2e-14, so a relative gap of 1e-15 passes and one of 1e-13 fails.
  // Against zero the ratio is 1, because the other operand is itself the larger magnitude; 1e-300
  // still lies above the floor of about 2.2e-308.
  const Case cases[] = {{0.0, 0.0, true},          {1.0, 1.0 + 1e-15, true},
                        {1.0, 1.0 + 1e-13, false}, {1e-300, 0.0, false},
                        {-5.0, 0.0, false},        {1e300, 1e300 * (1 + 1e-15), true}};
  for (const Case& c : cases) {
    EXPECT_EQ(nearly_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(NtupleList, GrowsByDoublingAndKeepsTuplesInOrder) {
  ntuple_list list = new_ntuple_list(7);
  EXPECT_EQ(list->count, 0u);
  EXPECT_EQ(list->capacity, 1u);
  // Entry t is the capacity once t + 1 tuples are stored: the third tuple doubles 2 to 4, the
  // fourth fits, the fifth doubles 4 to 8.
  const unsigned int expected_capacity[] = {1, 2, 4, 4, 8};
  for (int t = 0; t < 5; t++) {
    add_7tuple(list, t, t + 0.1, t + 0.2, t + 0.3, t + 0.4, t + 0.5, t + 0.6);
    EXPECT_EQ(list->count, (unsigned int)t + 1);
    EXPECT_EQ(list->capacity, expected_capacity[t]) << "after " << t + 1 << " tuples";
  }
  for (int t = 0; t < 5; t++) {
    // The sum may differ from the stored value in the last bits (0.1 * 3 is not exactly 0.3),
    // hence the comparison with a few units of slack.
    for (int v = 0; v < 7; v++) EXPECT_DOUBLE_EQ(list->values[t * 7 + v], t + 0.1 * v);
  }
  free_ntuple_list(list);
}

TEST(Images, StartZeroAndViewsShareTheCallersArray) {
  image_char bytes = new_image_char(3, 2);
  image_double doubles = new_image_double(3, 2);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(bytes->data[i], 0);
    EXPECT_EQ(doubles->data[i], 0.0);
    doubles->data[i] = 7.0;  // dirty the buffer, which the next image of this thread may reuse
  }
  free_image_char(bytes);
  free_image_double(doubles);
  // Also six doubles, so the block just released is large enough to serve again and would show its
  // 7.0s if the zero fill were skipped.
  image_double reused = new_image_double(2, 3);
  for (int i = 0; i < 6; i++) EXPECT_EQ(reused->data[i], 0.0) << "recycled data must be zeroed";
  free_image_double(reused);

  double array[4] = {1, 2, 3, 4};
  image_double view = new_image_double_ptr(2, 2, array);
  EXPECT_EQ(view->data, array);
  view->data[1 + 1 * 2] = 9.0;
  EXPECT_EQ(array[3], 9.0);
  free(view);  // a view is released by its record alone
}

TEST(GaussianKernel, IsNormalisedAndCentredOnTheMean) {
  ntuple_list single = new_ntuple_list(1);
  gaussian_kernel(single, 1.0, 0.0);
  EXPECT_EQ(single->count, 1u);
  EXPECT_DOUBLE_EQ(single->values[0], 1.0);
  free_ntuple_list(single);

  ntuple_list kernel = new_ntuple_list(7);
  // Mean 3 is the middle of taps 0 to 6, which makes taps i and 6 - i equal.
  gaussian_kernel(kernel, 1.5, 3.0);
  double sum = 0.0;
  for (int i = 0; i < 7; i++) sum += kernel->values[i];
  EXPECT_NEAR(sum, 1.0, kEpsilon);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(kernel->values[i], kernel->values[6 - i], kEpsilon);
  // The ratio of two taps cancels the normalising factor, leaving the bare Gaussian one tap from
  // the mean: exp(-0.2222), about 0.80.
  EXPECT_NEAR(kernel->values[4] / kernel->values[3], std::exp(-0.5 / (1.5 * 1.5)), kEpsilon);
  free_ntuple_list(kernel);
}

TEST(MirrorIndex, RepeatsTheEdgePixel) {
  // For length 4 the folding repeats every 8 indices: 8 lands on 0, and -9 is equivalent to 7,
  // which mirrors to 0.
  const int from[] = {-1, -2, 0, 3, 4, 5, 8, -9};
  const int to[] = {0, 1, 0, 3, 3, 2, 0, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(mirror_index(from[i], 4), to[i]) << "j = " << from[i];
  EXPECT_EQ(mirror_index(-3, 1), 0);
  EXPECT_EQ(mirror_index(5, 1), 0);
}

TEST(GaussianSampler, OutputSizeFollowsTheScale) {
  // Input width and height, then the expected output. The 5 x 3 case shows rounding up: 2.5 gives
  // 3 and 1.5 gives 2.
  const unsigned int sizes[][4] = {{640, 480, 320, 240}, {640, 480, 1280, 960}, {5, 3, 3, 2}};
  const double scales[] = {0.5, 2.0, 0.5};
  for (int c = 0; c < 3; c++) {
    image_double in = new_image_double(sizes[c][0], sizes[c][1]);
    image_double out = gaussian_sampler(in, scales[c], 0.6);
    EXPECT_EQ(out->width, sizes[c][2]) << "scale " << scales[c];
    EXPECT_EQ(out->height, sizes[c][3]) << "scale " << scales[c];
    free_image_double(out);
    free_image_double(in);
  }
}

TEST(GaussianSampler, KeepsAConstantAndSmoothsAStep) {
  double one = 42.0;
  image_double pixel = new_image_double_ptr(1, 1, &one);
  image_double grown = gaussian_sampler(pixel, 2.0, 0.6);  // every tap folds onto the pixel
  ASSERT_EQ(grown->width, 2u);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(grown->data[i], 42.0, 1e-9);
  free_image_double(grown);
  free(pixel);

  // A vertical step at x = 8 of a 16 x 4 image, halved: the output columns rise monotonically,
  // stay within the input range and equal the plateaus far from the step.
  image_double step = new_image_double(16, 4);
  for (int y = 0; y < 4; y++) {
    for (int x = 8; x < 16; x++) step->data[x + y * 16] = 100.0;
  }
  image_double half = gaussian_sampler(step, 0.5, 0.6);
  ASSERT_EQ(half->width, 8u);
  for (unsigned int x = 1; x < half->width; x++) {
    EXPECT_GE(half->data[x], half->data[x - 1]) << "column " << x;
  }
  // The filter's sigma is 0.6 / 0.5 = 1.2 input pixels, so the step at x = 8 is over six sigmas
  // away and leaves only a tiny trace here.
  EXPECT_NEAR(half->data[0], 0.0, 1e-6);
  EXPECT_NEAR(half->data[7], 100.0, 1e-6);
  EXPECT_NEAR(half->data[7 + 8], half->data[7], kEpsilon) << "rows stay alike";
  free_image_double(half);
  free_image_double(step);
}

TEST(ContainersDeathTest, ReportTheFailureAndExitWithStatusOne) {
  static double value = 1.0;
  // The other arguments stay valid, so that the intended check is the one that fires. For the size
  // limit, 2 * 3e9 = 6e9 does not fit the unsigned int width.
  const FatalCase cases[] = {
      {"new_ntuple_list: 'dim' must be positive.", [] { new_ntuple_list(0); }},
      {"enlarge_ntuple_list: invalid n-tuple.", [] { enlarge_ntuple_list(NULL); }},
      {"add_7tuple: invalid n-tuple input.", [] { add_7tuple(NULL, 0, 0, 0, 0, 0, 0, 0); }},
      {"add_7tuple: the n-tuple must be a 7-tuple.",
       [] { add_7tuple(new_ntuple_list(6), 0, 0, 0, 0, 0, 0, 0); }},
      {"free_ntuple_list: invalid n-tuple input.", [] { free_ntuple_list(NULL); }},
      {"new_image_char: invalid image size.", [] { new_image_char(0, 3); }},
      {"free_image_char: invalid input image.", [] { free_image_char(NULL); }},
      {"new_image_double: invalid image size.", [] { new_image_double(3, 0); }},
      {"new_image_double_ptr: invalid image size.", [] { new_image_double_ptr(0, 1, &value); }},
      {"new_image_double_ptr: NULL data pointer.", [] { new_image_double_ptr(1, 1, NULL); }},
      {"free_image_double: invalid input image.", [] { free_image_double(NULL); }},
      {"gaussian_kernel: invalid n-tuple 'kernel'.", [] { gaussian_kernel(NULL, 1.0, 0.0); }},
      {"gaussian_kernel: 'sigma' must be positive.",
       [] { gaussian_kernel(new_ntuple_list(3), 0.0, 0.0); }},
      {"gaussian_sampler: invalid image.", [] { gaussian_sampler(NULL, 0.5, 0.6); }},
      {"gaussian_sampler: 'scale' must be positive.",
       [] { gaussian_sampler(new_image_double(2, 2), 0.0, 0.6); }},
      {"gaussian_sampler: 'sigma_scale' must be positive.",
       [] { gaussian_sampler(new_image_double(2, 2), 0.5, -1.0); }},
      {"gaussian_sampler: the output image size exceeds the handled size.",
       [] { gaussian_sampler(new_image_double(2, 2), 3e9, 0.6); }},
      {"not enough memory.", [] { fatal_error("not enough memory."); }},
  };
  for (const FatalCase& c : cases) ExpectFatal(c);
}

}  // namespace
