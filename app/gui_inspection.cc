#include "app/gui_inspection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <opencv2/highgui.hpp>

#include "app/platform/console_window.h"
#include "app/platform/input_hold.h"

namespace trellon {

namespace {

void PrintOn(const std::function<void(const std::string&)>& print, const std::string& text) {
  if (print) {
    print(text);
  } else {
    ConsoleWrite(text);
  }
}

// The console's line for the first bitmap that fails for each cause. It holds copies of the print
// function and its lock: the writer may still report while the inspection is being destroyed.
BitmapWriter::FailureReport ReportOnConsole(const std::function<void(const std::string&)>& print,
                                            const std::shared_ptr<std::mutex>& printing) {
  return ReportFirstFailureOfEachCause([print, printing](const std::string& line) {
    const std::lock_guard<std::mutex> lock(*printing);
    PrintOn(print, line + "\n");
  });
}

}  // namespace

GuiInspection::GuiInspection(std::string folder, std::function<void(const std::string&)> print,
                             std::shared_ptr<std::mutex> printing)
    : FolderInspection(std::move(folder), ReportOnConsole(print, printing)),
      print_(std::move(print)),
      printing_(std::move(printing)) {}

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
  const std::lock_guard<std::mutex> lock(*printing_);
  PrintOn(print_, text);
}

}  // namespace trellon
