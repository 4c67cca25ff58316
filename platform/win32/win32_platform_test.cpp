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

TEST(Win32LayoutTest, TheMainWindowScalesWithTheScreen) {
  MainWindowSettings settings;
  settings.designDpi = 96;
  settings.clientWidth = 210;
  settings.clientHeight = 55;
  settings.labelLeft = 8;
  settings.labelTop = 8;
  settings.labelWidth = 146;
  settings.labelHeight = 12;
  settings.font.height = 12;

  const win32::MainWindowLayout design = win32::LayOutMainWindow(settings, 96);
  EXPECT_EQ(design.client.width, 210);
  EXPECT_EQ(design.client.height, 55);
  EXPECT_EQ(design.label.left, 8);
  EXPECT_EQ(design.label.width, 146);
  EXPECT_EQ(design.fontHeight, -12);

  const win32::MainWindowLayout large = win32::LayOutMainWindow(settings, 144);
  EXPECT_EQ(large.client.width, 315);
  EXPECT_EQ(large.client.height, 83);  // 82.5 rounds up
  EXPECT_EQ(large.label.top, 12);
  EXPECT_EQ(large.label.width, 219);
  EXPECT_EQ(large.label.height, 18);
  EXPECT_EQ(large.fontHeight, -18);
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
