// CTrellonDlg: the still-image run (a list entry, timed, marked, saved, scored against its ground
// truth) and the frame run (a video or camera frame, fitted, resized to 640 wide, timed, marked).
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "app/trellon_dlg.h"
#include "io/frame_run.h"
#include "evaluation/ground_truth.h"
#include "evaluation/picture_list.h"
#include "evaluation/point_distance.h"

namespace trellon {

namespace {

constexpr int kEstimateRadius = 8;
constexpr int kFrameMarkRadius = 4;
constexpr int kFrameMarkThickness = 3;
constexpr int kCrossHalfLength = 5;
constexpr char kMarkBitmapName[] = "VP mark.bmp";
constexpr char kEstimateWindow[] = "VP estimation";

// The process clock in milliseconds.
long ClockMilliseconds() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string FormatMilliseconds(long milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(milliseconds));
  return text;
}

}  // namespace

int CTrellonDlg::RunStillImage(int index) {
  if (index < 0 || index >= m_listImage->count()) return 0;
  const RunScope run(runDepth_);
  const std::string path = ListEntryName(index);
  if (IsFolderEntry(path)) {
    // A sub-folder cannot be loaded; its bracketed text must not pick up an unlisted file of
    // that name either.
    m_pSourceImage->Release();
    return 0;
  }
  if (m_pSourceImage->Load(path) == 0) return 0;

  cv::Mat& source = *m_pSourceImage;
  m_pWorkImage->Create(source.cols, source.rows, CV_8U, 3);
  source.copyTo(m_pWorkImage->image());

  const long t0 = ClockMilliseconds();
  m_pEstimator->Process(*m_pWorkImage);
  const long t1 = ClockMilliseconds();
  SetControlText(IDC_PROC_TIME, FormatMilliseconds(t1 - t0));

  const VanishingPoint estimate = m_pEstimator->vanishingPoint;
  cv::circle(m_pWorkImage->image(), cv::Point(estimate.x, estimate.y), kEstimateRadius,
             cv::Scalar(0, 255, 0), cv::FILLED, cv::LINE_8, 0);
  m_pInspection->Save(kMarkBitmapName, *m_pWorkImage);
  m_pInspection->Show(kEstimateWindow, *m_pWorkImage);

  int gx = 0;
  int gy = 0;
  if (ReadGroundTruth(path, &gx, &gy) != 0) {
    // A ground-truth point may lie anywhere up to INT_MAX; gx + 5 would overflow there. Moving the
    // centre to just beyond the picture's edge draws the same pixels (none of an arm that far out).
    const int cx = std::clamp(gx, -kCrossHalfLength - 1, source.cols + kCrossHalfLength);
    const int cy = std::clamp(gy, -kCrossHalfLength - 1, source.rows + kCrossHalfLength);
    const cv::Scalar white = cv::Scalar::all(255);
    cv::line(source, cv::Point(cx - kCrossHalfLength, cy), cv::Point(cx + kCrossHalfLength, cy),
             white, 1, cv::LINE_8);
    cv::line(source, cv::Point(cx, cy - kCrossHalfLength), cv::Point(cx, cy + kCrossHalfLength),
             white, 1, cv::LINE_8);
    const float distance = PointDistance(gx, gy, estimate.x, estimate.y);
    m_vecDistance.push_back(distance);
    m_fBatchSum += distance;
    m_nBatchCount += 1;
  }
  return 1;
}

int CTrellonDlg::RunFrame(const cv::Mat* frame) {
  if (frame == nullptr) return 0;
  const RunScope run(runDepth_);
  // A frame outside the system's range (empty, not 8-bit gray or colour, too flat or too narrow at
  // a width of 640) ends the source as if it had delivered no frame, and nothing changes.
  std::string refused;
  if (!PrepareFrame(*frame, &m_pSourceImage->image(), &m_pWorkImage->image(), &refused)) return 0;
  FitPictureArea(m_pSourceImage->width(), m_pSourceImage->height());

  const long t0 = ClockMilliseconds();
  m_pEstimator->Process(*m_pWorkImage);
  const long t1 = ClockMilliseconds();
  SetControlText(IDC_PROC_TIME, FormatMilliseconds(t1 - t0));

  const VanishingPoint estimate = m_pEstimator->vanishingPoint;
  cv::circle(m_pWorkImage->image(), cv::Point(estimate.x, estimate.y), kFrameMarkRadius,
             cv::Scalar::all(255), kFrameMarkThickness, cv::LINE_8, 0);
  m_pInspection->Show(kEstimateWindow, *m_pWorkImage);
  return 1;
}

}  // namespace trellon
