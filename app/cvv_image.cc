/*
 * Turns pictures from files or matrices into one held 8-bit matrix and hands that matrix to a
 * drawing context. Both file loaders end in CopyImage, which settles the channel count, lets
 * CreateBuffer keep or replace the matrix, and converts the samples into it. Drawing starts from a
 * BitmapDescription built from the matrix's size, depth and origin_; DrawInRect passes on to
 * DrawAt when no scaling is needed. The matrix and origin_ belong together, since the origin
 * decides how the stored rows are read.
 */
#include "app/cvv_image.h"

#include <algorithm>
#include <cstdlib>
#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "io/picture_decoding.h"

namespace trellon {

namespace {

constexpr unsigned kMaxSide = 10000;  // exclusive, pixels

int LoadFlag(int desiredColor) {
  if (desiredColor > 0) return cv::IMREAD_COLOR;
  if (desiredColor == 0) return cv::IMREAD_GRAYSCALE;
  return cv::IMREAD_UNCHANGED;
}

cv::Mat ReadQuietly(const std::string& fileName, int desiredColor) {
  return DecodePictureFile(fileName, LoadFlag(desiredColor));
}

// The colour-converting copy without flipping or channel swapping: gray <-> colour as needed, a
// plain copy when the channel counts agree.
void ConvertInto(const cv::Mat& source, cv::Mat& target) {
  cv::Mat eightBit = source;
  // convertTo without a scale factor saturates instead of rescaling: a 16-bit sample of 300
  // becomes 255.
  if (source.depth() != CV_8U) source.convertTo(eightBit, CV_8U);
  const int from = eightBit.channels();
  // The target's channel count selects the conversion, so the caller must have shaped it
  // beforehand. With matching size and type, OpenCV writes into the existing buffer.
  const int to = target.channels();
  if (from == to) {
    eightBit.copyTo(target);
  } else if (from == 1) {
    cv::cvtColor(eightBit, target, to == 3 ? cv::COLOR_GRAY2BGR : cv::COLOR_GRAY2BGRA);
  } else if (to == 1) {
    cv::cvtColor(eightBit, target, from == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
  } else {
    cv::cvtColor(eightBit, target, from == 3 ? cv::COLOR_BGR2BGRA : cv::COLOR_BGRA2BGR);
  }
}

}  // namespace

bool CvvImage::CreateBuffer(int width, int height, int bitsPerPixel, int origin) {
  // The casts let one comparison reject negative sides too: -1 becomes 4294967295, far above the
  // limit.
  if ((bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
      static_cast<unsigned>(width) >= kMaxSide || static_cast<unsigned>(height) >= kMaxSide ||
      (origin != 0 && origin != 1)) {
    return false;
  }
  // The qualifier is needed because the parameter hides the member function of the same name.
  if (image_.empty() || this->bitsPerPixel() != bitsPerPixel || image_.cols != width ||
      image_.rows != height) {
    image_ = cv::Mat(height, width, CV_8UC(bitsPerPixel / 8));
  }
  // The origin is updated even when the matrix is kept, so the same pixels can be reinterpreted in
  // the other row order. A zero side passes the checks above but gives an empty matrix: the call
  // then returns false, the earlier picture is gone and the origin is unchanged.
  if (!image_.empty()) origin_ = origin != 0 ? 1 : 0;
  return !image_.empty();
}

bool CvvImage::LoadFile(const std::string& fileName, int desiredColor) {
  const cv::Mat loaded = ReadQuietly(fileName, desiredColor);
  // A failed read returns before the held picture is touched.
  if (loaded.empty()) return false;
  CopyImage(loaded, desiredColor);
  return true;
}

bool CvvImage::LoadFileRegion(const std::string& fileName, int desiredColor,
                              const PixelRect& ltrb) {
  return LoadFileRegion(fileName, desiredColor, ltrb.left, ltrb.top, ltrb.width(), ltrb.height());
}

bool CvvImage::LoadFileRegion(const std::string& fileName, int desiredColor, int x, int y,
                              int width, int height) {
  if (width < 0 || height < 0) return false;
  const cv::Mat loaded = ReadQuietly(fileName, desiredColor);
  if (loaded.empty()) return false;
  // One zero side is enough to drop the offset and the other side as well: 2, 2, 0, 3 on an 8 by 6
  // picture becomes 0, 0, 8, 6.
  if (width == 0 || height == 0) {
    x = y = 0;
    width = loaded.cols;
    height = loaded.rows;
  }
  if (x > loaded.cols || y > loaded.rows || x + width < 0 || y + height < 0) return false;
  // The side must shrink before the offset is reset, or the amount cut off would be lost: x -3
  // with width 5 leaves x 0 with width 2.
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  if (x + width > loaded.cols) width = loaded.cols - x;
  if (y + height > loaded.rows) height = loaded.rows - y;
  // A region clipped down to nothing has no picture to copy.
  if (width <= 0 || height <= 0) return false;
  // OpenCV throws for a rectangle outside the matrix, hence the clipping first. The region is only
  // a view of the loaded pixels; CopyImage converts them into this object's own matrix.
  CopyImage(loaded(cv::Rect(x, y, width, height)), desiredColor);
  return true;
}

bool CvvImage::SaveFile(const std::string& fileName) {
  if (image_.empty()) return false;
  try {
    cv::imwrite(fileName, image_);
  } catch (const cv::Exception&) {
    // The outcome of the write is not reported.
  }
  return true;
}

void CvvImage::CopyImage(const cv::Mat& image, int desiredColor) {
  // The colour-converting copy reads 1, 3 or 4 channels only; other sources copy nothing.
  if (image.empty() || (image.channels() != 1 && image.channels() != 3 && image.channels() != 4)) {
    return;
  }
  const bool color = desiredColor < 0 ? image.channels() > 1 : desiredColor > 0;
  // Gray becomes three channels when colour is wanted, while a colour source keeps its own count,
  // so a four-channel source stays at four. Wanting gray gives one channel for any source.
  const int channels = color ? (image.channels() > 1 ? image.channels() : 3) : 1;
  if (!CreateBuffer(image.cols, image.rows, channels * 8, 0)) return;
  ConvertInto(image, image_);
}

void CvvImage::CopyImage(const CvvImage& other, int desiredColor) {
  if (!other.HasImage()) return;
  CopyImage(other.image_, desiredColor);
}

void CvvImage::Clear() {
  image_.release();
  origin_ = 0;
}

void CvvImage::FillColor(int color) {
  if (image_.empty()) return;
  const unsigned c = static_cast<unsigned>(color);
  // setTo uses only as many values as the matrix has channels, so a gray image takes just the
  // lowest byte: 0x00302010 fills it with 16.
  image_.setTo(cv::Scalar(c & 255, (c >> 8) & 255, (c >> 16) & 255, (c >> 24) & 255));
}

void CvvImage::FillBitmapHeader(BitmapDescription* description, int width, int height,
                                int bitsPerPixel, int origin) {
  *description = BitmapDescription();
  description->width = width;
  // The sign carries the row order, negative meaning top row first. Taking the absolute value
  // makes it depend on the origin alone: height 6 with origin 0 gives -6.
  description->height = origin != 0 ? std::abs(height) : -std::abs(height);
  description->bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
  // Pixels of 8 bits are indexes into the colour table, so this identity ramp makes sample 77 show
  // as gray 77.
  if (bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i) {
      const auto level = static_cast<uint8_t>(i);
      description->colourTable[i] = {level, level, level, 0};
    }
  }
}

void CvvImage::DrawAt(DrawingContext& context, int x, int y, int width, int height, int sourceX,
                      int sourceY) {
  if (image_.empty() || image_.depth() != CV_8U) return;
  const int w = image_.cols;
  const int h = image_.rows;
  BitmapDescription description;
  FillBitmapHeader(&description, w, h, bitsPerPixel(), origin_);
  // The start is clamped into the image first, so at least one column and row remain. For a
  // 4-pixel-wide image, sourceX 50 becomes 3 and a requested width of 9 becomes 1; a negative
  // request becomes 0.
  sourceX = std::min(std::max(sourceX, 0), w - 1);
  sourceY = std::min(std::max(sourceY, 0), h - 1);
  const int copyWidth = std::max(std::min(w - sourceX, width), 0);
  const int copyHeight = std::max(std::min(h - sourceY, height), 0);
  // The pointer already begins at row sourceY while the description covers the whole image, so
  // these arguments have to change together.
  context.CopyPixelBlock(x, y, copyWidth, copyHeight, sourceX, sourceY, sourceY, copyHeight,
                         image_.ptr(sourceY), static_cast<int>(image_.step[0]), description);
}

void CvvImage::ShowInWindow(const std::string& windowName) {
  if (image_.empty()) return;
  cv::imshow(windowName, image_);
}

void CvvImage::DrawInRect(DrawingContext& context, const PixelRect& ltrb) {
  if (image_.empty() || image_.depth() != CV_8U || image_.data == nullptr) return;
  // Corners in either order give the same rectangle: 18, 15, 2, 3 becomes a 16 by 12 area at (2,
  // 3).
  const QRect destination(std::min(ltrb.left, ltrb.right), std::min(ltrb.top, ltrb.bottom),
                          std::abs(ltrb.width()), std::abs(ltrb.height()));
  const QRect roi(0, 0, image_.cols, image_.rows);
  if (roi.size() == destination.size()) {
    DrawAt(context, destination.x(), destination.y(), destination.width(), destination.height(),
           roi.x(), roi.y());
    return;
  }
  // Widths alone choose the mode. Drawing 8 columns into 16 takes kStretchColourOnColour even if
  // the height shrinks.
  context.SetStretchMode(roi.width() > destination.width() ? kStretchHalftone
                                                           : kStretchColourOnColour);
  BitmapDescription description;
  FillBitmapHeader(&description, image_.cols, image_.rows, bitsPerPixel(), origin_);
  context.StretchPixelBlock(destination, roi, image_.data, static_cast<int>(image_.step[0]),
                            description);
}

}  // namespace trellon
