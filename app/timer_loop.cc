// CTrellonDlg: the four timer branches (batch, video file, collection, camera), the buttons that
// start and stop them, and the video-file capture operations under the capture lock. Every branch
// kills its timer first and re-arms it only after its unit of work, so no branch overlaps itself.
#include <QCoreApplication>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <mutex>
#include <string>

#include "app/platform/file_system.h"
#include "app/platform/sync.h"
#include "app/platform/user_dialogs.h"
#include "app/platform/window_timers.h"
#include "app/trellon_dlg.h"
#include "evaluation/distance_report.h"
#include "io/output_folder.h"
#include "io/printable_name.h"
#include "res/strings.h"

namespace trellon {

namespace {

constexpr int kFirstPeriodMs = 10;
constexpr int kListPeriodMs = 10;   // batch and collection, after each list entry
constexpr int kFramePeriodMs = 33;  // video and camera, after each frame
constexpr int kStopVideoWaitMs = 100;
constexpr int kOpenVideoWaitMs = 1000;

constexpr char kAviIdleText[] = "AVI";
constexpr char kAviPlayingText[] = "Stop AVI";
constexpr char kVideoLabelIdleText[] = "AVI File Name :";
constexpr char kCamOffText[] = "CAM";
constexpr char kCamOnText[] = " CAM OFF";
constexpr char kVideoFilter[] = "MyType Files (*.avi)|*.avi|All Files (*.*)|*.*||";

}  // namespace

int& CTrellonDlg::SharedListIndex() {
  static int index = 0;
  return index;
}

void CTrellonDlg::OnTimer(int id) {
  // A run's inspection waits let timer ticks through; the estimator is busy, so this tick comes
  // back later: the timer is left armed and fires again after its period.
  if (ended_) {
    timers_->KillTimer(id);
    return;
  }
  if (RunInProgress() || handlingWaitingEvents_) return;
  // A tick comes only when nothing else is waiting: the clicks, keys, close commands and repaints
  // that came during the last picture or frame (held back till the run's end) are handled first,
  // so Debug, the stop buttons and the close button act between pictures. One of them may have
  // stopped this timer or ended the dialog. Meanwhile no other tick starts a run.
  {
    const QScopedValueRollback<bool> handling(handlingWaitingEvents_, true);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  if (ended_ || !timers_->IsActive(id)) return;
  switch (id) {
    case kBatchTimer:
      BatchTick();
      break;
    case kVideoTimer:
      VideoTick();
      break;
    case kCollectionTimer:
      CollectionTick();
      break;
    case kCameraTimer:
      CameraTick();
      break;
    default:
      break;
  }
}

void CTrellonDlg::BatchTick() {
  timers_->KillTimer(kBatchTimer);
  if (SharedListIndex() < m_listImage->count()) {
    // The selection shows the picture being run; it is no selection by the person (which would
    // run the picture a second time).
    const QSignalBlocker quiet(m_listImage);
    m_listImage->setCurrentRow(SharedListIndex());
  }
  if (RunStillImage(SharedListIndex()) == 1) {
    SharedListIndex() += 1;
    timers_->SetTimer(kBatchTimer, kListPeriodMs);
    return;
  }
  if (SharedListIndex() < m_listImage->count()) {
    // The batch ends at the first entry it cannot run, as always; the person learns why here.
    m_pInspection->Print("Batch Test: stopped at entry " + std::to_string(SharedListIndex() + 1) +
                         " of " + std::to_string(m_listImage->count()) + ", \"" +
                         PrintableName(m_listImage->item(SharedListIndex())->text().toStdString()) +
                         "\", which could not be loaded as a picture; the result covers the " +
                         "entries before it.\n");
  }
  SharedListIndex() = 0;
  // A report that cannot be written is skipped; the batch still ends normally.
  WriteDistanceReport(OutputPath(kDistanceReportName), m_vecDistance);
  SetControlText(IDC_BATCH_RESULT, FormatBatchResult(m_fBatchSum, m_nBatchCount));
  if (m_nBatchCount > 0) m_fBatchSum = m_fBatchSum / static_cast<float>(m_nBatchCount);
}

void CTrellonDlg::OnBnClickedBatchTest() {
  m_fBatchSum = 0.0f;
  m_nBatchCount = 0;
  m_vecDistance.clear();
  timers_->SetTimer(kBatchTimer, kFirstPeriodMs);
}

void CTrellonDlg::VideoTick() {
  timers_->KillTimer(kVideoTimer);
  const cv::Mat frame = GrabVideoFrame(m_pAviCapture.get());
  if (RunFrame(frame.empty() ? nullptr : &frame) == 1) {
    timers_->SetTimer(kVideoTimer, kFramePeriodMs);
    InvalidatePicture();
    return;
  }
  EndOfVideo();
}

void CTrellonDlg::EndOfVideo() {
  {
    const std::lock_guard<std::mutex> lock(CaptureLock());
    if (m_pAviCapture->source) m_pAviCapture->source->Release();
    m_pAviCapture->source.reset();
  }
  SetControlText(IDC_AVI, kAviIdleText);
  SetControlText(IDC_AVI_FILE_NAME, kVideoLabelIdleText);
  EnableControl(IDC_CAM, true);
}

void CTrellonDlg::OnBnClickedAvi() {
  if (ControlText(IDC_AVI) != kAviIdleText) {
    timers_->KillTimer(kVideoTimer);
    SleepMilliseconds(kStopVideoWaitMs);
    EndOfVideo();
    return;
  }
  const std::optional<std::string> chosen =
      services_.dialogs->OpenFile(kVideoFilter, "avi", "*.avi");
  if (!chosen) return;
  std::string extension = ExtensionOf(FileNameOf(*chosen));
  if (!extension.empty()) extension.erase(0, 1);  // without the dot
  extension = ToUpper(extension);
  if (extension != "WMV" && extension != "AVI") {
    services_.dialogs->MessageBox(this, kNotAVideoFileText);
    return;
  }
  SetControlText(IDC_AVI, kAviPlayingText);
  SetControlText(IDC_AVI_FILE_NAME, FileNameOf(*chosen));
  OpenVideoFile(*chosen, m_pAviCapture.get());
  if (!m_pAviCapture->source) {
    // The video ends at its first tick, as one that delivers no frame does; the console says why.
    m_pInspection->Print("AVI: \"" + PrintableName(FileNameOf(*chosen)) +
                         "\" could not be opened as a video; it ends at once.\n");
  }
  m_pEstimator->voteStage->Reset();
  timers_->KillTimer(kVideoTimer);
  timers_->SetTimer(kVideoTimer, kFirstPeriodMs);
  EnableControl(IDC_CAM, false);
}

int CTrellonDlg::OpenVideoFile(const std::string& path, VideoFileSlot* slot) {
  const std::lock_guard<std::mutex> lock(CaptureLock());
  slot->source.reset();
  if (path.empty()) return 0;
  SleepMilliseconds(kOpenVideoWaitMs);
  auto source = std::make_unique<VideoFileSource>();
  if (source->Open(path)) slot->source = std::move(source);
  return 1;
}

cv::Mat CTrellonDlg::GrabVideoFrame(VideoFileSlot* slot) {
  const std::lock_guard<std::mutex> lock(CaptureLock());
  cv::Mat frame;
  if (!slot->source) return frame;
  if (!slot->source->Read(&frame)) {
    // End of the file, a read error or a damaged frame: the file closes itself.
    slot->source.reset();
  }
  return frame;
}

void CTrellonDlg::CameraTick() {
  timers_->KillTimer(kCameraTimer);
  if (!m_pCamCapture) return;  // switched off
  cv::Mat frame;
  if (m_pCamCapture->capture && m_pCamCapture->capture->grab()) {
    m_pCamCapture->capture->retrieve(frame, 0);
  }
  if (RunFrame(frame.empty() ? nullptr : &frame) == 1) {
    timers_->SetTimer(kCameraTimer, kFramePeriodMs);
    InvalidatePicture();
  }
}

void CTrellonDlg::OnBnClickedCam() {
  if (ControlText(IDC_CAM) == kCamOffText) {
    timers_->KillTimer(kCameraTimer);
    if (m_pCamCapture && m_pCamCapture->capture) m_pCamCapture->capture->release();
    m_pCamCapture = std::make_unique<CaptureSlot>();
    std::unique_ptr<cv::VideoCapture> camera = services_.openCamera();
    if (camera && camera->isOpened()) {
      m_pCamCapture->capture = std::move(camera);
    } else {
      m_pInspection->Print(
          "CAM: no camera could be opened (camera 0); no frames come until CAM is switched off "
          "and on again with one connected.\n");
    }
    EnableControl(IDC_AVI, false);
    SetControlText(IDC_CAM, kCamOnText);
    m_pEstimator->voteStage->Reset();
    timers_->SetTimer(kCameraTimer, kFirstPeriodMs);
    return;
  }
  if (m_pCamCapture) {
    if (m_pCamCapture->capture) m_pCamCapture->capture->release();
    m_pCamCapture.reset();
  }
  EnableControl(IDC_AVI, true);
  SetControlText(IDC_CAM, kCamOffText);
}

void CTrellonDlg::CollectionTick() {
  timers_->KillTimer(kCollectionTimer);
  if (RunStillImage(SharedListIndex()) == 1) {
    SharedListIndex() += 1;
    timers_->SetTimer(kCollectionTimer, kListPeriodMs);
    return;
  }
  SharedListIndex() = 0;
}

}  // namespace trellon
