/*
 * Checks the alignment test, the angle differences, the region growers and the rectangle fit on
 * small hand-made angle fields and on rendered scenes. A plain growing loop serves as the
 * reference: each faster grower must give the same points in the same order, the same angle bits
 * and the same `used` image. On the scenes the growers run side by side from the same seeds, and
 * each keeps its own `used` image from region to region, so one wrong pixel would disturb the
 * regions after it. The rectangle tests compare with values worked out by hand, and the last test
 * feeds invalid arguments and expects the matching fatal message.
 */
#include "lsd/region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lsd/fatal_case.h"
#include "lsd/gradient.h"
#include "lsd/test_pictures.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPrec = 0.39269908169872414;  // 22.5 degrees
constexpr double kEpsilon = 1e-9;

// A small angle image with every angle set to `angle`, and the matching `used` and magnitudes.
struct Field {
  std::vector<double> angle_data;
  std::vector<double> modgrad_data;
  std::vector<unsigned char> used_data;
  // The three image structs point into the vectors above and own nothing. A copied Field would
  // still point into the vectors of the one it was copied from, so the tests build each Field in
  // place.
  image_double_s angles;
  image_double_s modgrad;
  image_char_s used;
  Field(int width, int height, double angle)
      : angle_data((size_t)width * height, angle),
        modgrad_data((size_t)width * height, 1.0),
        used_data((size_t)width * height, 0) {
    angles = {angle_data.data(), (unsigned int)width, (unsigned int)height};
    modgrad = {modgrad_data.data(), (unsigned int)width, (unsigned int)height};
    used = {used_data.data(), (unsigned int)width, (unsigned int)height};
  }
  double& at(int x, int y) { return angle_data[(size_t)y * angles.width + x]; }
};

TEST(AngleDifference, ReducesToOneTurn) {
  // 3 - (-3) = 6, more than half a turn, so it reduces to 6 - 2 pi, about -0.283. The signed form
  // keeps that sign and the absolute form drops it.
  EXPECT_NEAR(abs_angle_diff(3.0, -3.0), 0.28318530718, kEpsilon);
  EXPECT_NEAR(signed_angle_diff(-3.0, 3.0), 0.28318530718, kEpsilon);
  EXPECT_NEAR(signed_angle_diff(3.0, -3.0), -0.28318530718, kEpsilon);
  EXPECT_EQ(signed_angle_diff(kPi, 0.0), kPi) << "only values above pi are reduced";
}

TEST(IsAligned, ComparesAcrossTheSeamAndRejectsUndefinedAngles) {
  Field field(2, 1, -kPi + 0.1);
  field.at(1, 0) = ANGLE_UNDEFINED;
  // The plain difference is 2 pi - 0.2, about 6.083. That is above three quarters of a turn, so
  // one turn is taken off and 0.2 remains, which is within 0.3927 but not within the 0.19 of the
  // next check.
  EXPECT_TRUE(isaligned(0, 0, &field.angles, kPi - 0.1, kPrec)) << "0.2 apart across the seam";
  EXPECT_FALSE(isaligned(0, 0, &field.angles, kPi - 0.1, 0.19));
  EXPECT_TRUE(isaligned(0, 0, &field.angles, -kPi + 0.1 + kPrec, kPrec)) << "bound inclusive";
  EXPECT_FALSE(isaligned(0, 0, &field.angles, 0.0, kPrec));
  // The reference angle is the undefined marker itself, so a subtraction would give 0 and pass any
  // tolerance. Just the explicit check for the marker can make this false.
  EXPECT_FALSE(isaligned(1, 0, &field.angles, ANGLE_UNDEFINED, 10.0)) << "undefined never aligns";
}

TEST(RegionGrow, TakesTheConnectedAlignedPixelsInVisitingOrder) {
  // A 5 x 4 field at angle 0 with a misaligned pixel at (2, 1) and an undefined one at (3, 1).
  Field field(5, 4, 0.0);
  field.at(2, 1) = kPi / 2;
  field.at(3, 1) = ANGLE_UNDEFINED;
  std::vector<region_point> reg(20);
  int reg_size = 0;
  // Starts at a value the region cannot have, so the 0.0 expected below proves that the call wrote
  // the angle.
  double reg_angle = 1.0;
  region_grow(1, 1, &field.angles, reg.data(), &reg_size, &reg_angle, &field.used, kPrec);
  // 20 pixels less the two that cannot join. (4, 1), behind the undefined pixel, is still reached
  // diagonally from rows 0 and 2, because growth goes through all eight neighbours.
  EXPECT_EQ(reg_size, 18);
  EXPECT_EQ(reg_angle, 0.0);
  EXPECT_EQ(reg[0].x, 1);
  EXPECT_EQ(reg[0].y, 1);
  // The seed's neighbourhood is visited column by column: (0,0), (0,1), (0,2), (1,0), ...
  const int first_x[] = {0, 0, 0, 1, 1, 2, 2};
  const int first_y[] = {0, 1, 2, 0, 2, 0, 2};
  // Seven points, not eight: (2, 1) is misaligned and drops out of the seed's neighbourhood. The
  // order matters because each accepted pixel shifts the mean angle that the next one is tested
  // against.
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(reg[i + 1].x, first_x[i]) << "point " << i + 1;
    EXPECT_EQ(reg[i + 1].y, first_y[i]) << "point " << i + 1;
  }
  EXPECT_EQ(field.used_data[2 + 1 * 5], 0) << "misaligned pixel stays free";
  EXPECT_EQ(field.used_data[3 + 1 * 5], 0) << "undefined pixel stays free";
  EXPECT_EQ(field.used_data[4 + 3 * 5], 1);
}

// The seed is taken without an alignment test, so a region has at least one point. The ring around
// it is a quarter turn away, far beyond 22.5 degrees, and the angle returned is the seed's own.
TEST(RegionGrow, AnIsolatedSeedStaysAlone) {
  Field field(3, 3, kPi / 2);
  field.at(1, 1) = 0.0;
  std::vector<region_point> reg(9);
  int reg_size = 0;
  double reg_angle;
  region_grow(1, 1, &field.angles, reg.data(), &reg_size, &reg_angle, &field.used, kPrec);
  EXPECT_EQ(reg_size, 1);
  EXPECT_EQ(reg_angle, 0.0);
}

// region_grow written out plainly, every neighbour bounds-checked and tested with isaligned
// against the running mean angle: the oracle for region_grow's faster loop.
void ReferenceRegionGrow(int x, int y, image_double angles, region_point* reg, int* reg_size,
                         double* reg_angle, image_char used, double prec) {
  const int width = (int)used->width;
  const int height = (int)used->height;
  reg[0] = {x, y};
  *reg_size = 1;
  *reg_angle = angles->data[x + (size_t)y * angles->width];
  // The mean angle is the direction of the summed unit vectors, since averaging the angles
  // themselves fails at the seam: 3.1 and -3.1 would average to 0, while their vectors add up to a
  // direction of pi.
  double sumdx = std::cos(*reg_angle);
  double sumdy = std::sin(*reg_angle);
  // The seed is marked before the loop, or its own neighbourhood scan would add it a second time.
  used->data[x + (size_t)y * width] = 1;
  // *reg_size grows inside the loop, so `reg` is both the result and the queue of points still to
  // be scanned. The loop ends once no scanned point has added another.
  for (int i = 0; i < *reg_size; i++) {
    for (int xx = reg[i].x - 1; xx <= reg[i].x + 1; xx++) {
      for (int yy = reg[i].y - 1; yy <= reg[i].y + 1; yy++) {
        if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
        // Compares with 1 rather than with nonzero, so a pixel marked USED_NO_ANGLE would go on to
        // isaligned and fail there.
        if (used->data[xx + (size_t)yy * width] == 1) continue;
        // Tests against the mean as it stands now, already moved by neighbours accepted earlier in
        // the same scan. A pixel refused here stays free and may be accepted when a later point
        // reaches it.
        if (!isaligned(xx, yy, angles, *reg_angle, prec)) continue;
        used->data[xx + (size_t)yy * width] = 1;
        reg[*reg_size] = {xx, yy};
        ++(*reg_size);
        double a = angles->data[xx + (size_t)yy * angles->width];
        // The sums are built up in the order of acceptance. Floating-point addition depends on
        // order, so a grower that added in another order could miss the bit-for-bit comparison.
        sumdx += std::cos(a);
        sumdy += std::sin(a);
        *reg_angle = std::atan2(sumdy, sumdx);
      }
    }
  }
}

// One grower under test with its own `used` image and region.
struct Grower {
  std::vector<unsigned char> used_data;
  image_char_s used;
  std::vector<region_point> reg;
  int size = 0;
  // SameRegion compares the bytes of this value, so 0.0 and -0.0 count as different.
  double angle = 0.0;
  Grower(int width, int height)
      : used_data((size_t)width * height, 0), reg((size_t)width * height) {
    used = {used_data.data(), (unsigned int)width, (unsigned int)height};
  }
  // The last region and its angle; the `used` images are compared once all regions are grown.
  bool SameRegion(const Grower& other) const {
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits are the point
    return size == other.size && std::memcmp(&angle, &other.angle, sizeof(double)) == 0 &&
           std::memcmp(reg.data(), other.reg.data(), size * sizeof(region_point)) == 0;
  }
};

TEST(RegionGrow, BothLoopsMatchTheStraightforwardLoopOnRenderedScenes) {
  std::vector<GrayPicture> pictures = TestPictures(1);
  ASSERT_FALSE(pictures.empty());
  // The detector's tolerance, narrower and wider ones as regrowing uses, one below the direction
  // test's margin and one beyond its limit.
  const double tolerances[] = {kPrec, kPrec, 0.2, 0.05, 1.0, 1e-8, 2.0};
  for (GrayPicture& picture : pictures) {
    const int width = picture.width, height = picture.height;
    image_double image = new_image_double_ptr(width, height, picture.pixels.data());
    ordered_pixel* list_p;
    ordered_pixel* mem_p;
    image_double modgrad;
    image_double angles = ll_angle(image, 5.226251859505506, &list_p, &mem_p, &modgrad);
    level_direction* directions = new_level_directions(angles);
    // Every seed of the pixel list, as the detector takes them, grown by each loop; `marked`
    // has the pixels without an angle marked in its `used` image, as the detector does.
    // `bounded` grows as the detector does, with the tolerances' bounds worked out once and the
    // angle only for regions of at least kAngleFromSize points.
    Grower reference(width, height), plain(width, height), directed(width, height),
        marked(width, height), bounded(width, height);
    // Marking comes before any growing, and covers exactly the pixels without an angle, as
    // region_grow_by_directions requires of this value.
    for (size_t i = 0; i < marked.used_data.size(); i++) {
      if (angles->data[i] == ANGLE_UNDEFINED) {
        marked.used_data[i] = USED_NO_ANGLE;
        bounded.used_data[i] = USED_NO_ANGLE;
      }
    }
    const int kAngleFromSize = 16;
    direction_test_bounds bounds[7];
    // bounds[t] belongs to tolerances[t]; the loop below picks both with the same index.
    for (int t = 0; t < 7; t++) bounds[t] = make_direction_test_bounds(tolerances[t]);
    int regions = 0;
    for (; list_p != NULL; list_p = list_p->next) {
      const size_t adr = (size_t)list_p->x + (size_t)list_p->y * width;
      // The reference's `used` image chooses the seeds for all growers. That is valid because each
      // region is asserted equal before the next seed is taken, so the same pixels are free in all
      // of them.
      if (reference.used_data[adr] != 0 || angles->data[adr] == ANGLE_UNDEFINED) continue;
      // Cycles through the tolerances: regions 0 and 1 use kPrec, region 2 uses 0.2, region 6 uses
      // 2.0 and region 7 is back at kPrec.
      const int tolerance = regions++ % 7;
      const double prec = tolerances[tolerance];
      ReferenceRegionGrow(list_p->x, list_p->y, angles, reference.reg.data(), &reference.size,
                          &reference.angle, &reference.used, prec);
      region_grow(list_p->x, list_p->y, angles, plain.reg.data(), &plain.size, &plain.angle,
                  &plain.used, prec);
      region_grow_by_directions(list_p->x, list_p->y, angles, directions, directed.reg.data(),
                                &directed.size, &directed.angle, &directed.used, prec);
      // ASSERT rather than EXPECT: after one mismatch the `used` images differ, and comparing
      // later regions would mean nothing.
      ASSERT_TRUE(plain.SameRegion(reference))
          << picture.name << " seed " << list_p->x << "," << list_p->y << " prec " << prec;
      ASSERT_TRUE(directed.SameRegion(reference))
          << picture.name << " seed " << list_p->x << "," << list_p->y << " prec " << prec;
      region_grow_by_directions(list_p->x, list_p->y, angles, directions, marked.reg.data(),
                                &marked.size, &marked.angle, &marked.used, prec);
      ASSERT_TRUE(marked.SameRegion(reference))
          << picture.name << " seed " << list_p->x << "," << list_p->y << " prec " << prec;
      region_grow_within_bounds(list_p->x, list_p->y, angles, directions, bounded.reg.data(),
                                &bounded.size, &bounded.angle, &bounded.used, &bounds[tolerance],
                                kAngleFromSize);
      // With usable bounds a region of 15 points must come back with NaN, and one of 16 with its
      // angle. When the bounds are not usable the angle is expected at any size, so it stays in
      // the comparison below.
      if (bounded.size < kAngleFromSize && bounds[tolerance].usable) {
        EXPECT_TRUE(std::isnan(bounded.angle)) << picture.name << " prec " << prec;
        bounded.angle = reference.angle;  // not computed: the rest must match
      }
      ASSERT_TRUE(bounded.SameRegion(reference))
          << picture.name << " seed " << list_p->x << "," << list_p->y << " prec " << prec;
    }
    // Guards against a pass on almost no regions: 1001 regions give each of the seven tolerance
    // entries 143 of them.
    EXPECT_GT(regions, 1000) << picture.name;
    EXPECT_TRUE(plain.used_data == reference.used_data) << picture.name;
    EXPECT_TRUE(directed.used_data == reference.used_data) << picture.name;
    // The reference leaves pixels without an angle at 0, so the marks go back to 0 before the
    // images are compared. A mark overwritten with 1 would still show up as a difference.
    for (size_t i = 0; i < marked.used_data.size(); i++) {
      if (marked.used_data[i] == USED_NO_ANGLE) marked.used_data[i] = 0;
    }
    EXPECT_TRUE(marked.used_data == reference.used_data) << picture.name;
    for (size_t i = 0; i < bounded.used_data.size(); i++) {
      if (bounded.used_data[i] == USED_NO_ANGLE) bounded.used_data[i] = 0;
    }
    EXPECT_TRUE(bounded.used_data == reference.used_data) << picture.name;
    lsd_free(directions);
    free_image_double(angles);
    free_image_double(modgrad);
    lsd_free(mem_p);
    // Plain free, not free_image_double, because the pixel buffer belongs to picture.pixels.
    free(image);
  }
}

TEST(RegionGrow, DirectionTestAgreesAtTheToleranceBoundAndWithOpposedAngles) {
  // A 3 x 3 field at angle 0 around the seed; the neighbours hold angles at and just beyond the
  // tolerance on both sides and across the seam, undefined ones and opposite ones.
  const double beyond = std::nextafter(kPrec, 1.0);
  struct Case {
    const char* what;
    double seed;
    std::vector<double> neighbours;  // (0,0), (0,1), (0,2), (1,0), (1,2), (2,0), (2,1), (2,2)
    double prec;
  };
  // The mean moves during the scan, so position matters. In the first case kPrec at (0,0) is
  // accepted against the seed's 0 and turns the mean to about 0.196; -kPrec at (0,1) is then 0.589
  // away and refused. With tolerance 4.0 the first neighbour, at pi, cancels the seed's cosine,
  // and the tiny sine left over puts the mean at a quarter turn.
  const Case cases[] = {
      {"at the bound", 0.0, {kPrec, -kPrec, beyond, -beyond, 0.0, kPrec, 0.0, 0.0}, kPrec},
      {"across the seam",
       kPi - 0.1,
       {-kPi + 0.1, -kPi + 0.2, -kPi + 0.4, kPi - 0.5, 3.0, -3.0, 2.9, -2.9},
       kPrec},
      {"undefined neighbours",
       0.0,
       {ANGLE_UNDEFINED, 0.1, ANGLE_UNDEFINED, 0.2, ANGLE_UNDEFINED, 0.0, 0.3, ANGLE_UNDEFINED},
       kPrec},
      {"opposed angles", 0.0, {kPi, kPi, kPi, kPi / 2, -kPi / 2, 0.0, 0.1, -0.1}, 1.3},
      {"opposed angles, widest tolerance", 0.0, {kPi, kPi, kPi, 2.0, -2.0, 0.0, 0.1, -0.1}, 4.0},
      {"zero tolerance",
       0.25,
       {0.25, 0.25, std::nextafter(0.25, 1.0), 0.0, 0.25, 0.3, 0.2, 0.25},
       0.0},
  };
  // Same order as Case::neighbours, which is also the order in which the growers visit them around
  // the centre.
  const int positions[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
  for (const Case& c : cases) {
    Field field(3, 3, 0.0);
    field.at(1, 1) = c.seed;
    for (int n = 0; n < 8; n++) field.at(positions[n][0], positions[n][1]) = c.neighbours[n];
    // Made after the angles are filled in, since the directions are derived from them.
    level_direction* directions = new_level_directions(&field.angles);
    Grower reference(3, 3), directed(3, 3);
    ReferenceRegionGrow(1, 1, &field.angles, reference.reg.data(), &reference.size,
                        &reference.angle, &reference.used, c.prec);
    region_grow_by_directions(1, 1, &field.angles, directions, directed.reg.data(), &directed.size,
                              &directed.angle, &directed.used, c.prec);
    EXPECT_TRUE(directed.SameRegion(reference) && directed.used_data == reference.used_data)
        << c.what << ": " << directed.size << " points vs " << reference.size;
    lsd_free(directions);
  }
}

TEST(Region2Rect, CoversTheRegionAlongItsAxis) {
  // A horizontal run of 10 pixels in one row: level-line angle 0, axis along x, width raised to 1.
  Field field(12, 3, 0.0);
  std::vector<region_point> reg;
  for (int x = 1; x <= 10; x++) reg.push_back({x, 1});
  rect rec;
  // The centroid is x = 5.5 and the points reach 4.5 to either side along the axis, hence the ends
  // at 1 and 10. All points lie on the axis, so the extent across it is 0 and the minimum width of
  // 1 applies.
  region2rect(reg.data(), (int)reg.size(), &field.modgrad, 0.0, kPrec, 0.125, &rec);
  EXPECT_NEAR(rec.x1, 1.0, kEpsilon);
  EXPECT_NEAR(rec.x2, 10.0, kEpsilon);
  EXPECT_NEAR(rec.y1, 1.0, kEpsilon);
  EXPECT_NEAR(rec.y2, 1.0, kEpsilon);
  EXPECT_EQ(rec.width, 1.0);
  EXPECT_NEAR(rec.x, 5.5, kEpsilon);
  EXPECT_NEAR(rec.dx, 1.0, kEpsilon) << "theta " << rec.theta;  // 0 or a full turn
  EXPECT_NEAR(rec.dy, 0.0, kEpsilon);
  EXPECT_EQ(rec.prec, kPrec);
  EXPECT_EQ(rec.p, 0.125);

  // The same run with level lines pointing the other way: the axis turns by a half turn, so the
  // end points swap.
  region2rect(reg.data(), (int)reg.size(), &field.modgrad, kPi, kPrec, 0.125, &rec);
  EXPECT_NEAR(rec.dx, -1.0, kEpsilon) << "theta " << rec.theta;
  EXPECT_NEAR(rec.x1, 10.0, kEpsilon);
  EXPECT_NEAR(rec.x2, 1.0, kEpsilon);

  // A diagonal band three pixels wide: axis at 45 degrees, width across it about 2 / sqrt 2.
  std::vector<region_point> band;
  // The outer points lie one pixel off the diagonal in x or y, which is 1 / sqrt 2 across the axis
  // on each side. The width is therefore about 1.414, above the minimum of 1, and shows the
  // measured extent.
  for (int i = 0; i < 8; i++) {
    band.push_back({i + 1, i});
    band.push_back({i, i});
    band.push_back({i, i + 1});
  }
  Field wide(12, 12, kPi / 4);
  region2rect(band.data(), (int)band.size(), &wide.modgrad, kPi / 4, kPrec, 0.125, &rec);
  EXPECT_NEAR(rec.dx, std::sqrt(0.5), kEpsilon) << "theta " << rec.theta;
  EXPECT_NEAR(rec.dy, std::sqrt(0.5), kEpsilon);
  EXPECT_NEAR(rec.width, std::sqrt(2.0), kEpsilon);
}

TEST(RegionDeathTest, ReportsTheFailureAndExitsWithStatusOne) {
  // These are static so that the lambdas below can name them with an empty capture list.
  static Field field(3, 3, 0.0);
  static image_double_s no_data = {NULL, 3, 3};
  static region_point reg[3] = {{0, 0}, {1, 0}, {2, 0}};
  // Two copies of one point: with (1, 1) as centre all offsets are zero, which makes the inertia
  // matrix null although the region size is valid.
  static region_point same[2] = {{1, 1}, {1, 1}};
  static int size;
  static double angle;
  static rect rec;
  static Field flat(3, 3, 0.0);
  // Keeps the size at nine, so the buffer that flat.modgrad points to stays in place.
  flat.modgrad_data.assign(9, 0.0);
  // Each call has one thing wrong and is otherwise valid, so the check named by the message is the
  // one that stops it. A new case should keep to this, or an earlier check may report first.
  const FatalCase cases[] = {
      {"isaligned: invalid image 'angles'.", [] { isaligned(0, 0, &no_data, 0.0, kPrec); }},
      {"isaligned: (x,y) out of the image.", [] { isaligned(3, 0, &field.angles, 0.0, kPrec); }},
      {"isaligned: 'prec' must be positive.", [] { isaligned(0, 0, &field.angles, 0.0, -1.0); }},
      {"region_grow: (x,y) out of the image.",
       [] { region_grow(-1, 0, &field.angles, reg, &size, &angle, &field.used, kPrec); }},
      {"region_grow: invalid image 'angles'.",
       [] { region_grow(0, 0, NULL, reg, &size, &angle, &field.used, kPrec); }},
      {"region_grow: invalid 'reg'.",
       [] { region_grow(0, 0, &field.angles, NULL, &size, &angle, &field.used, kPrec); }},
      {"region_grow: invalid pointer 'reg_size'.",
       [] { region_grow(0, 0, &field.angles, reg, NULL, &angle, &field.used, kPrec); }},
      {"region_grow: invalid pointer 'reg_angle'.",
       [] { region_grow(0, 0, &field.angles, reg, &size, NULL, &field.used, kPrec); }},
      {"region_grow: invalid image 'used'.",
       [] { region_grow(0, 0, &field.angles, reg, &size, &angle, NULL, kPrec); }},
      {"get_theta: invalid region.", [] { get_theta(NULL, 3, 1, 0, &field.modgrad, 0, kPrec); }},
      {"get_theta: region size <= 1.", [] { get_theta(reg, 1, 1, 0, &field.modgrad, 0, kPrec); }},
      {"get_theta: invalid 'modgrad'.", [] { get_theta(reg, 3, 1, 0, &no_data, 0, kPrec); }},
      {"get_theta: 'prec' must be positive.",
       [] { get_theta(reg, 3, 1, 0, &field.modgrad, 0, -1.0); }},
      {"get_theta: null inertia matrix.",
       [] { get_theta(same, 2, 1, 1, &field.modgrad, 0, kPrec); }},
      {"region2rect: invalid region.",
       [] { region2rect(NULL, 3, &field.modgrad, 0, kPrec, 0.125, &rec); }},
      {"region2rect: region size <= 1.",
       [] { region2rect(reg, 0, &field.modgrad, 0, kPrec, 0.125, &rec); }},
      {"region2rect: invalid image 'modgrad'.",
       [] { region2rect(reg, 3, NULL, 0, kPrec, 0.125, &rec); }},
      {"region2rect: invalid 'rec'.",
       [] { region2rect(reg, 3, &field.modgrad, 0, kPrec, 0.125, NULL); }},
      {"region2rect: weights sum equal to zero.",
       [] { region2rect(reg, 3, &flat.modgrad, 0, kPrec, 0.125, &rec); }},
  };
  for (const FatalCase& c : cases) ExpectFatal(c);
}

}  // namespace
