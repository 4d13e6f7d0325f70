#include "app/gui_inspection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <opencv2/highgui.hpp>

#include "app/platform/console_window.h"
#include "app/platform/input_hold.h"

namespace trellon {

GuiInspection::GuiInspection(std::string folder, std::function<void(const std::string&)> print)
    : FolderInspection(std::move(folder)), print_(std::move(print)) {}

void GuiInspection::Show(const std::string& window, const cv::Mat& image) {
  if (image.empty()) return;
  cv::imshow(window, image);
  windows_.Arrange(window);
}

void GuiInspection::WaitEvents(int /*milliseconds*/) {
  const InputHold held;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GuiInspection::PumpEventsFor(int milliseconds) {
  const InputHold held;
  QEventLoop loop;
  QTimer::singleShot(milliseconds < 1 ? 1 : milliseconds, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::AllEvents);
}

void GuiInspection::Print(const std::string& text) {
  if (print_) {
    print_(text);
  } else {
    ConsoleWrite(text);
  }
}

}  // namespace trellon
