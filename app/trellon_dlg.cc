// CTrellonDlg: construction, start-up layout, painting, window fitting, system menu, Debug box.
#include "app/trellon_dlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <opencv2/highgui.hpp>

#include "app/app_icon.h"
#include "app/cvv_image.h"
#include "app/gui_inspection.h"
#include "app/platform/dialog_units.h"
#include "app/platform/system_menu.h"
#include "app/platform/user_dialogs.h"
#include "app/platform/window_timers.h"
#include "io/output_folder.h"
#include "pipeline/debug_switch.h"
#include "res/strings.h"
#include "ui_trellon_dlg.h"

namespace trellon {

namespace {

constexpr char kControlIdProperty[] = "controlId";
// The folder the list shows at start: the original author's experiment folder, kept so the
// program behaves as it always has; where it does not exist (on every machine but that one) the
// list shows the working directory the program was started in.
constexpr char kStartFolder[] = "D:/Research/보도검출/논문쓰자/Experiment/time";
constexpr int kAboutCommand = 0x0010;
// The window's edges sit this far beyond the controls they follow, in pixels.
constexpr int kWindowMargin = 13;
// The AVI and CAM row sits this far below the picture area; the two buttons meet this far apart.
constexpr int kButtonRowGap = 10;
constexpr int kButtonGap = 3;
// A fitted window is this much wider than its frame, in pixels.
constexpr int kFittedExtraWidth = 50;

}  // namespace

QPoint IconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
  return QPoint((clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2);
}

CTrellonDlg::CTrellonDlg(DialogServices services)
    : QDialog(nullptr), ui_(std::make_unique<Ui::TrellonDlg>()), services_(std::move(services)) {
  ui_->setupUi(this);
  m_listImage = ui_->imageList;
  m_hIcon = DrawAppIcon();
  m_pSourceImage = std::make_unique<ImageHolder>();
  m_pWorkImage = std::make_unique<ImageHolder>();
  m_pInspection = services_.inspection ? std::move(services_.inspection)
                                       : std::make_unique<GuiInspection>(OutputFolder());
  if (auto* windows = dynamic_cast<GuiInspection*>(m_pInspection.get())) {
    windows->PlaceWindowsBeside(this);
  }
  m_pEstimator = std::make_unique<VanishingPointEstimator>(m_pInspection.get());
  m_pEstimator->SetThreads(0);  // one picture at a time: it may use the machine's cores
  // The dialog always inspects, so the segment detector always runs: made beside the rest of
  // Process and finished when the event loop is next idle (each run asks for that), it and the
  // Hough drawing keep the video loop's frame period down.
  m_pEstimator->lineEvidenceStage->inspectionImagesBeside = true;
  m_pEstimator->finishInspectionImagesLater = true;
  methodEstimator_ =
      std::make_unique<MethodEstimator>(m_pEstimator.get(), m_pInspection.get(), services_.method);
  m_pAviCapture = std::make_unique<VideoFileSlot>();
  if (!services_.dialogs) services_.dialogs = std::make_shared<QtUserDialogs>();
  if (!services_.openCamera) {
    services_.openCamera = [] { return std::make_unique<cv::VideoCapture>(0); };
  }
  g_bDebug = m_bDebug;

  timers_ = std::make_unique<WindowTimers>([this](int id) { OnTimer(id); });
  systemMenu_ = std::make_unique<SystemMenu>(this, [this](int id) { OnSysCommand(id, 0); });
  ConvertLayoutToPixels();
  for (int id : {IDC_DB_COLLECTION, IDC_IMAGE_LIST_TXT, IDC_IMAGE_LIST_TXT2, IDC_HOGCASCADE}) {
    Control(id)->hide();
  }
  ui_->pictureArea->SetPainter([this](QPainter& painter) { PaintPictureArea(painter); });
  ConnectControls();
  FillMethodChoice();
  OnInitDialog();
}

CTrellonDlg::~CTrellonDlg() {
  timers_.reset();                         // no tick after this point
  m_pEstimator->FinishInspectionImages();  // the last run's bitmaps, while everything stands
  m_pSourceImage.reset();
  m_pWorkImage.reset();
  methodEstimator_.reset();
  m_pEstimator.reset();
  if (m_pAviCapture && m_pAviCapture->source) m_pAviCapture->source->Release();
  m_pAviCapture.reset();
  if (m_pCamCapture && m_pCamCapture->capture) m_pCamCapture->capture->release();
  m_pCamCapture.reset();
}

void CTrellonDlg::ConvertLayoutToPixels() {
  const DialogUnits units = DialogUnits::Of(font());
  resize(units.ToPixelsX(width()), units.ToPixelsY(height()));
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->setGeometry(units.ToPixels(child->geometry()));
  }
}

void CTrellonDlg::FillMethodChoice() {
  for (const std::string& name : MethodNames()) {
    ui_->methodCombo->addItem(QString::fromStdString(name));
    ui_->methodCombo->setItemData(ui_->methodCombo->count() - 1,
                                  QString::fromUtf8(MethodDescription(*ParseMethodName(name))),
                                  Qt::ToolTipRole);
  }
  ui_->methodCombo->setCurrentText(QString::fromUtf8(MethodName(services_.method)));
  connect(ui_->methodCombo, &QComboBox::currentTextChanged, this,
          [this](const QString& name) { OnMethodChanged(name); });
  // "Smooth": the video's point as the running median of the latest frames', from the next frame.
  ui_->smoothCheck->setToolTip(QString::fromStdString(
      "steady the video point: the median of the latest " + std::to_string(kDefaultSmoothFrames) +
      " frames' points, " + std::to_string((kDefaultSmoothFrames - 1) / 2) +
      " frames behind steady motion"));
  connect(ui_->smoothCheck, &QCheckBox::toggled, this, [this](bool on) {
    smoother_ = on ? std::make_unique<PointSmoother>(kDefaultSmoothFrames) : nullptr;
  });
}

void CTrellonDlg::OnMethodChanged(const QString& name) {
  const auto method = ParseMethodName(name.toStdString());
  if (!method) return;
  methodEstimator_->SetMethod(*method);
  // A running source takes the method with its next picture or frame.
  for (int id : {kBatchTimer, kVideoTimer, kCollectionTimer, kCameraTimer}) {
    if (timers_->IsActive(id)) return;
  }
  if (RunInProgress() || m_listImage->currentRow() < 0) return;
  OnLbnSelchangeListImage();  // as a selection of the same entry
}

void CTrellonDlg::ConnectControls() {
  connect(ui_->imageLoadButton, &QPushButton::clicked, this, [this] { OnBnClickedImageLoad(); });
  connect(m_listImage, &QListWidget::currentRowChanged, this,
          [this] { OnLbnSelchangeListImage(); });
  connect(ui_->debugCheck, &QCheckBox::clicked, this, [this] { OnBnClickedDebug(); });
  connect(ui_->batchTestButton, &QPushButton::clicked, this, [this] { OnBnClickedBatchTest(); });
  connect(ui_->aviButton, &QPushButton::clicked, this, [this] { OnBnClickedAvi(); });
  connect(ui_->deleteImageButton, &QPushButton::clicked, this,
          [this] { OnBnClickedDeleteImage(); });
  connect(ui_->dbCollectionButton, &QPushButton::clicked, this,
          [this] { OnBnClickedDbCollection(); });
  connect(ui_->imageListTxtButton, &QPushButton::clicked, this,
          [this] { OnBnClickedImageListTxt(); });
  connect(ui_->imageListTxt2Button, &QPushButton::clicked, this,
          [this] { OnBnClickedImageListTxt2(); });
  connect(ui_->hogcascadeButton, &QPushButton::clicked, this, [this] { OnBnClickedHogcascade(); });
  connect(ui_->camButton, &QPushButton::clicked, this, [this] { OnBnClickedCam(); });
}

bool CTrellonDlg::OnInitDialog() {
  DoDataExchange(false);
  const std::string about = kAboutMenuText;
  if (!about.empty()) {
    systemMenu_->AppendSeparator();
    systemMenu_->AppendItem(kAboutCommand, about);
  }
  setWindowIcon(m_hIcon);
  const QRect picture = ui_->pictureArea->geometry();
  m_rcPicture = PixelRect{0, 0, picture.width(), picture.height()};
  SetOuterRightBottom(
      m_listImage->geometry().x() + m_listImage->geometry().width() + kWindowMargin,
      ui_->camButton->geometry().y() + ui_->camButton->geometry().height() + kWindowMargin);
  FillPictureList(services_.startFolder.empty() ? kStartFolder : services_.startFolder);
  return true;
}

void CTrellonDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_bDebug = ui_->debugCheck->isChecked() ? 1 : 0;
  } else {
    ui_->debugCheck->setChecked(m_bDebug != 0);
  }
}

void CTrellonDlg::SetOuterRightBottom(int right, int bottom) {
  // The frame the window manager adds (none before the window is shown) is part of the outer size.
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const int frameRight = outer.right() - inner.right();
  const int frameBottom = outer.bottom() - inner.bottom();
  resize(std::max(1, right - frameRight), std::max(1, bottom - frameBottom));
}

void CTrellonDlg::OnSysCommand(int id, int /*parameter*/) {
  if ((id & 0xFFF0) == kAboutCommand) return;
  switch (id & 0xFFF0) {
    case kScMinimize:
      showMinimized();
      break;
    case kScMaximize:
      showMaximized();
      break;
    case kScRestore:
      showNormal();
      break;
    case kScClose:
      reject();
      break;
    default:
      break;
  }
}

void CTrellonDlg::paintEvent(QPaintEvent* event) {
  if (isMinimized()) {
    QPainter painter(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    const QPoint at = IconPosition(width(), height(), iconSize, iconSize);
    DrawingContext(painter).DrawIcon(at.x(), at.y(), m_hIcon, iconSize);
    return;
  }
  QDialog::paintEvent(event);
}

void CTrellonDlg::PaintPictureArea(QPainter& painter) {
  DrawingContext context(painter);
  const int areaWidth = m_rcPicture.width();
  const int areaHeight = m_rcPicture.height();
  if (!m_pSourceImage->HasImage()) {
    context.FillSolid(QRect(0, 0, areaWidth, areaHeight), 0, 0, 0);
    return;
  }
  CvvImage display;  // the one display copy of this paint
  display.CopyImage(m_pSourceImage->image(), -1);
  display.DrawAt(context, 0, 0, areaWidth, areaHeight, 0, 0);
  // What the picture leaves uncovered is black, as at start: a smaller picture after a larger one
  // would otherwise show the rest of the larger one, ground-truth cross and all.
  const int coveredWidth = std::min(areaWidth, m_pSourceImage->width());
  const int coveredHeight = std::min(areaHeight, m_pSourceImage->height());
  if (coveredWidth < areaWidth) {
    context.FillSolid(QRect(coveredWidth, 0, areaWidth - coveredWidth, areaHeight), 0, 0, 0);
  }
  if (coveredHeight < areaHeight) {
    context.FillSolid(QRect(0, coveredHeight, coveredWidth, areaHeight - coveredHeight), 0, 0, 0);
  }
}

void CTrellonDlg::InvalidatePicture() { ui_->pictureArea->update(); }

void CTrellonDlg::FitPictureArea(int width, int height) {
  if (m_rcPicture.width() == width && m_rcPicture.height() == height) return;
  const QRect picture = ui_->pictureArea->geometry();
  ui_->pictureArea->setGeometry(picture.x(), picture.y(), width, height);
  m_rcPicture = PixelRect{picture.x(), picture.y(), picture.x() + width, picture.y() + height};
  const int mid = (m_rcPicture.left + m_rcPicture.right) / 2;
  const int rowTop = m_rcPicture.bottom + kButtonRowGap;
  QPushButton* avi = ui_->aviButton;
  avi->setGeometry(avi->x(), rowTop, (mid - kButtonGap) - avi->x(), avi->height());
  QPushButton* cam = ui_->camButton;
  cam->setGeometry(mid, rowTop, m_rcPicture.right - mid, cam->height());
  // Outer width w + 50 from the window's own left edge, which sits one frame width left of x = 0.
  const int frameLeft = geometry().left() - frameGeometry().left();
  SetOuterRightBottom(width + kFittedExtraWidth - frameLeft,
                      cam->geometry().y() + cam->height() + kWindowMargin);
}

void CTrellonDlg::OnBnClickedDebug() {
  DoDataExchange(true);
  g_bDebug = m_bDebug;
  cv::destroyAllWindows();
}

void CTrellonDlg::done(int result) {
  // Ending the dialog ends its timers as destroying the window does: a close command that comes
  // during a batch's picture runs no further picture (the branch re-arming its timer after the
  // picture finds the dialog ended at its tick).
  ended_ = true;
  for (int id : {kBatchTimer, kVideoTimer, kCollectionTimer, kCameraTimer}) timers_->KillTimer(id);
  QDialog::done(result);
}

void CTrellonDlg::keyPressEvent(QKeyEvent* event) {
  // Enter ends the dialog like Escape: no button is the default one.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

QWidget* CTrellonDlg::Control(int id) const {
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->property(kControlIdProperty).toInt() == id) return child;
  }
  return nullptr;
}

QString CTrellonDlg::ControlText(int id) const {
  QWidget* control = Control(id);
  if (control == nullptr) return QString();
  return control->property("text").toString();
}

void CTrellonDlg::SetControlText(int id, const std::string& text) {
  QWidget* control = Control(id);
  if (control != nullptr) control->setProperty("text", QString::fromStdString(text));
}

void CTrellonDlg::EnableControl(int id, bool enable) {
  QWidget* control = Control(id);
  if (control != nullptr) control->setEnabled(enable);
}

}  // namespace trellon
