// Distance between an estimate and its ground truth, in pixels, single precision.
#ifndef TRELLON_EVALUATION_POINT_DISTANCE_H_
#define TRELLON_EVALUATION_POINT_DISTANCE_H_

namespace trellon {

// Euclidean distance of (ax, ay) and (bx, by): integer differences, squares summed and rooted in
// single precision.
float PointDistance(int ax, int ay, int bx, int by);

// The same for a ground truth with fractions (a sub-pixel label) and an estimate: the difference
// in double precision, then the same single-precision steps, so that a whole-pixel ground truth
// gives exactly PointDistance.
float LabelDistance(double gx, double gy, int bx, int by);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_POINT_DISTANCE_H_
