// The image library's named windows. Its Qt build draws each one as a top-level widget of this
// application, titled with the window's name: a toolbar (pan, zoom, save, copy), the picture and a
// status line. ImageWindows sizes each window to its picture (the toolbar alone would make every
// window some 1500 pixels wide: actions that do not fit go behind its extension button) and gives
// it a place beside the dialog the first time it appears, in the order the windows appear. After
// that a window stays where it is, or where the person moved it, also when it is closed and shown
// again or made anew after all windows were destroyed, as long as it fits the screen's work area
// there: one that grew past its edge gets a new place beside the dialog. The windows' toolbar
// actions and shortcuts show their effect at once, and Ctrl+P is "Zoom x1", as its toolbar says.
#ifndef TRELLON_APP_PLATFORM_IMAGE_WINDOWS_H_
#define TRELLON_APP_PLATFORM_IMAGE_WINDOWS_H_

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

namespace trellon {

// The library's window named `name`, or null when it has none.
QWidget* FindImageWindow(const std::string& name);

// The work area (the screen less its panels) of the screen `window` is on.
QRect WorkAreaOf(const QWidget& window);

class ImageWindows : public QObject {
 public:
  // The windows go beside `dialog`; with none they go where the window manager puts them. With a
  // dialog, image windows show without taking the keyboard from it.
  void SetDialog(QWidget* dialog);
  // Call after the library has shown `name`.
  void Arrange(const std::string& name);

 protected:
  // Follows the person's moves of the windows.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Known {
    std::string name;
    QPointer<QWidget> widget;  // null once the library destroyed it
    QRect frame;               // where it is, or was last
    QSize fittedSize;          // the frame's size for the picture it was last arranged for
  };

  Known& Entry(const std::string& name);
  // Where a window of `size` goes beside the dialog, clear of the other windows.
  QPoint PlaceBeside(const Known& window, const QSize& size) const;
  // Puts the window at `frameTopLeft` when it fits the work area there, else beside the dialog.
  void KeepOnWorkArea(Known& known, const QPoint& frameTopLeft);
  static void FitToPicture(QWidget& window);
  // Once for each window the library makes.
  static void MendControls(QWidget& window);
  QSize FittedFrameSize(const QWidget& window) const;
  static void MoveFrameTo(QWidget& window, const QPoint& frameTopLeft);
  // The window's outer rectangle; before the window manager framed it, the dialog's frame is
  // taken as the window's.
  QRect FrameOf(const QWidget& window) const;

  QPointer<QWidget> dialog_;
  std::vector<Known> known_;  // in the order of first appearance
};

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_IMAGE_WINDOWS_H_
