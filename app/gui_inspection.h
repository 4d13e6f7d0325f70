// The dialog's inspection output: bitmaps into the output folder, images in the image library's
// named windows (drawn by the same Qt as the dialog, each sized to its picture and placed beside
// the dialog the first time it appears), console lines on standard output.
//
// WaitEvents lets the windows redraw by handling the events already waiting, with the person's
// input held back (InputHold): a click that arrives meanwhile waits until the run is over, so no
// button can start a second run on the busy estimator. Timer ticks do arrive; the dialog's timer
// branches re-arm themselves when they find a run in progress. It does not idle for the requested
// time once the windows are drawn: a picture's several waits would otherwise add tens of
// milliseconds to every video frame.
#ifndef TRELLON_APP_GUI_INSPECTION_H_
#define TRELLON_APP_GUI_INSPECTION_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "app/platform/image_windows.h"
#include "pipeline/debug_switch.h"
#include "pipeline/inspection.h"

namespace trellon {

class GuiInspection : public FolderInspection {
 public:
  // `print` receives console lines; empty means standard output. It also receives the line of the
  // first inspection bitmap that fails for each cause, from the bitmap writer's thread: the calls
  // never overlap.
  explicit GuiInspection(std::string folder,
                         std::function<void(const std::string&)> print = nullptr)
      : GuiInspection(std::move(folder), std::move(print), std::make_shared<std::mutex>()) {}
  void Show(const std::string& window, const cv::Mat& image) override;
  void WaitEvents(int milliseconds) override;
  void Print(const std::string& text) override;
  // The dialog's Debug box, through the process-wide switch it drives.
  bool Debug() const override { return g_bDebug != 0; }
  // The image windows go beside `dialog` (null: where the window manager puts them).
  void PlaceWindowsBeside(QWidget* dialog) { windows_.SetDialog(dialog); }

 protected:
  // Runs the event loop, with the person's input held back, for this long.
  static void PumpEventsFor(int milliseconds);

 private:
  GuiInspection(std::string folder, std::function<void(const std::string&)> print,
                std::shared_ptr<std::mutex> printing);

  std::function<void(const std::string&)> print_;
  std::shared_ptr<std::mutex> printing_;  // shared with the bitmap writer's report
  ImageWindows windows_;
};

}  // namespace trellon

#endif  // TRELLON_APP_GUI_INSPECTION_H_
