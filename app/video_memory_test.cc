// The video loop holds its memory: a 2000-frame 320 x 240 AVI played through the AVI button to its
// end with Debug off, the resident set sampled after frame 100 and after the last frame. Every
// frame goes the whole way: grab, copy, window fit, resize to 640 x 480, estimate, mark, show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "app/dialog_test_support.h"
#include "app/platform/window_timers.h"
#include "pipeline/debug_switch.h"

namespace trellon {
namespace {

constexpr int kFrames = 2000;
constexpr int kSettledAfter = 100;
// Growth allowed from the settled sample to the end: 5 %, or 8 MB when that is more. The floor
// covers what moves without any leak: the allocator keeps freed blocks, and the video decoder and
// the image windows grow their pools a little while they run (a few MB at most). A leak of one
// working image per frame (900 KB) would add 1.7 GB, one of just 5 KB per frame 9.5 MB.
constexpr double kMaxGrowth = 0.05;
constexpr size_t kMaxGrowthFloorBytes = 8u << 20;

// Resident set size of this process in bytes, from /proc/self/statm (second field, in pages).
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// What the dialog's own inspection does with Debug off (the "VP estimation" window, the event
// waits), less the stages' inspection bitmaps: building and writing those takes 35 ms a frame,
// which would take 2000 frames past a minute. Counts the processed frames instead (the
// preprocessing names "original.bmp" once per frame).
class FrameCounter : public GuiInspection {
 public:
  FrameCounter() : GuiInspection(OutputFolder(), [](const std::string&) {}) {}
  bool Enabled() const override { return false; }
  void Save(const std::string& name, const cv::Mat& /*image*/) override {
    if (name == "original.bmp") ++frames;
  }
  int frames = 0;
};

TEST(VideoMemoryTest, TwoThousandFramesKeepTheResidentSetFlat) {
  testing::TempFolder folder;
  const std::string path = folder / "long.avi";
  ASSERT_TRUE(testing::WriteVideo(path, "MJPG", kFrames, cv::Size(320, 240)));
  auto owned = std::make_unique<FrameCounter>();
  FrameCounter* counter = owned.get();
  testing::DialogRig rig(folder.path().string(), std::move(owned));
  static_cast<QCheckBox*>(rig.dialog->Control(IDC_DEBUG))->setChecked(false);
  rig.dialog->OnBnClickedDebug();
  ASSERT_EQ(g_bDebug, 0);
  rig.dialogs->files.push_back(path);

  rig.dialog->OnBnClickedAvi();
  ASSERT_EQ(rig.dialog->ControlText(IDC_AVI), "Stop AVI");
  // The ticks come straight from here: at the loop's 33 ms period 2000 frames would take over a
  // minute. Each tick re-arms the timer as the real one does, and the events it posts (repaints,
  // the image window) are handled before the next.
  size_t settled = 0, end = 0;
  for (int tick = 0; tick <= kFrames && rig.dialog->ControlText(IDC_AVI) == "Stop AVI"; ++tick) {
    rig.dialog->OnTimer(kVideoTimer);
    QCoreApplication::processEvents();
    if (counter->frames == kSettledAfter && settled == 0) settled = ResidentBytes();
    if (counter->frames == kFrames && end == 0) end = ResidentBytes();  // capture still open
  }

  ASSERT_EQ(counter->frames, kFrames);
  EXPECT_EQ(rig.dialog->ControlText(IDC_AVI), "AVI") << "the loop ended at the end of the file";
  ASSERT_GT(settled, 0u);
  const double growth = static_cast<double>(end) / static_cast<double>(settled) - 1.0;
  std::printf("resident set: %.1f MB after frame %d, %.1f MB after frame %d (%+.2f %%, %+.1f MB)\n",
              settled / 1e6, kSettledAfter, end / 1e6, kFrames, growth * 100.0,
              (static_cast<double>(end) - static_cast<double>(settled)) / 1e6);
  const size_t allowed = std::max(static_cast<size_t>(kMaxGrowth * static_cast<double>(settled)),
                                  kMaxGrowthFloorBytes);
  EXPECT_LE(end, settled + allowed) << "from " << settled << " to " << end << " bytes";
}

}  // namespace
}  // namespace trellon
