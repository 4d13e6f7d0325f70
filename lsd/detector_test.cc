/*
 * End-to-end tests of the line segment detector. Most draw a picture with known geometry, run it
 * through Detect and look for the expected segments with Near. On rendered scenes, ReferenceDetect
 * repeats the detection from the same building blocks in their plainer forms, and the two results
 * must agree byte for byte. The stop-check tests share the counters polls and stop_at, which have
 * to be set before a watched run. The death tests expect a given message and the end of the
 * process.
 */
#include "lsd/detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lsd/fatal_case.h"
#include "lsd/gradient.h"
#include "lsd/nfa.h"
#include "lsd/test_pictures.h"

namespace {

// Has to equal the detector's own constant: ReferenceDetect derives its angle tolerance from it,
// and a difference in the last bit could break the byte comparison.
constexpr double kPi = 3.141592653589793;
constexpr double kEndTolerance = 1.5;        // pixels
// Stricter than the end tolerance alone: ends off by 1.5 pixels to opposite sides of a 100 pixel
// edge would turn it by about 1.7 degrees.
constexpr double kDirectionTolerance = 1.0;  // degrees

// ReferenceDetect repeats the values for quant, ang_th, nfa_threshold and density_th as literals,
// so a default changed here must be changed there too. At scale 1 the down-sampler is skipped and
// sigma_scale has no effect beyond its range check.
struct Parameters {
  double scale = 1.0;
  double sigma_scale = 0.6;
  double quant = 2.0;
  double ang_th = 22.5;
  double nfa_threshold = 0.0;
  double density_th = 0.7;
};

std::vector<LineSegment> Detect(const std::vector<double>& pixels, int width, int height,
                                Parameters params = {}) {
  int count = -1;
  LineSegment* found = detect_line_segments(width, height, pixels.data(), params.scale,
                                            params.sigma_scale, params.quant, params.ang_th,
                                            params.nfa_threshold, params.density_th, &count);
  // Copies the records so that the malloc'ed array can be released at once. With a count of 0 the
  // pointer is still valid, since the detector allocates one record more than it needs.
  std::vector<LineSegment> segments(found, found + count);
  free_line_segments(found);
  return segments;
}

// The detector's loop written out plainly: the whole pixel list walked to its end. The oracle
// for the driver's early end of the walk.
std::vector<LineSegment> ReferenceDetect(const std::vector<double>& pixels, int width, int height) {
  // Same order of operations as in the detector, to get the same bits: prec is about 0.3927
  // radians and p is 0.125.
  const double prec = kPi * 22.5 / 180.0;
  const double p = 22.5 / 180.0;
  image_double image = new_image_double_ptr(width, height, (double*)pixels.data());
  ordered_pixel* list_p;
  ordered_pixel* mem_p;
  image_double modgrad;
  // The gradient threshold is 2 / sin(22.5 degrees), about 5.23. list_p will move along the list,
  // while mem_p keeps the block for the release at the end.
  image_double angles = ll_angle(image, 2.0 / std::sin(prec), &list_p, &mem_p, &modgrad);
  const double log_nt =
      5.0 * (std::log10((double)width) + std::log10((double)height)) / 2.0 + std::log10(11.0);
  // For a 100 x 100 picture log_nt is 10 + 1.04 = 11.04, and 11.04 / 0.903 = 12.2 truncates to 12
  // points.
  const int min_reg_size = (int)(-log_nt / std::log10(p));
  image_char used = new_image_char(width, height);
  std::vector<region_point> reg((size_t)width * height);
  std::vector<LineSegment> segments;
  for (; list_p != NULL; list_p = list_p->next) {
    const size_t adr = (size_t)list_p->x + (size_t)list_p->y * width;
    // The driver marks pixels without an angle in its byte image up front and leaves them out of
    // its seed list. Here `used` starts all zero, so the angle has to be tested as well.
    if (used->data[adr] != 0 || angles->data[adr] == ANGLE_UNDEFINED) continue;
    int reg_size;
    double reg_angle;
    rect rec;
    // The plain growth, without level directions or a minimal size; the driver uses the bounded
    // form, so equal results also show that the two forms agree.
    region_grow(list_p->x, list_p->y, angles, reg.data(), &reg_size, &reg_angle, used, prec);
    if (reg_size < min_reg_size) continue;
    region2rect(reg.data(), reg_size, modgrad, reg_angle, prec, p, &rec);
    // Regrows with region_grow too, because refine passes no directions. A rejected region is
    // dropped without any clean-up of `used` here, as in the driver; doing more would change which
    // later seeds are tried.
    if (!refine(reg.data(), &reg_size, modgrad, reg_angle, prec, p, &rec, used, angles, 0.7)) {
      continue;
    }
    double log_nfa = optimize_rect(&rec, angles, log_nt, 0.0);
    if (log_nfa <= 0.0) continue;
    // The half pixel moves from window index to window centre. No division by the scale follows,
    // as this loop works on the full-size picture only.
    segments.push_back(
        {rec.x1 + 0.5, rec.y1 + 0.5, rec.x2 + 0.5, rec.y2 + 0.5, rec.width, rec.p, log_nfa});
  }
  free_image_double(angles);
  free_image_double(modgrad);
  free_image_char(used);
  lsd_free(mem_p);
  free(image);
  return segments;
}

// Compares bits, not values, and the order of the segments counts. A LineSegment is seven doubles
// without padding, so memcmp sees nothing but results.
bool SameSegments(const std::vector<LineSegment>& a, const std::vector<LineSegment>& b) {
  // memcmp must not see the null data of an empty vector (a blurred scene may have no segment).
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(LineSegment)) == 0);
}

// A dark picture with a bright band of `thickness` around the segment (x1, y1)-(x2, y2), its
// borders anti-aliased over one pixel as a camera would see them (a hard staircase edge has no
// consistent gradient direction).
std::vector<double> BandPicture(int width, int height, double x1, double y1, double x2, double y2,
                                double thickness) {
  std::vector<double> pixels((size_t)width * height, 40.0);
  // The end points must differ: a length of zero would make the direction below a division by
  // zero.
  const double length = std::hypot(x2 - x1, y2 - y1);
  const double dx = (x2 - x1) / length, dy = (y2 - y1) / length;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // Rotates the pixel into the band's frame: `along` runs from 0 at the first end to `length`
      // at the second, `across` is the signed distance from the axis.
      double along = (x - x1) * dx + (y - y1) * dy;
      double across = (y - y1) * dx - (x - x1) * dy;
      // Margin to the nearest border, positive inside the band and negative outside.
      double inside = std::min(thickness / 2 - std::fabs(across), std::min(along, length - along));
      // The ramp is centred on the border. With thickness 8, a pixel 3.5 from the axis gets 200,
      // one at 4.0 gets 120 and one at 4.5 gets 40, so the true edge is exactly half the thickness
      // away.
      pixels[(size_t)y * width + x] = 40.0 + 160.0 * std::clamp(inside + 0.5, 0.0, 1.0);
    }
  }
  return pixels;
}

// The result lies between -180 and 180 degrees and depends on the order of the ends; callers that
// want an undirected line must fold it.
double Direction(double x1, double y1, double x2, double y2) {
  return std::atan2(y2 - y1, x2 - x1) * 180.0 / kPi;
}

// The segment whose end points both lie within the tolerance of (x1, y1) and (x2, y2), in either
// order, or null.
const LineSegment* Near(const std::vector<LineSegment>& segments, double x1, double y1, double x2,
                        double y2) {
  // The first match wins. The pointer refers into the vector, so it is good only while the vector
  // lives unchanged.
  for (const LineSegment& s : segments) {
    bool forward = std::hypot(s.x1 - x1, s.y1 - y1) <= kEndTolerance &&
                   std::hypot(s.x2 - x2, s.y2 - y2) <= kEndTolerance;
    bool backward = std::hypot(s.x1 - x2, s.y1 - y2) <= kEndTolerance &&
                    std::hypot(s.x2 - x1, s.y2 - y1) <= kEndTolerance;
    if (forward || backward) return &s;
  }
  return NULL;
}

// Text for failure messages only; empty when there are no segments.
std::string Describe(const std::vector<LineSegment>& segments) {
  std::string text;
  for (const LineSegment& s : segments) {
    text += "(" + std::to_string(s.x1) + ", " + std::to_string(s.y1) + ")-(" +
            std::to_string(s.x2) + ", " + std::to_string(s.y2) + ") ";
  }
  return text;
}

TEST(DetectLineSegments, FindsTheFourSidesOfAFilledRectangle) {
  // Pixels 20..79 x 30..69 are bright; the edges lie half a pixel outside those centres.
  const int width = 100, height = 100;
  std::vector<double> pixels((size_t)width * height, 30.0);
  for (int y = 30; y < 70; y++) {
    for (int x = 20; x < 80; x++) pixels[(size_t)y * width + x] = 220.0;
  }
  std::vector<LineSegment> segments = Detect(pixels, width, height);
  // The exact count also rules out a side that is split in two or reported twice.
  ASSERT_EQ(segments.size(), 4u) << Describe(segments);
  // Half a pixel outside the bright centres: 20 - 0.5 = 19.5 and 79 + 0.5 = 79.5 across, 29.5 and
  // 69.5 down.
  const double sides[4][4] = {{19.5, 29.5, 79.5, 29.5},
                              {19.5, 69.5, 79.5, 69.5},
                              {19.5, 29.5, 19.5, 69.5},
                              {79.5, 29.5, 79.5, 69.5}};
  for (const auto& side : sides) {
    EXPECT_NE(Near(segments, side[0], side[1], side[2], side[3]), nullptr)
        << "side (" << side[0] << ", " << side[1] << ")-(" << side[2] << ", " << side[3]
        << ") among " << Describe(segments);
  }
  for (const LineSegment& s : segments) {
    EXPECT_GT(s.nfa_score, 0.0);
    EXPECT_GE(s.width, 0.5);
    // 22.5 / 180, exact in binary: no variant with a halved precision was adopted for these clean
    // edges.
    EXPECT_EQ(s.p, 0.125);
  }
}

TEST(DetectLineSegments, FindsBothEdgesOfThickLinesAtKnownAngles) {
  // Kept within 0 to 180, the range to which the measured direction is folded below.
  const double angles[] = {0.0, 17.0, 45.0, 90.0, 130.0, 163.0};
  const int size = 160;
  // Around the centre (80, 80) the band reaches at most about 54 pixels out, so it stays clear of
  // the picture's border at every angle.
  const double half_length = 50.0, thickness = 8.0;
  for (double degrees : angles) {
    const double a = degrees * kPi / 180.0;
    const double cx = 80.0, cy = 80.0;
    const double x1 = cx - half_length * std::cos(a), y1 = cy - half_length * std::sin(a);
    const double x2 = cx + half_length * std::cos(a), y2 = cy + half_length * std::sin(a);
    std::vector<LineSegment> segments =
        Detect(BandPicture(size, size, x1, y1, x2, y2, thickness), size, size);
    // The two long edges run parallel to the line, half its thickness to either side.
    for (double side : {-1.0, 1.0}) {
      // A step of half the thickness at right angles to the line. At 0 degrees this gives (0, -4)
      // and (0, 4), so the edges are expected at y = 76 and y = 84.
      const double ox = -side * std::sin(a) * thickness / 2,
                   oy = side * std::cos(a) * thickness / 2;
      const LineSegment* edge = Near(segments, x1 + ox, y1 + oy, x2 + ox, y2 + oy);
      ASSERT_NE(edge, nullptr) << degrees << " degrees, side " << side << ": "
                               << Describe(segments);
      // Adding 360 first keeps fmod's argument positive: -90 becomes 270 and then 90, the same
      // undirected line.
      double direction =
          std::fmod(Direction(edge->x1, edge->y1, edge->x2, edge->y2) + 360.0, 180.0);
      double error = std::fabs(direction - degrees);
      // Directions wrap at 180, so 179.8 measured against 0 counts as an error of 0.2.
      EXPECT_LE(std::min(error, 180.0 - error), kDirectionTolerance) << degrees << " degrees";
    }
  }
}

TEST(DetectLineSegments, FindsNothingWithoutContrast) {
  struct Case {
    int width, height;
  };
  for (Case c : {Case{64, 48}, Case{1, 50}, Case{50, 1}, Case{1, 1}}) {
    std::vector<double> flat((size_t)c.width * c.height, 128.0);
    EXPECT_TRUE(Detect(flat, c.width, c.height).empty()) << c.width << "x" << c.height;
    // A one pixel wide picture has no 2 x 2 window, whatever it shows.
    std::vector<double> stripes((size_t)c.width * c.height);
    // Neighbours alternate between 0 and 255, so in a one pixel wide picture an empty result comes
    // from its shape and not from weak contrast. The 64 x 48 case is left out because there the
    // pattern forms real stripes.
    for (size_t i = 0; i < stripes.size(); i++) stripes[i] = (i % 2) * 255.0;
    if (c.width == 1 || c.height == 1) {
      EXPECT_TRUE(Detect(stripes, c.width, c.height).empty()) << c.width << "x" << c.height;
    }
  }
}

TEST(DetectLineSegments, ScaledDetectionReportsFullSizeCoordinates) {
  const int size = 160;
  std::vector<double> pixels = BandPicture(size, size, 30, 40, 130, 40, 16);
  Parameters half;
  half.scale = 0.5;
  std::vector<LineSegment> segments = Detect(pixels, size, size, half);
  // The band's upper edge lies at y = 32 in full-size pixels; sampling blurs its ends.
  bool found = false;
  for (const LineSegment& s : segments) {
    // Near would be too strict for blurred ends, so this checks the height of both ends and the
    // length, which may be off by up to 4 pixels. The absolute value accepts either order of the
    // ends.
    if (std::fabs(s.y1 - 32.0) < 1.5 && std::fabs(s.y2 - 32.0) < 1.5 &&
        std::fabs(std::fabs(s.x2 - s.x1) - 100.0) < 4.0) {
      found = true;
    }
  }
  EXPECT_TRUE(found) << Describe(segments);
}

TEST(DetectLineSegments, EveryScoreExceedsTheThreshold) {
  const int size = 160;
  std::vector<double> pixels = BandPicture(size, size, 20, 30, 140, 120, 6);
  std::vector<LineSegment> loose = Detect(pixels, size, size);
  ASSERT_FALSE(loose.empty());
  // Raising the threshold to a found score exactly: that rectangle no longer passes as it stood.
  Parameters strict;
  // Passing takes a score strictly above the threshold, so equality must fail. The rectangle then
  // either gains a better score in optimize_rect or is dropped.
  strict.nfa_threshold = loose[0].nfa_score;
  for (const LineSegment& s : Detect(pixels, size, size, strict)) {
    EXPECT_GT(s.nfa_score, strict.nfa_threshold);
  }
}

TEST(DetectLineSegments, MatchesTheStraightforwardLoopOnRenderedScenes) {
  std::vector<GrayPicture> pictures = TestPictures(1);
  ASSERT_FALSE(pictures.empty());
  for (const GrayPicture& picture : pictures) {
    std::vector<LineSegment> segments = Detect(picture.pixels, picture.width, picture.height);
    // A lower bound is asked of sharp scenes only; a blurred one may rightly yield no segment.
    if (IsSharpScene(picture)) {
      EXPECT_GT(segments.size(), 50u) << picture.name;
    }
    EXPECT_LT(segments.size(), 5000u) << picture.name;
    EXPECT_TRUE(
        SameSegments(segments, ReferenceDetect(picture.pixels, picture.width, picture.height)))
        << picture.name;
    // The second run on this thread may get recycled buffers still holding old data, so a result
    // that depended on unset memory could show up as a difference.
    EXPECT_TRUE(SameSegments(segments, Detect(picture.pixels, picture.width, picture.height)))
        << picture.name << " twice";
  }
}

// A stop check that counts its polls and asks to stop at the poll numbered stop_at (never: 0).
thread_local int polls = 0;
thread_local int stop_at = 0;
// Counts before comparing, so the first poll is number 1 and a stop_at of 0 is never matched.
bool CountingStopCheck() { return ++polls == stop_at; }

TEST(DetectLineSegments, PollsTheStopCheckWithoutChangingTheSegments) {
  std::vector<GrayPicture> pictures = TestPictures(1);
  ASSERT_FALSE(pictures.empty());
  const GrayPicture& picture = pictures[0];
  Parameters half;
  half.scale = 0.5;  // the down-sampler polls too
  for (const Parameters& params : {Parameters{}, half}) {
    const std::vector<LineSegment> unwatched =
        Detect(picture.pixels, picture.width, picture.height, params);
    // The counter carries over from the previous round and has to restart for the count below to
    // cover this run alone.
    polls = 0;
    stop_at = 0;
    const stop_check previous = set_stop_check(CountingStopCheck);
    const std::vector<LineSegment> watched =
        Detect(picture.pixels, picture.width, picture.height, params);
    // Put back before the checks, so that later detections on this thread are not watched.
    set_stop_check(previous);
    EXPECT_TRUE(SameSegments(watched, unwatched)) << params.scale;
    // At least once per row of the gradient: a long detection is never out of reach.
    EXPECT_GE(polls, picture.height) << params.scale;
  }
}

TEST(DetectorDeathTest, AStopRequestEndsTheDetection) {
  static std::vector<GrayPicture> pictures = TestPictures(1);
  ASSERT_FALSE(pictures.empty());
  // The counters are set inside the call, so the count starts at zero where the detection runs.
  // The first two polls let the work go on and the third ends it, which shows a stop in
  // mid-detection. The check is not restored, as the call never returns.
  ExpectFatal({"interrupted.", [] {
                 polls = 0;
                 stop_at = 3;
                 set_stop_check(CountingStopCheck);
                 Detect(pictures[0].pixels, pictures[0].width, pictures[0].height);
               }});
}

TEST(DetectorDeathTest, ReportsTheFailureAndExitsWithStatusOne) {
  static std::vector<double> pixels(16, 0.0);
  static std::vector<double> angle_data(16, 0.0);
  static std::vector<unsigned char> used_data(16, 0);
  // Records filled in by hand over static arrays, 4 x 4 = 16 values each; being static, they can
  // be used by lambdas that capture nothing. `angles` also stands in for the gradient magnitude,
  // which the argument checks do not look at.
  static image_double_s angles = {angle_data.data(), 4, 4};
  static image_char_s used = {used_data.data(), 4, 4};
  static region_point reg[2] = {{0, 0}, {1, 0}};
  static int size = 2;
  // All zero is enough: the argument checks come before any use of the rectangle's contents.
  static rect rec = {};
  static int count;
  // nfa_threshold is fixed at 0 because the detector accepts any value for it and so has no
  // message to test.
  auto detect = [](int w, int h, const double* img, double scale, double sigma_scale, double quant,
                   double ang_th, double density_th) {
    detect_line_segments(w, h, img, scale, sigma_scale, quant, ang_th, 0.0, density_th, &count);
  };
  // The first failed check ends the process, so each case spoils one argument and keeps the others
  // valid. Zero is refused for scale and sigma_scale but allowed for quant, which therefore needs
  // -1; ang_th is tried at both excluded ends. The last message names rect_nfa because
  // optimize_rect has no check of its own and calls it first.
  const FatalCase cases[] = {
      {"invalid image input.", [=] { detect(4, 4, NULL, 1, 0.6, 2, 22.5, 0.7); }},
      {"invalid image input.", [=] { detect(0, 4, pixels.data(), 1, 0.6, 2, 22.5, 0.7); }},
      {"'scale' value must be positive.",
       [=] { detect(4, 4, pixels.data(), 0, 0.6, 2, 22.5, 0.7); }},
      {"'sigma_scale' value must be positive.",
       [=] { detect(4, 4, pixels.data(), 1, 0, 2, 22.5, 0.7); }},
      {"'quant' value must be positive.",
       [=] { detect(4, 4, pixels.data(), 1, 0.6, -1, 22.5, 0.7); }},
      {"'ang_th' value must be in the range (0,180).",
       [=] { detect(4, 4, pixels.data(), 1, 0.6, 2, 180, 0.7); }},
      {"'ang_th' value must be in the range (0,180).",
       [=] { detect(4, 4, pixels.data(), 1, 0.6, 2, 0, 0.7); }},
      {"'density_th' value must be in the range [0,1].",
       [=] { detect(4, 4, pixels.data(), 1, 0.6, 2, 22.5, 1.5); }},
      {"refine: invalid pointer 'reg'.",
       [] { refine(NULL, &size, &angles, 0, 0.39, 0.125, &rec, &used, &angles, 0.7); }},
      {"refine: invalid pointer 'reg_size'.",
       [] { refine(reg, NULL, &angles, 0, 0.39, 0.125, &rec, &used, &angles, 0.7); }},
      {"refine: 'prec' must be positive.",
       [] { refine(reg, &size, &angles, 0, -1, 0.125, &rec, &used, &angles, 0.7); }},
      {"refine: invalid pointer 'rec'.",
       [] { refine(reg, &size, &angles, 0, 0.39, 0.125, NULL, &used, &angles, 0.7); }},
      {"refine: invalid image 'used'.",
       [] { refine(reg, &size, &angles, 0, 0.39, 0.125, &rec, NULL, &angles, 0.7); }},
      {"refine: invalid image 'angles'.",
       [] { refine(reg, &size, &angles, 0, 0.39, 0.125, &rec, &used, NULL, 0.7); }},
      {"reduce_region_radius: invalid pointer 'reg'.",
       [] {
         reduce_region_radius(NULL, &size, &angles, 0, 0.39, 0.125, &rec, &used, &angles, 0.7);
       }},
      {"reduce_region_radius: invalid pointer 'reg_size'.",
       [] { reduce_region_radius(reg, NULL, &angles, 0, 0.39, 0.125, &rec, &used, &angles, 0.7); }},
      {"reduce_region_radius: 'prec' must be positive.",
       [] { reduce_region_radius(reg, &size, &angles, 0, -1, 0.125, &rec, &used, &angles, 0.7); }},
      {"reduce_region_radius: invalid pointer 'rec'.",
       [] {
         reduce_region_radius(reg, &size, &angles, 0, 0.39, 0.125, NULL, &used, &angles, 0.7);
       }},
      {"reduce_region_radius: invalid image 'used'.",
       [] { reduce_region_radius(reg, &size, &angles, 0, 0.39, 0.125, &rec, NULL, &angles, 0.7); }},
      {"reduce_region_radius: invalid image 'angles'.",
       [] { reduce_region_radius(reg, &size, &angles, 0, 0.39, 0.125, &rec, &used, NULL, 0.7); }},
      {"rect_nfa: invalid rectangle.", [] { optimize_rect(NULL, &angles, 1.0, 0.0); }},
  };
  for (const FatalCase& c : cases) ExpectFatal(c);
}

}  // namespace
