// CvvImage: buffer creation limits, the desired-colour rule of copies, file regions, fills, and
// drawing into a QImage through the drawing context (1:1 clipping, gray ramp, row order).
#include "app/cvv_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/dialog_test_support.h"

namespace trellon {
namespace {

using testing::TempFolder;

// The three channels differ, so no pixel drawn through the gray ramp can be mistaken for
// background.
const QRgb kUntouched = qRgb(1, 2, 3);

// Draws with `draw` into a canvas prefilled with kUntouched.
template <typename Draw>
QImage DrawOnCanvas(int width, int height, Draw draw) {
  // This format has no alpha, so pixel() returns opaque values that compare directly with qRgb().
  QImage canvas(width, height, QImage::Format_RGB32);
  canvas.fill(kUntouched);
  QPainter painter(&canvas);
  DrawingContext context(painter);
  draw(context);
  return canvas;
}

TEST(CvvImageTest, CreateBufferAcceptsOnlyTheSupportedShapesAndKeepsAMatchingImage) {
  struct Case {
    int width, height, bits, origin;
    bool ok;
  };
  // The first two rows sit on either side of the exclusive limit, and the row with width -1 relies
  // on the unsigned comparison.
  for (const Case& c :
       {Case{10000, 10, 24, 0, false}, Case{9999, 10, 24, 0, true}, Case{10, 10, 16, 0, false},
        Case{-1, 10, 8, 0, false}, Case{10, 10, 32, 1, true}, Case{10, 10, 8, 2, false}}) {
    CvvImage image;
    EXPECT_EQ(image.CreateBuffer(c.width, c.height, c.bits, c.origin), c.ok)
        << c.width << "x" << c.height << " " << c.bits << " bits, origin " << c.origin;
  }
  CvvImage image;
  ASSERT_TRUE(image.CreateBuffer(4, 3, 24, 0));
  image.FillColor(0x00302010);
  // The address is remembered to detect a reallocation. The fill comes before the second call, so
  // the surviving colour also shows that the contents were not cleared.
  const uchar* pixels = image.image().data;
  ASSERT_TRUE(image.CreateBuffer(4, 3, 24, 1));
  EXPECT_EQ(image.image().data, pixels) << "same shape: the buffer stays";
  EXPECT_EQ(image.image().at<cv::Vec3b>(2, 3), cv::Vec3b(0x10, 0x20, 0x30)) << "blue lowest byte";
  EXPECT_EQ(image.origin(), 1);
}

TEST(CvvImageTest, CopiesFollowTheDesiredColour) {
  const cv::Mat gray(3, 4, CV_8UC1, cv::Scalar(77));
  const cv::Mat colour(3, 4, CV_8UC3, cv::Scalar(10, 20, 30));
  struct Case {
    const cv::Mat* source;
    int desired;
    int channels;  // 0: nothing copied
  };
  const cv::Mat twoChannels(3, 4, CV_8UC2, cv::Scalar(1, 2));
  const cv::Mat fourChannels(3, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4));
  for (const Case& c :
       {Case{&gray, -1, 1}, Case{&colour, -1, 3}, Case{&gray, 1, 3}, Case{&colour, 0, 1},
        Case{&fourChannels, -1, 4}, Case{&twoChannels, -1, 0}, Case{&twoChannels, 0, 0}}) {
    // A fresh object per row makes "nothing copied" visible as an empty image instead of a
    // leftover from the row before.
    CvvImage image;
    image.CopyImage(*c.source, c.desired);
    EXPECT_EQ(image.HasImage() ? image.image().channels() : 0, c.channels)
        << c.source->channels() << " channels, desired " << c.desired;
  }
  // The channel order matters here: with blue 10, green 20 and red 30 the weighted sum is about
  // 1.1 + 11.7 + 9.0, so 22.
  CvvImage toGray;
  toGray.CopyImage(colour, 0);
  cv::Mat expected;
  cv::cvtColor(colour, expected, cv::COLOR_BGR2GRAY);
  // A maximum difference of 0 means that every pixel agrees; cv::norm also demands equal size and
  // type, so the shape is checked along with the values.
  EXPECT_EQ(cv::norm(toGray.image(), expected, cv::NORM_INF), 0);
}

TEST(CvvImageTest, DrawAtPutsTheTopLeftOneToOneThroughTheGrayRampAndClipsToBothSizes) {
  cv::Mat gray(3, 4, CV_8UC1);
  // A newly allocated matrix has no gaps between rows, so one index walks all of it. The pixel at
  // column x, row y holds (4y + x) * 20, at most 220, and each value identifies its position.
  for (int i = 0; i < 12; ++i) gray.data[i] = static_cast<uchar>(i * 20);
  CvvImage image;
  image.CopyImage(gray, -1);

  // The request for 9 by 9 is cut to the image's 4 by 3, which covers columns 1 to 4 and rows 1 to
  // 3 of the canvas.
  const QImage larger =
      DrawOnCanvas(6, 5, [&](DrawingContext& c) { image.DrawAt(c, 1, 1, 9, 9, 0, 0); });
  EXPECT_EQ(larger.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(larger.pixel(4, 3), qRgb(220, 220, 220)) << "pixel (3, 2) of the image";
  EXPECT_EQ(larger.pixel(5, 3), kUntouched) << "drawn once, nothing right of the image";
  EXPECT_EQ(larger.pixel(1, 4), kUntouched);
  EXPECT_EQ(larger.pixel(0, 0), kUntouched);

  // Here the request is the smaller side of the clipping: only columns 0 and 1 of the first row
  // may change.
  const QImage clipped =
      DrawOnCanvas(6, 5, [&](DrawingContext& c) { image.DrawAt(c, 0, 0, 2, 1, 0, 0); });
  EXPECT_EQ(clipped.pixel(1, 0), qRgb(20, 20, 20));
  EXPECT_EQ(clipped.pixel(2, 0), kUntouched);
  EXPECT_EQ(clipped.pixel(0, 1), kUntouched);

  // A source x beyond the width starts at the last column.
  const QImage last =
      DrawOnCanvas(6, 5, [&](DrawingContext& c) { image.DrawAt(c, 0, 0, 9, 9, 50, 0); });
  // Column 3 of the first row holds 3 * 20, and only that one column is left to draw.
  EXPECT_EQ(last.pixel(0, 0), qRgb(60, 60, 60));
  EXPECT_EQ(last.pixel(1, 0), kUntouched);
}

TEST(CvvImageTest, RowsStoredBottomToTopAreDrawnUpsideDown) {
  CvvImage image;
  ASSERT_TRUE(image.CreateBuffer(2, 2, 24, 1));
  image.FillColor(0);
  // Copying a cv::Mat copies the header and shares the pixels, so writing through this copy
  // changes the image although image() returns a const reference.
  cv::Mat pixels = image.image();
  pixels.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 0, 255);  // first stored row: the bottom one
  const QImage canvas =
      DrawOnCanvas(2, 2, [&](DrawingContext& c) { image.DrawAt(c, 0, 0, 2, 2, 0, 0); });
  // The stored triple is blue, green, red, so (0, 0, 255) appears as pure red, and in the lower
  // canvas row.
  EXPECT_EQ(canvas.pixel(0, 1), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(CvvImageTest, DrawInRectTakesEitherCornerOrderAndCopiesOneToOneAtTheImageSize) {
  CvvImage image;
  image.CopyImage(testing::MakeScene(8, 6), -1);
  // The rectangle is 16 by 12, twice the 8 by 6 scene in each direction, so this goes through the
  // stretching path.
  const QImage ordered = DrawOnCanvas(20, 20, [&](DrawingContext& c) {
    image.DrawInRect(c, PixelRect{2, 3, 18, 15});
  });
  const QImage reversed = DrawOnCanvas(20, 20, [&](DrawingContext& c) {
    image.DrawInRect(c, PixelRect{18, 15, 2, 3});
  });
  EXPECT_EQ(ordered, reversed);
  EXPECT_EQ(ordered.pixel(1, 3), kUntouched);
  // Right and bottom are exclusive, which makes (17, 14) the last pixel inside.
  EXPECT_NE(ordered.pixel(17, 14), kUntouched) << "the image fills the rectangle";

  // From 1, 1 to 9, 7 is exactly 8 by 6, so DrawInRect takes the unscaled path and single pixels
  // can be compared.
  const QImage same = DrawOnCanvas(20, 20, [&](DrawingContext& c) {
    image.DrawInRect(c, PixelRect{1, 1, 9, 7});
  });
  // at() takes the row first: this is x 7, y 5, which lands on canvas pixel (8, 6). The channels
  // are reversed for qRgb because the matrix stores blue first.
  const cv::Vec3b corner = image.image().at<cv::Vec3b>(5, 7);
  EXPECT_EQ(same.pixel(8, 6), qRgb(corner[2], corner[1], corner[0]));
  EXPECT_EQ(same.pixel(9, 6), kUntouched);
}

TEST(CvvImageTest, DrawingReadsTheImagesOwnRows) {
  CvvImage image;
  image.CopyImage(testing::MakeScene(8, 6), -1);
  BitmapDescription description;
  CvvImage::FillBitmapHeader(&description, 8, 6, 24, 0);
  EXPECT_EQ(description.height, -6) << "top-down rows";
  const QImage view = DrawingContext::View(image.image().data, 6,
                                           static_cast<int>(image.image().step[0]), description);
  // constBits() is required for this comparison, since bits() may detach the QImage and return the
  // address of a new copy.
  EXPECT_EQ(view.constBits(), image.image().data) << "no copy between the image and the screen";
}

TEST(CvvImageTest, FileRegionsClipToThePictureAndWidthZeroTakesItWhole) {
  TempFolder folder;
  const std::string path = folder / "p.bmp";
  cv::Mat picture(6, 8, CV_8UC3, cv::Scalar(0, 0, 0));
  // One marked corner shows which part of the picture survives the clipping; BMP is lossless, so
  // the exact value can be expected back.
  picture.at<cv::Vec3b>(0, 0) = cv::Vec3b(9, 9, 9);
  cv::imwrite(path, picture);
  struct Case {
    int x, y, w, h;
    bool ok;
    cv::Size size;
  };
  // On the 8 by 6 picture, x -3 with width 5 keeps 2 columns, and a start at (6, 4) keeps 2 by 2.
  // x 9 lies past the right edge, -5 + 4 ends left of the picture, and a negative width is refused
  // outright.
  for (const Case& c : {Case{2, 2, 0, 3, true, {8, 6}}, Case{-3, 0, 5, 4, true, {2, 4}},
                        Case{6, 4, 5, 5, true, {2, 2}}, Case{9, 0, 2, 2, false, {}},
                        Case{-5, 0, 4, 2, false, {}}, Case{0, 0, -1, 2, false, {}}}) {
    CvvImage image;
    EXPECT_EQ(image.LoadFileRegion(path, -1, c.x, c.y, c.w, c.h), c.ok)
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
    if (c.ok) {
      EXPECT_EQ(image.image().size(), c.size) << c.x << "," << c.y;
    }
  }
  CvvImage leftPart;
  // These corners mean x -3 with width 5, so the result's first pixel must be the picture's own
  // marked corner.
  ASSERT_TRUE(leftPart.LoadFileRegion(path, 1, PixelRect{-3, 0, 2, 4}));
  EXPECT_EQ(leftPart.image().at<cv::Vec3b>(0, 0), cv::Vec3b(9, 9, 9)) << "the part inside stays";
  CvvImage missing;
  EXPECT_FALSE(missing.LoadFile(folder / "none.bmp", 1));
  EXPECT_FALSE(missing.SaveFile(folder / "out.bmp")) << "nothing held";
}

}  // namespace
}  // namespace trellon
