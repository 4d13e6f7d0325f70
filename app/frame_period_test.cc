// A measurement, not a check (run it with --gtest_also_run_disabled_tests): the video loop's frame
// period on a 640 x 480 AVI, from the first processed frame to the last, so the 1000 ms wait of the
// open is left out. Prints the period and the frames per second.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <opencv2/videoio.hpp>

#include "app/dialog_test_support.h"
#include "app/platform/window_timers.h"

namespace trellon {
namespace {

using Clock = std::chrono::steady_clock;

// Notes the time of every step (the preprocessing writes "original.bmp" once per step) and
// otherwise does what the dialog's own inspection does.
class StepClock : public GuiInspection {
 public:
  StepClock() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
  void Save(const std::string& name, const cv::Mat& image) override {
    if (name == "original.bmp") steps.push_back(Clock::now());
    GuiInspection::Save(name, image);
  }
  std::vector<Clock::time_point> steps;
};

TEST(FramePeriodTest, DISABLED_VideoLoopOnA640x480Avi) {
  constexpr int kFrames = 300;
  testing::TempFolder folder;
  const std::string path = folder / "walk.avi";
  {
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30.0,
                           cv::Size(640, 480));
    ASSERT_TRUE(writer.isOpened());
    for (int i = 0; i < kFrames; ++i) writer.write(testing::MakeScene(640, 480, i % 40));
  }
  for (bool debug : {true, false}) {
    auto owned = std::make_unique<StepClock>();
    StepClock* steps = owned.get();
    testing::DialogRig rig(folder.path().string(), std::move(owned));
    rig.dialog->show();
    static_cast<QCheckBox*>(rig.dialog->Control(IDC_DEBUG))->setChecked(debug);
    rig.dialog->OnBnClickedDebug();
    rig.dialogs->files.push_back(path);

    rig.dialog->OnBnClickedAvi();
    // The program's own event loop, which wakes for each tick: WaitUntil sleeps between its looks
    // at the events and would make every tick up to 5 ms late.
    QEventLoop loop;
    QTimer poll;
    // The button reads "AVI" again once the video has ended (the timer alone is also idle for a
    // moment inside every tick, and this poll may come inside a frame's event pumping).
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (rig.dialog->ControlText(IDC_AVI) == "AVI") loop.quit();
    });
    poll.start(100);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_FALSE(rig.dialog->timers().IsActive(kVideoTimer)) << "the video did not end";

    ASSERT_EQ(static_cast<int>(steps->steps.size()), kFrames);
    const double seconds =
        std::chrono::duration<double>(steps->steps.back() - steps->steps.front()).count();
    const double period = 1000.0 * seconds / (kFrames - 1);
    // The median of the single periods, which a few frames slowed by other work on the machine
    // do not move.
    std::vector<double> periods;
    for (size_t i = 1; i < steps->steps.size(); ++i) {
      periods.push_back(
          std::chrono::duration<double, std::milli>(steps->steps[i] - steps->steps[i - 1]).count());
    }
    std::sort(periods.begin(), periods.end());
    std::printf(
        "Debug %s: frame period %.1f ms (median %.1f ms), %.2f frames per second over %d frames "
        "(last Proc Time %s ms)\n",
        debug ? "on" : "off", period, periods[periods.size() / 2], 1000.0 / period, kFrames,
        rig.dialog->ControlText(IDC_PROC_TIME).toStdString().c_str());
  }
}

}  // namespace
}  // namespace trellon
