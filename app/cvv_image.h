// CvvImage: puts an 8-bit image on the screen. It owns one image (1, 3 or 4 channels of 8-bit
// samples, rows stored top to bottom for origin 0 or bottom to top for origin 1), makes it from
// another image, a file or a file region, and draws it into a drawing context pixel for pixel
// (DrawAt) or scaled into a rectangle (DrawInRect). Coordinates are pixels from the top-left.
//
// "Desired colour" follows the image library's load convention: > 0 three-channel colour, 0 one
// gray channel, < 0 whatever the source has. Every operation fails quietly.
#ifndef TRELLON_APP_CVV_IMAGE_H_
#define TRELLON_APP_CVV_IMAGE_H_

#include <opencv2/core.hpp>
#include <string>

#include "app/platform/drawing_context.h"

namespace trellon {

class CvvImage {
 public:
  CvvImage() = default;
  virtual ~CvvImage() = default;
  CvvImage(const CvvImage&) = delete;
  CvvImage& operator=(const CvvImage&) = delete;

  // Fails unless bitsPerPixel is 8, 24 or 32, width and height are below 10000 taken as unsigned,
  // and origin is 0 or 1. An image of the right shape is kept, pixels included.
  virtual bool CreateBuffer(int width, int height, int bitsPerPixel, int origin);
  virtual bool LoadFile(const std::string& fileName, int desiredColor);
  // Rectangle as left, top, right, bottom.
  virtual bool LoadFileRegion(const std::string& fileName, int desiredColor, const PixelRect& ltrb);
  // Rectangle as x, y, width, height; width or height 0 takes the whole picture.
  virtual bool LoadFileRegion(const std::string& fileName, int desiredColor, int x, int y,
                              int width, int height);
  virtual bool SaveFile(const std::string& fileName);
  // `image` is taken whole (a cv::Mat region of interest is already its own image); sources with
  // other than 1, 3 or 4 channels copy nothing.
  virtual void CopyImage(const cv::Mat& image, int desiredColor);
  virtual void CopyImage(const CvvImage& other, int desiredColor);
  virtual void Clear();
  // Channels 0..3 get the bytes of `color` from the lowest up (blue, green, red, fourth).
  virtual void FillColor(int color);
  virtual void DrawAt(DrawingContext& context, int x, int y, int width, int height, int sourceX,
                      int sourceY);
  virtual void ShowInWindow(const std::string& windowName);
  // Rectangle as left, top, right, bottom, either order.
  virtual void DrawInRect(DrawingContext& context, const PixelRect& ltrb);

  bool HasImage() const { return !image_.empty(); }
  const cv::Mat& image() const { return image_; }
  int origin() const { return origin_; }
  int bitsPerPixel() const { return image_.empty() ? 0 : 8 * image_.channels(); }

  // The description handed to the drawing context for a w x h block of `bitsPerPixel` bits.
  static void FillBitmapHeader(BitmapDescription* description, int width, int height,
                               int bitsPerPixel, int origin);

 private:
  cv::Mat image_;
  int origin_ = 0;
};

}  // namespace trellon

#endif  // TRELLON_APP_CVV_IMAGE_H_
