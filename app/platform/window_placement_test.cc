// Placing windows beside the dialog: free spots in reading order, a cascade clear of the dialog
// when the room is too small for them side by side, and a screen too small for any room.
#include "app/platform/window_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace trellon {
namespace {

constexpr int kStep = 24;

// Places `count` windows of `size` one after another, as they appear.
std::vector<QRect> PlaceAll(const QRect& workArea, const QRect& dialog, const QSize& size,
                            int count) {
  std::vector<QRect> placed;
  placed.reserve(count);
  for (int i = 0; i < count; ++i) {
    placed.emplace_back(PlaceBesideDialog(workArea, dialog, placed, size, kStep), size);
  }
  return placed;
}

std::string Describe(const QRect& rect) {
  return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
         std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

TEST(WindowPlacementTest, WindowsStayClearOfTheDialogWheneverTheRoomBesideItHoldsThem) {
  struct Case {
    const char* name;
    QRect workArea;
    QRect dialog;
    QSize window;
    bool sideBySide;  // the room holds them all without overlapping one another
  };
  const QSize inspection(642, 549);  // a 640x480 picture with toolbar, status line and frame
  for (const Case& c : {
           // The dialog at its start size at 96 dpi: one window fits beside it, six cascade.
           Case{"1920x1080", QRect(0, 0, 1920, 1080), QRect(0, 0, 1157, 630), inspection, false},
           Case{"a panel on top", QRect(0, 30, 1920, 1050), QRect(0, 30, 1157, 630), inspection,
                false},
           // The dialog fitted to a 640x480 frame.
           Case{"fitted dialog", QRect(0, 0, 1920, 1080), QRect(0, 0, 692, 560), inspection, false},
           Case{"3840x2160", QRect(0, 0, 3840, 2160), QRect(0, 0, 1157, 630), inspection, true},
           Case{"small pictures", QRect(0, 0, 1920, 1080), QRect(0, 0, 1157, 630), QSize(300, 200),
                true},
       }) {
    const std::vector<QRect> placed = PlaceAll(c.workArea, c.dialog, c.window, 6);
    EXPECT_EQ(placed.front().topLeft(), QPoint(c.dialog.right() + 1, c.workArea.top())) << c.name;
    for (size_t i = 0; i < placed.size(); ++i) {
      const QRect& rect = placed[i];
      EXPECT_TRUE(c.workArea.contains(rect)) << c.name << " " << Describe(rect);
      EXPECT_FALSE(rect.intersects(c.dialog)) << c.name << " " << Describe(rect);
      for (size_t j = 0; j < i; ++j) {
        EXPECT_NE(rect.topLeft(), placed[j].topLeft()) << c.name << ": every title bar shows";
        if (c.sideBySide) {
          EXPECT_FALSE(rect.intersects(placed[j]))
              << c.name << " " << Describe(rect) << " over " << Describe(placed[j]);
        }
      }
    }
  }
}

TEST(WindowPlacementTest, FreeSpotsGoInReadingOrderAndTheCascadeStepsDownTheRoom) {
  const QRect screen(0, 0, 1920, 1080);
  const QRect dialog(0, 0, 1157, 630);
  const std::vector<QRect> small = PlaceAll(screen, dialog, QSize(300, 200), 3);
  EXPECT_EQ(small[1].topLeft(), QPoint(1457, 0)) << "beside the first";
  EXPECT_EQ(small[2].topLeft(), QPoint(1157, 200)) << "the next row: no room beside the second";

  // Six fit the room's width, 763 pixels, diagonally; the seventh (a method's window that
  // appears after the edge method's six) starts again at the room's left edge, one step lower,
  // not straight below the sixth, where it would hide all of that but its title bar.
  const std::vector<QRect> large = PlaceAll(screen, dialog, QSize(642, 549), 8);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(large[i].topLeft(), QPoint(1157 + i * kStep, i * kStep)) << i;
  }
  EXPECT_EQ(large[6].topLeft(), QPoint(1157, 6 * kStep));
  EXPECT_EQ(large[7].topLeft(), QPoint(1157 + kStep, 7 * kStep));
}

TEST(WindowPlacementTest, WithNoRoomBesideTheDialogTheWindowStaysOnTheWorkArea) {
  // A dialog wider than the screen (192 dpi on 1024x768): the window covers the dialog, all of it
  // on the work area.
  const QRect screen(0, 0, 1024, 768);
  const QRect dialog(0, 0, 2300, 1250);
  const std::vector<QRect> placed = PlaceAll(screen, dialog, QSize(642, 549), 6);
  EXPECT_EQ(placed.front().topLeft(), QPoint(1024 - 642, 0));
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_TRUE(screen.contains(placed[i])) << Describe(placed[i]);
    if (i > 0) {
      EXPECT_EQ(placed[i].topLeft(), placed[i - 1].topLeft() + QPoint(0, kStep)) << i;
    }
  }
  // The flood-fill mask's window, two pixels wider, takes the next stage all the same.
  const QRect mask(PlaceBesideDialog(screen, dialog, {placed.front()}, QSize(644, 551), kStep),
                   QSize(644, 551));
  EXPECT_EQ(mask.top(), kStep) << Describe(mask);
  // A window larger than the work area keeps its top-left corner on it.
  EXPECT_EQ(PlaceBesideDialog(screen, dialog, {}, QSize(1500, 900), kStep), QPoint(0, 0));
}

}  // namespace
}  // namespace trellon
