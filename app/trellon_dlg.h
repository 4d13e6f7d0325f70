// CTrellonDlg: the program's only window. It owns the estimator, the source and working images, the
// video-file and camera capture slots and the batch distances, and routes every click and timer
// tick to the operation that does the work. Its operations live in several files by concern:
// trellon_dlg.cc (construction, layout, paint, Debug box), still_and_frame_runs.cc, timer_loop.cc,
// image_list.cc and dataset_tools.cc.
//
// Rectangles are pixels in the dialog's client coordinates. Everything runs on the GUI thread.
#ifndef TRELLON_APP_TRELLON_DLG_H_
#define TRELLON_APP_TRELLON_DLG_H_

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>
#include <opencv2/videoio.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/drawing_context.h"
#include "app/platform/input_hold.h"
#include "estimation/estimation_method.h"
#include "estimation/method_estimator.h"
#include "estimation/point_smoother.h"
#include "io/video_source.h"
#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"
#include "pipeline/vanishing_point_estimator.h"

class QListWidget;
class QPainter;
class QPushButton;

namespace Ui {
class TrellonDlg;
}

namespace trellon {

class SystemMenu;
class UserDialogs;
class WindowTimers;

// One cell that holds a capture handle or none.
struct CaptureSlot {
  std::unique_ptr<cv::VideoCapture> capture;
};

// The video file's cell: an open file or none.
struct VideoFileSlot {
  std::unique_ptr<VideoFileSource> source;
};

// Control ids of the dialog template.
enum ControlId {
  IDC_PICTURE = 1000,
  IDC_LIST_IMAGE = 1001,
  IDC_IMAGE_LOAD = 1002,
  IDC_NUM_IMAGE = 1003,
  IDC_PROC_TIME = 1004,
  IDC_DEBUG = 1005,
  IDC_BATCH_TEST = 1006,
  IDC_AVI = 1007,
  IDC_AVI_FILE_NAME = 1008,
  IDC_DELETE_IMAGE = 1009,
  IDC_DB_COLLECTION = 1010,
  IDC_IMAGE_LIST_TXT = 1011,
  IDC_IMAGE_LIST_TXT2 = 1012,
  IDC_HOGCASCADE = 1013,
  IDC_BATCH_RESULT = 1014,
  IDC_CAM = 1015,
};

// Timer ids.
enum TimerId { kBatchTimer = 1, kVideoTimer = 2, kCollectionTimer = 3, kCameraTimer = 4 };

// What the dialog needs from outside; every member has a working default.
struct DialogServices {
  // The dialogs that wait for a person; null: the real Qt dialogs.
  std::shared_ptr<UserDialogs> dialogs;
  // Opens camera 0; empty: cv::VideoCapture(0). A capture that is not opened means no camera.
  std::function<std::unique_ptr<cv::VideoCapture>()> openCamera;
  // Inspection output; null: bitmaps into the output folder, OpenCV windows, standard output.
  std::unique_ptr<Inspection> inspection;
  // The folder listed at start; empty: the fixed start folder.
  std::string startFolder;
  // The estimation method chosen at start ("Method" below the right-hand column changes it).
  EstimationMethod method = kDefaultMethod;
};

class CTrellonDlg : public QDialog {
 public:
  explicit CTrellonDlg(DialogServices services = DialogServices());
  ~CTrellonDlg() override;

  // Start-up of the window: system menu, icons, picture area, window fit, image list.
  bool OnInitDialog();
  void DoDataExchange(bool saveAndValidate);
  void OnSysCommand(int id, int parameter);
  // Draws the picture area: the source image 1:1 from the top-left, or black without one.
  void PaintPictureArea(QPainter& painter);
  void FitPictureArea(int width, int height);
  void OnBnClickedDebug();
  // Ends the dialog; no timer tick runs anything after this.
  void done(int result) override;
  // The estimation method now chosen.
  EstimationMethod method() const { return methodEstimator_->method(); }
  // The frame run's smoother while "Smooth" is checked (off at start: the frame run unchanged);
  // null otherwise.
  PointSmoother* smoother() const { return smoother_.get(); }

  // Runs (still_and_frame_runs.cc).
  int RunStillImage(int index);
  int RunFrame(const cv::Mat* frame);
  // Puts the latest estimate into the line below "Method": `distance` to the ground truth (none
  // without one), the estimated picture `width` x `height`.
  void ShowEstimateLine(const EstimateResult& estimate, std::optional<float> distance, int width,
                        int height);
  // Has the estimator's images still made beside a run finished, and saved, once the event loop is
  // idle again.
  void FinishInspectionImagesWhenIdle();

  // Timer loop (timer_loop.cc).
  void OnTimer(int id);
  void OnBnClickedBatchTest();
  void OnBnClickedAvi();
  void OnBnClickedCam();
  int OpenVideoFile(const std::string& path, VideoFileSlot* slot);
  cv::Mat GrabVideoFrame(VideoFileSlot* slot);

  // Image list (image_list.cc).
  std::string BrowseForFolder();
  void FillPictureList(const std::string& folder);
  // The name of list entry `index` exactly as listed (bytes of the file system, bracketed for a
  // sub-folder), resolved against the working directory; empty outside the list.
  std::string ListEntryName(int index) const;
  void CollectImageFiles(const std::string& folder, std::vector<std::string>& extensions,
                         std::vector<std::string>& output);
  void OnBnClickedImageLoad();
  void OnLbnSelchangeListImage();
  void OnBnClickedDeleteImage();

  // Dataset tools (dataset_tools.cc).
  void OnBnClickedDbCollection();
  void OnBnClickedImageListTxt();
  void OnBnClickedImageListTxt2();
  void OnBnClickedHogcascade();

  // The control with this template id, or null.
  QWidget* Control(int id) const;
  QString ControlText(int id) const;
  WindowTimers& timers() { return *timers_; }
  SystemMenu& systemMenu() { return *systemMenu_; }
  // True while a still-image or frame run is under way (its inspection waits pump events).
  bool RunInProgress() const { return runDepth_ > 0; }
  // The shared index of the next list entry for the batch and collection branches.
  static int& SharedListIndex();

  int m_bDebug = 1;
  QListWidget* m_listImage = nullptr;
  std::string m_strCollectFolder;
  PixelRect m_rcPicture;
  int m_nBatchCount = 0;
  float m_fBatchSum = 0.0f;
  std::unique_ptr<ImageHolder> m_pSourceImage;
  std::unique_ptr<ImageHolder> m_pWorkImage;
  std::unique_ptr<VideoFileSlot> m_pAviCapture;
  std::unique_ptr<CaptureSlot> m_pCamCapture;
  std::unique_ptr<Inspection> m_pInspection;  // before the estimator, which uses it
  std::unique_ptr<VanishingPointEstimator> m_pEstimator;
  // The chosen method over m_pEstimator: the still run and the frame run go through it.
  std::unique_ptr<MethodEstimator> methodEstimator_;
  std::unique_ptr<PointSmoother> smoother_;
  std::vector<float> m_vecDistance;
  QIcon m_hIcon;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Marks a run for RunInProgress while it lives, and holds the person's input back till its end
  // (the run's inspection waits handle events): the clicks and keys of the meantime act after it.
  class RunScope {
   public:
    explicit RunScope(int& depth) : depth_(depth) { ++depth_; }
    ~RunScope() { --depth_; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    int& depth_;
    InputHold held_;
  };

  void ConvertLayoutToPixels();
  void ConnectControls();
  // "Method": the estimation methods, the one chosen at start selected. Choosing another runs the
  // selected picture again with it, unless a batch, video or camera is running.
  void FillMethodChoice();
  void OnMethodChanged(const QString& name);
  void SetControlText(int id, const std::string& text);
  void EnableControl(int id, bool enable);
  void InvalidatePicture();
  // Sets the outer window's right and bottom edges, in client coordinates, keeping its top-left.
  void SetOuterRightBottom(int right, int bottom);
  void RunListTool(const char* lineFormat);
  void EndOfVideo();
  void BatchTick();
  void VideoTick();
  void CollectionTick();
  void CameraTick();

  std::unique_ptr<Ui::TrellonDlg> ui_;
  DialogServices services_;
  std::unique_ptr<WindowTimers> timers_;
  std::unique_ptr<SystemMenu> systemMenu_;
  int runDepth_ = 0;
  bool handlingWaitingEvents_ = false;  // OnTimer is handling what waits before its tick
  bool ended_ = false;                  // done() was called
};

// Where the minimised window draws its icon: centred, integer division truncating.
QPoint IconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

}  // namespace trellon

#endif  // TRELLON_APP_TRELLON_DLG_H_
