#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/win32_layout.h"
#include "platform/win32/win32_platform.h"

namespace selvane::platform {
namespace {

TEST(Win32SystemTest, LeadBytesAreThoseOfTheAnsiCodePage) {
  if (GetACP() != 932)
    GTEST_SKIP() << "needs code page 932";
  const std::vector<ByteRange> ranges = MakeWin32Platform()->LeadByteRanges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].first, 0x81);
  EXPECT_EQ(ranges[0].last, 0x9F);
  EXPECT_EQ(ranges[1].first, 0xE0);
  EXPECT_EQ(ranges[1].last, 0xFC);
}

// The form's design, scaled to the resolution, and grown where a text would not fit: the label
// around its text, the window around the label and the whole title.
TEST(Win32LayoutTest, TheMainWindowScalesAndGrowsAroundItsTexts) {
  MainWindowSettings settings;
  settings.designDpi = 96;
  settings.clientWidth = 210;
  settings.clientHeight = 55;
  settings.panelBorderWidth = 8;
  settings.labelLeft = 8;
  settings.labelTop = 8;
  settings.labelWidth = 146;
  settings.labelHeight = 12;
  settings.progressHeight = 15;
  settings.font.height = 12;

  struct Case {
    const char* what;
    win32::MainWindowMetrics metrics;  // dpi, label, caption, caption room, frame width
    win32::Size client;
    win32::Rect label;
    win32::Rect progress;
  } const cases[] = {
      {"short texts, 96 dpi",
       {96, {100, 12}, {100, 12}, 50, 6},
       {210, 55},
       {8, 8, 146, 12},
       {8, 28, 194, 15}},
      // 82.5 and 22.5 round up.
      {"short texts, 144 dpi",
       {144, {150, 18}, {150, 18}, 75, 9},
       {315, 83},
       {12, 12, 219, 18},
       {12, 42, 291, 23}},
      {"a wider label",
       {96, {300, 12}, {100, 12}, 50, 6},
       {316, 55},
       {8, 8, 300, 12},
       {8, 28, 300, 15}},
      // Two lines of label; the title wants 300 + 60 - 8 of client width.
      {"a long title and label, 120 dpi",
       {120, {260, 30}, {300, 15}, 60, 8},
       {352, 79},
       {10, 10, 260, 30},
       {10, 50, 332, 19}},
  };
  const auto same = [](const win32::Rect& a, const win32::Rect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const win32::MainWindowLayout layout = win32::LayOutMainWindow(settings, c.metrics);
    EXPECT_EQ(layout.client.width, c.client.width);
    EXPECT_EQ(layout.client.height, c.client.height);
    EXPECT_TRUE(same(layout.label, c.label));
    EXPECT_TRUE(same(layout.progress, c.progress));
    EXPECT_EQ(win32::MainFontHeight(settings, c.metrics.dpi), -12 * c.metrics.dpi / 96);
  }
}

TEST(Win32LayoutTest, ButtonsShareOneWidthOfAtLeastFiftyDialogUnits) {
  win32::BoxMetrics metrics;
  metrics.baseUnitX = 8;  // 50 dialog units: 100 pixels
  metrics.baseUnitY = 16;
  metrics.icon = {32, 32};
  metrics.text = {40, 16};
  metrics.buttonTexts = {{20, 16}, {30, 16}};
  win32::BoxLayout narrow = win32::LayOutBox(metrics);
  ASSERT_EQ(narrow.buttons.size(), 2u);
  EXPECT_EQ(narrow.buttons[0].width, 100);
  EXPECT_EQ(narrow.buttons[1].width, 100);
  // The row is wider than icon and message: it sets the width, margins on both sides.
  EXPECT_EQ(narrow.buttons[0].left, 16);
  EXPECT_EQ(narrow.client.width, 16 + 100 + 8 + 100 + 16);

  metrics.buttonTexts[1].width = 120;  // a label wider than the narrowest button
  const win32::BoxLayout wide = win32::LayOutBox(metrics);
  EXPECT_EQ(wide.buttons[0].width, wide.buttons[1].width);
  EXPECT_GE(wide.buttons[1].width, 120);

  metrics.text = {600, 48};  // a message wider than the row: the row is centred under it
  const win32::BoxLayout centred = win32::LayOutBox(metrics);
  const int rowLeft = centred.buttons[0].left;
  const int rowRight = centred.buttons[1].left + centred.buttons[1].width;
  EXPECT_EQ(rowLeft, centred.client.width - rowRight);
  EXPECT_EQ(centred.text.left, centred.icon.left + 32 + 20);
  EXPECT_EQ(centred.buttons[0].top, 16 + 48 + 20);
}

}  // namespace
}  // namespace selvane::platform
