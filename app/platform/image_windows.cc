#include "app/platform/image_windows.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QKeySequence>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <algorithm>

#include "app/platform/window_placement.h"

namespace trellon {

namespace {
// The cascade's step when the window manager gives no title bar to go by, in pixels.
constexpr int kDefaultCascadeStep = 24;
}  // namespace

QWidget* FindImageWindow(const std::string& name) {
  const QString title = QString::fromStdString(name);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // The library's windows hold their picture in a graphics view; its settings window does not.
    if (widget->windowTitle() == title && widget->findChild<QGraphicsView*>() != nullptr) {
      return widget;
    }
  }
  return nullptr;
}

QRect WorkAreaOf(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

ImageWindows::Known& ImageWindows::Entry(const std::string& name) {
  for (Known& known : known_) {
    if (known.name == name) return known;
  }
  known_.push_back(Known{name, nullptr, QRect(), QSize()});
  return known_.back();
}

void ImageWindows::SetDialog(QWidget* dialog) {
  if (dialog_ == nullptr && dialog != nullptr) qApp->installEventFilter(this);
  dialog_ = dialog;
}

void ImageWindows::Arrange(const std::string& name) {
  QWidget* window = FindImageWindow(name);
  if (window == nullptr) return;
  FitToPicture(*window);
  Known& known = Entry(name);
  known.fittedSize = FittedFrameSize(*window);
  if (known.widget == window) {  // placed already: it stays where it is while it fits there
    KeepOnWorkArea(known, known.frame.topLeft());
    return;
  }
  const bool seenBefore = known.frame.isValid();
  known.widget = window;
  window->installEventFilter(this);
  MendControls(*window);
  if (seenBefore) {
    KeepOnWorkArea(known, known.frame.topLeft());  // made anew: back where it was
  } else if (dialog_ != nullptr) {
    const QPoint at = PlaceBeside(known, known.fittedSize);
    MoveFrameTo(*window, at);
    known.frame = QRect(at, known.fittedSize);
  } else {
    known.frame = FrameOf(*window);
  }
}

QSize ImageWindows::FittedFrameSize(const QWidget& window) const {
  // The size its layout gives it for the picture, with the frame's margins: the window system
  // reports sizes the window passes through on the way there (as wide as the whole toolbar, say)
  // well after the layout settled, on a busy machine even after the window was placed.
  const QSize margins = FrameOf(window).size() - window.size();
  return window.sizeHint() + margins;
}

QPoint ImageWindows::PlaceBeside(const Known& window, const QSize& size) const {
  std::vector<QRect> placed;
  for (const Known& other : known_) {
    if (&other != &window && other.frame.isValid()) placed.push_back(other.frame);
  }
  const QRect dialogFrame = dialog_->frameGeometry();
  const int titleBar = dialog_->geometry().top() - dialogFrame.top();
  return PlaceBesideDialog(WorkAreaOf(*dialog_), dialogFrame, placed, size,
                           titleBar > 0 ? titleBar + 4 : kDefaultCascadeStep);
}

void ImageWindows::KeepOnWorkArea(Known& known, const QPoint& frameTopLeft) {
  QWidget& window = *known.widget;
  const QRect frame(frameTopLeft, known.fittedSize);
  QPoint target = frameTopLeft;
  // A window that grew past the screen's edge (its picture got larger) finds a new place beside
  // the dialog, or a stage of the cascade there when no free place holds it.
  if (dialog_ != nullptr && !WorkAreaOf(*dialog_).contains(frame)) {
    target = PlaceBeside(known, frame.size());
  }
  if (target != FrameOf(window).topLeft()) MoveFrameTo(window, target);
  known.frame = QRect(target, frame.size());
}

void ImageWindows::FitToPicture(QWidget& window) {
  const QGraphicsView* view = window.findChild<QGraphicsView*>();
  QToolBar* toolbar = window.findChild<QToolBar*>();
  // A picture a few pixels wide still leaves the toolbar its extension button and first action.
  const int width = std::max(view->sizeHint().width(),
                             toolbar != nullptr ? toolbar->minimumSizeHint().width() : 0);
  for (QWidget* bar :
       {static_cast<QWidget*>(toolbar), static_cast<QWidget*>(window.findChild<QStatusBar*>())}) {
    if (bar != nullptr) bar->setMaximumWidth(width);
  }
  if (window.layout() != nullptr) window.layout()->activate();
}

void ImageWindows::MendControls(QWidget& window) {
  QWidget* picture = window.findChild<QGraphicsView*>()->viewport();
  // The library's zooms redraw the view's frame but not the picture inside it, which changed only
  // when the mouse next moved over it. Connected after the library's own, so they run after them.
  const auto repaint = [picture] { picture->update(); };
  for (QAction* action : window.findChildren<QAction*>()) {
    QObject::connect(action, &QAction::triggered, picture, repaint);
  }
  QShortcut* zoomOne = nullptr;
  QShortcut* properties = nullptr;
  for (QShortcut* shortcut : window.findChildren<QShortcut*>()) {
    QObject::connect(shortcut, &QShortcut::activated, picture, repaint);
    if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+Z"))) zoomOne = shortcut;
    if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+P"))) properties = shortcut;
  }
  // The toolbar names Ctrl+P for "Zoom x1" (whose own key is Ctrl+Z) and for the properties
  // window, which the library gives it and which is empty here: Ctrl+P zooms to x1, and the
  // properties window keeps its toolbar button.
  if (zoomOne != nullptr && properties != nullptr) {
    QObject::disconnect(properties, &QShortcut::activated, nullptr, nullptr);
    QObject::connect(properties, &QShortcut::activated, zoomOne, &QShortcut::activated);
    for (QAction* action : window.findChildren<QAction*>()) {
      if (action->text().startsWith(QStringLiteral("Display properties"))) {
        action->setText(QStringLiteral("Display properties window"));
        action->setToolTip(action->text());
      }
    }
  }
}

void ImageWindows::MoveFrameTo(QWidget& window, const QPoint& frameTopLeft) {
  // By the frame's own position: QWidget::move turns it into a client position through frame
  // margins that are not known yet while the window manager is still framing a new window.
  if (QWindow* handle = window.windowHandle()) {
    handle->setFramePosition(frameTopLeft);
  } else {
    window.move(frameTopLeft);
  }
}

QRect ImageWindows::FrameOf(const QWidget& window) const {
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  if (frame != inner || dialog_ == nullptr) return frame;
  const QRect dialogFrame = dialog_->frameGeometry();
  const QRect dialogInner = dialog_->geometry();
  return inner.adjusted(
      dialogFrame.left() - dialogInner.left(), dialogFrame.top() - dialogInner.top(),
      dialogFrame.right() - dialogInner.right(), dialogFrame.bottom() - dialogInner.bottom());
}

bool ImageWindows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    // Sent before the window is mapped: an image window that appears leaves the keyboard with the
    // dialog (the list's arrow keys go on selecting pictures); a click on it still activates it.
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && widget != dialog_ && widget->findChild<QGraphicsView*>() != nullptr) {
      widget->setAttribute(Qt::WA_ShowWithoutActivating);
      if (QWindow* handle = widget->windowHandle()) {
        handle->setProperty("_q_showWithoutActivating", true);
      }
    }
  }
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
    for (Known& known : known_) {
      if (known.widget != watched) continue;
      known.frame = FrameOf(*known.widget);
      if (event->type() != QEvent::Resize) continue;
      // Its picture grew after it was arranged: back onto the work area if it left it.
      const QSize wanted = FittedFrameSize(*known.widget);
      if (wanted.width() > known.fittedSize.width() ||
          wanted.height() > known.fittedSize.height()) {
        known.fittedSize = wanted;
        KeepOnWorkArea(known, known.frame.topLeft());
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace trellon
