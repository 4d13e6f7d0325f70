// The drawing context of a control: copies of device-independent pixel blocks (unscaled or scaled
// into a rectangle), the stretch mode of the scaled copy, solid fills and icons, over a QPainter.
//
// Pixel blocks follow the bitmap conventions the image display relies on: samples in blue, green,
// red (and fourth) order, rows padded to the block's stride, row order by the sign of the height
// (negative: first row on top; positive: first row at the bottom), and for 8 bits per pixel a
// colour table of 256 entries (blue, green, red, reserved). Blocks are drawn straight from the
// caller's rows; nothing is copied on our side.
#ifndef TRELLON_APP_PLATFORM_DRAWING_CONTEXT_H_
#define TRELLON_APP_PLATFORM_DRAWING_CONTEXT_H_

#include <QRect>
#include <array>
#include <cstdint>

class QIcon;
class QImage;
class QPainter;

namespace trellon {

// A rectangle as the platform gives it: left, top, right, bottom in pixels, right and bottom
// exclusive; it may be unordered (right < left).
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

inline bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct BitmapDescription {
  uint32_t headerSize = 40;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top to bottom
  uint16_t planes = 1;
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t horizontalResolution = 0;
  int32_t verticalResolution = 0;
  uint32_t coloursUsed = 0;
  uint32_t coloursImportant = 0;
  // Entry i: blue, green, red, reserved; used for 8 bits per pixel only.
  std::array<std::array<uint8_t, 4>, 256> colourTable{};
};

// Stretch modes of the scaled copy.
inline constexpr int kStretchColourOnColour = 3;  // drops pixels
inline constexpr int kStretchHalftone = 4;        // smooths

class DrawingContext {
 public:
  explicit DrawingContext(QPainter& painter) : painter_(painter) {}

  // Unscaled copy: `rows` points at scan line `firstScan` of the block, `scanCount` rows of
  // `stride` bytes are supplied; the block's pixels (sx, sy)..(sx + w, sy + h) land at (x, y).
  void CopyPixelBlock(int x, int y, int w, int h, int sx, int sy, int firstScan, int scanCount,
                      const uint8_t* rows, int stride, const BitmapDescription& description);
  // Scaled copy of `source` (block coordinates) onto `destination`, replacing what was there.
  void StretchPixelBlock(const QRect& destination, const QRect& source, const uint8_t* pixels,
                         int stride, const BitmapDescription& description);
  void SetStretchMode(int mode) { stretchMode_ = mode; }
  int stretchMode() const { return stretchMode_; }
  void FillSolid(const QRect& rect, int red, int green, int blue);
  void DrawIcon(int x, int y, const QIcon& icon, int size);

  // The block's rows `firstScan` .. `firstScan + scanCount` seen as a QImage over the caller's
  // bytes (no copy), in stored row order. Null for an unsupported bit depth.
  static QImage View(const uint8_t* rows, int scanCount, int stride,
                     const BitmapDescription& description);

 private:
  QPainter& painter_;
  int stretchMode_ = kStretchColourOnColour;
};

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_DRAWING_CONTEXT_H_
