#include "pipeline/line_extension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "pipeline/angles.h"

namespace trellon {

namespace {

// Lines between these directions (degrees, both exclusive) are near-vertical and dropped.
constexpr float kSteepDirectionLow = 70.0f;
constexpr float kSteepDirectionHigh = 110.0f;
// Value of a component's pixels in the fill mask; its border holds 1.
constexpr uchar kComponentMark = 255;

// Rounds a quotient to the pixel it falls on (halves to even); false when it is not finite or lies
// outside 0..limit - 1.
bool PixelIndex(double quotient, int limit, int* index) {
  if (!std::isfinite(quotient)) return false;
  const double rounded = std::nearbyint(quotient);
  if (rounded < 0 || rounded >= limit) return false;
  *index = static_cast<int>(rounded);
  return true;
}

// Mask positions of the component inside its box (mask columns box.x .. box.x + box.width and
// rows box.y .. box.y + box.height, both ends included), rows from the top and each row from the
// left, cleared from the mask as they are collected.
cv::Mat CollectPoints(const cv::Rect& box, int area, cv::Mat* mask) {
  cv::Mat points(area, 2, CV_32FC1);
  int filled = 0;
  for (int my = box.y; my <= box.y + box.height && filled < area; ++my) {
    uchar* row = mask->ptr<uchar>(my);
    for (int mx = box.x; mx <= box.x + box.width && filled < area; ++mx) {
      if (row[mx] != kComponentMark) continue;
      points.at<float>(filled, 0) = static_cast<float>(mx);
      points.at<float>(filled, 1) = static_cast<float>(my);
      ++filled;
      row[mx] = 0;
    }
  }
  return points;
}

// Removes a short component from the segment copy (where it lies at the image positions of its
// mask marks) and clears its marks. The segment copy holds the same component as the scan copy did,
// so this equals a second fill of the segment copy.
void DropShortComponent(const cv::Rect& box, cv::Mat* mask, cv::Mat* segments) {
  for (int my = box.y + 1; my <= box.y + box.height; ++my) {
    uchar* row = mask->ptr<uchar>(my);
    for (int mx = box.x + 1; mx <= box.x + box.width; ++mx) {
      if (row[mx] != kComponentMark) continue;
      row[mx] = 0;
      if (segments != nullptr) segments->at<uchar>(my - 1, mx - 1) = 0;
    }
  }
}

void ShowDensity(const cv::Mat& density, const cv::Mat& mask, Inspection* inspection) {
  double largest = 0;
  cv::minMaxLoc(density, nullptr, &largest);
  // A map without lines has no largest value to divide by: it shows all black.
  cv::Mat normalised = cv::Mat::zeros(density.size(), CV_32FC1);
  if (largest > 0) density.convertTo(normalised, CV_32F, 1.0 / largest);
  inspection->Show("Bottom-up extened lines", normalised);
  cv::Mat gray;
  normalised.convertTo(gray, CV_8U, 255.0);  // rounds to nearest and saturates
  cv::Mat inverse;
  cv::bitwise_not(gray, inverse);
  inspection->Save("Line Dense Inverse.bmp", inverse);
  inspection->Show("Long length OCPF", mask);
}

}  // namespace

int FillEdgeComponent(cv::Mat* scan, cv::Mat* mask, cv::Point seed, cv::Rect* box,
                      std::vector<cv::Point>* stack) {
  constexpr int kRange = 2;  // the fill takes values within 2 of the seed's value
  const int width = scan->cols;
  const int height = scan->rows;
  if (mask->ptr<uchar>(seed.y + 1)[seed.x + 1] != 0) return 0;
  const int seedValue = scan->ptr<uchar>(seed.y)[seed.x];
  auto joins = [&](int x, int y) {
    if (x < 0 || x >= width || y < 0 || y >= height) return false;
    if (mask->ptr<uchar>(y + 1)[x + 1] != 0) return false;
    const int v = scan->ptr<uchar>(y)[x];
    return v >= seedValue - kRange && v <= seedValue + kRange;
  };
  auto take = [&](int x, int y) {
    mask->ptr<uchar>(y + 1)[x + 1] = 255;
    scan->ptr<uchar>(y)[x] = 0;
    stack->emplace_back(x, y);
  };

  stack->clear();
  take(seed.x, seed.y);
  int area = 0;
  int left = seed.x, right = seed.x, top = seed.y, bottom = seed.y;
  while (!stack->empty()) {
    const cv::Point p = stack->back();
    stack->pop_back();
    ++area;
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (joins(p.x + dx, p.y + dy)) take(p.x + dx, p.y + dy);
      }
    }
  }
  if (box != nullptr) *box = cv::Rect(left, top, right - left + 1, bottom - top + 1);
  return area;
}

int MakeLineRecord(LineRecord* record, int bottomRow, float x0, float y0, float x1, float y1) {
  if (x0 == x1 && y0 == y1) return 0;
  record->valid = 1;
  record->bottomRow = bottomRow;
  record->a = y1 - y0;
  const float dx = x1 - x0;
  const float radians = static_cast<float>(std::atan2(double(record->a), double(dx)));
  float direction = static_cast<float>(double(radians) * 180.0 / kPi);
  if (direction < 0) direction += 360.0f;
  record->direction = direction;
  const float ex = x0 - x1;
  const float ey = y0 - y1;
  const float squared = static_cast<float>(double(ex) * ex + double(ey) * ey);
  record->length = static_cast<float>(std::sqrt(double(squared)));
  record->x0 = x0;
  record->y0 = y0;
  record->x1 = x1;
  record->y1 = y1;
  record->b = x0 - x1;
  record->c = static_cast<float>(double(y1) * x0 - double(x1) * y0);
  record->slope = record->a / record->b;
  return 1;
}

// The row pass puts at most one pixel on each row, so remembering that pixel's column per row
// tells the column pass which pixels this line has already counted, without a picture-sized mark.
int AddLineToDensity(cv::Mat* image, const LineRecord& record, int bottomRow) {
  if (record.valid == 0) return 0;
  const int width = image->cols;
  const int height = image->rows;
  const int rows = std::max(0, std::min(bottomRow, height));
  const double a = record.a;
  const double b = record.b;
  const double c = record.c;

  std::vector<int> markedColumn(rows, -1);
  for (int y = 0; y < rows; ++y) {
    int x = 0;
    if (!PixelIndex((c - b * y) / a, width, &x)) continue;
    image->at<float>(y, x) += 1.0f;
    markedColumn[y] = x;
  }
  for (int x = 0; x < width; ++x) {
    int y = 0;
    if (!PixelIndex((c - a * x) / b, height, &y) || y > bottomRow) continue;
    if (y < rows && markedColumn[y] == x) continue;
    image->at<float>(y, x) += 1.0f;
  }
  return 1;
}

void ExtendLines(const cv::Mat& consistentEdgeImage, Inspection* inspection, cv::Mat* longLineImage,
                 cv::Mat* densityImage, std::vector<cv::Mat>* componentPoints,
                 std::vector<LineRecord>* lines, int shortComponentArea) {
  if (consistentEdgeImage.empty() || consistentEdgeImage.type() != CV_8UC1) return;
  if (inspection == nullptr) inspection = &NoInspection();
  const bool debugView = inspection->Debug() && inspection->Enabled();
  const int width = consistentEdgeImage.cols;
  const int height = consistentEdgeImage.rows;

  cv::Mat& density = *densityImage;
  density.create(height, width, CV_32FC1);
  density.setTo(0);
  longLineImage->create(height, width, CV_8UC1);
  longLineImage->setTo(0);
  cv::Mat scan = consistentEdgeImage.clone();
  // The segment copy only feeds "line seg.bmp".
  cv::Mat segments;
  if (inspection->Enabled()) segments = consistentEdgeImage.clone();
  cv::Mat mask = cv::Mat::zeros(height + 2, width + 2, CV_8UC1);
  // The library's fill leaves 1 on the mask's border; "Long length OCPF" shows the same mask.
  cv::rectangle(mask, cv::Rect(0, 0, width + 2, height + 2), cv::Scalar(1));
  std::vector<cv::Point> stack;
  componentPoints->clear();

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (scan.ptr<uchar>(y)[x] <= 128) continue;
      cv::Rect box;
      const int area = FillEdgeComponent(&scan, &mask, cv::Point(x, y), &box, &stack);
      if (area > shortComponentArea) {
        componentPoints->push_back(CollectPoints(box, area, &mask));
      } else {
        DropShortComponent(box, &mask, segments.empty() ? nullptr : &segments);
      }
    }
  }

  if (inspection->Debug()) {
    char text[64];
    std::snprintf(text, sizeof text, "Num Line Seg: %d \n",
                  static_cast<int>(componentPoints->size()));
    inspection->Print(text);
  }

  lines->clear();
  for (cv::Mat& points : *componentPoints) {
    const int last = points.rows - 1;
    const float x0 = points.at<float>(0, 0), y0 = points.at<float>(0, 1);
    const float x1 = points.at<float>(last, 0), y1 = points.at<float>(last, 1);
    const int bottomRow = static_cast<int>(y1) - 1;
    LineRecord record;
    MakeLineRecord(&record, bottomRow, x0, y0, x1, y1);
    if (record.direction > kSteepDirectionLow && record.direction < kSteepDirectionHigh) {
      points.release();
      continue;
    }
    lines->push_back(record);
    AddLineToDensity(&density, lines->back(), bottomRow);
    for (int r = 0; r < points.rows; ++r) {
      const int px = static_cast<int>(points.at<float>(r, 0));
      const int py = static_cast<int>(points.at<float>(r, 1));
      if (debugView) mask.at<uchar>(py, px) = 255;
      // A component on the picture's last row or column has positions past the picture: such
      // pixels cannot be shown.
      if (px < width && py < height) longLineImage->at<uchar>(py, px) = 255;
    }
    points.release();
  }

  if (debugView) ShowDensity(density, mask, inspection);
  if (inspection->Enabled()) {
    cv::Mat inverted;
    cv::bitwise_not(segments, inverted);
    inspection->Save("line seg.bmp", inverted);
  }
}

}  // namespace trellon
