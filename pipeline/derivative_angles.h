// Edge orientations from the two derivatives of a pixel, many at a time: for P (the correlation
// with the negated Sobel x kernel) and Q (with the negated Sobel y kernel), the direction along
// the edge is atan2(P, -Q) in radians rounded to single precision, times 180 / pi rounded to
// single precision, plus 180 when negative: degrees 0..180, in image coordinates (x right, y
// down).
#ifndef TRELLON_PIPELINE_DERIVATIVE_ANGLES_H_
#define TRELLON_PIPELINE_DERIVATIVE_ANGLES_H_

namespace trellon {

// out[i] = the orientation of (p[i], q[i]) for i < n, bit for bit the value that libm's atan2
// gives through the rounding steps above. The arctangent is evaluated in vector registers with a
// relative error below 1e-14; where that value lies so near a single-precision rounding boundary
// that the error could decide the rounding (about one pair in a million on pictures), or where an
// input is not finite, that pair goes through libm's atan2 instead.
void OrientationsFromDerivatives(const float* p, const float* q, int n, float* out);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_DERIVATIVE_ANGLES_H_
