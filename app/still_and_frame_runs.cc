// CTrellonDlg: the still-image run (a list entry, timed, marked, saved, scored against its ground
// truth) and the frame run (a video or camera frame, fitted, resized to 640 wide, timed, marked).
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "app/estimate_line.h"
#include "app/trellon_dlg.h"
#include "estimation/frame_run.h"
#include "estimation/still_run.h"
#include "evaluation/ground_truth_score.h"
#include "evaluation/picture_list.h"
#include "ui_trellon_dlg.h"

namespace trellon {

namespace {

constexpr int kCrossHalfLength = 5;
constexpr char kEstimateWindow[] = "VP estimation";

// A reading of the process clock in whole milliseconds.
long ClockMilliseconds(std::chrono::steady_clock::time_point reading) {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(reading.time_since_epoch()).count());
}

// "Proc Time": the difference of the two whole-millisecond clock readings around Process.
std::string FormatProcTime(std::chrono::steady_clock::time_point started,
                           std::chrono::steady_clock::time_point finished) {
  char text[32];
  std::snprintf(text, sizeof text, "%d",
                static_cast<int>(ClockMilliseconds(finished) - ClockMilliseconds(started)));
  return text;
}

}  // namespace

void CTrellonDlg::FinishInspectionImagesWhenIdle() {
  // The segment images the estimator still makes beside the run are done in the wait that follows
  // it (the video loop's 33 ms), not within the frame. Saving them lets the windows redraw; as in a
  // run, no tick may start another run meanwhile.
  QTimer::singleShot(0, this, [this] {
    if (m_pEstimator == nullptr) return;  // the dialog is going, and finishes them itself
    const RunScope run(runDepth_);
    m_pEstimator->FinishInspectionImages();
  });
}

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
  StillRunResult result;
  const StillRunParts parts{methodEstimator_.get(), m_pSourceImage.get(), m_pWorkImage.get(),
                            m_pInspection.get()};
  if (!RunStillPicture(parts, path, &result)) return 0;
  FinishInspectionImagesWhenIdle();
  SetControlText(IDC_PROC_TIME, FormatProcTime(result.started, result.finished));
  m_pInspection->Show(kEstimateWindow, *m_pWorkImage);

  // The list entry is a bare name in the working directory.
  const std::optional<GroundTruthScore> truth =
      ScoreAgainstGroundTruth("", path, result.estimate.point);
  ShowEstimateLine(result.estimate, truth ? std::optional<float>(truth->distance) : std::nullopt,
                   m_pWorkImage->width(), m_pWorkImage->height());
  if (truth) {
    const int gx = truth->x;
    const int gy = truth->y;
    cv::Mat& source = *m_pSourceImage;
    // A ground-truth point may lie anywhere up to INT_MAX; gx + 5 would overflow there. Moving the
    // centre to just beyond the picture's edge draws the same pixels (none of an arm that far out).
    const int cx = std::clamp(gx, -kCrossHalfLength - 1, source.cols + kCrossHalfLength);
    const int cy = std::clamp(gy, -kCrossHalfLength - 1, source.rows + kCrossHalfLength);
    const cv::Scalar white = cv::Scalar::all(255);
    cv::line(source, cv::Point(cx - kCrossHalfLength, cy), cv::Point(cx + kCrossHalfLength, cy),
             white, 1, cv::LINE_8);
    cv::line(source, cv::Point(cx, cy - kCrossHalfLength), cv::Point(cx, cy + kCrossHalfLength),
             white, 1, cv::LINE_8);
    const float distance = truth->distance;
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
  FrameRunResult result;
  const FrameRunParts parts{methodEstimator_.get(), m_pSourceImage.get(), m_pWorkImage.get(),
                            smoother_.get()};
  if (!RunVideoFrame(parts, *frame, &result, nullptr)) return 0;
  FitPictureArea(m_pSourceImage->width(), m_pSourceImage->height());
  FinishInspectionImagesWhenIdle();
  SetControlText(IDC_PROC_TIME, FormatProcTime(result.started, result.finished));
  m_pInspection->Show(kEstimateWindow, *m_pWorkImage);
  ShowEstimateLine(result.estimate, std::nullopt, m_pWorkImage->width(), m_pWorkImage->height());
  return 1;
}

void CTrellonDlg::ShowEstimateLine(const EstimateResult& estimate, std::optional<float> distance,
                                   int width, int height) {
  const EstimateLineFacts facts{
      estimate, methodEstimator_->method(), methodEstimator_->fusedSource(), distance, width,
      height};
  ui_->estimateLine->setText(QString::fromStdString(EstimateLine(facts)));
  ui_->estimateLine->setToolTip(QString::fromStdString(EstimateLineTooltip(facts)));
}

}  // namespace trellon
