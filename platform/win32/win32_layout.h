// Where the parts of the message box and of the main window go: plain arithmetic on sizes that
// the system measured, kept apart from the system calls so that it can be checked alone.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace selvane::platform::win32 {

struct Size {
  int width = 0;
  int height = 0;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// What the message box is laid out from, in pixels.
struct BoxMetrics {
  int baseUnitX = 0;  // the font's dialog base units
  int baseUnitY = 0;
  Size icon;
  Size text;                      // the message, wrapped
  std::vector<Size> buttonTexts;  // each button's label on one line
};

struct BoxLayout {
  Size client;
  Rect icon;
  Rect text;
  std::vector<Rect> buttons;
};

// The icon at the top left, the message to its right, below them a centred row of buttons of one
// width, at least 50 dialog units.
BoxLayout LayOutBox(const BoxMetrics& metrics);

// Horizontal and vertical dialog units in pixels, rounded as the system rounds them.
int DialogUnitsX(int units, int baseUnitX);
int DialogUnitsY(int units, int baseUnitY);

// The window's font at a resolution: negative, the character height, as a logical font takes it.
int MainFontHeight(const MainWindowSettings& settings, int dpi);

// What the main window is laid out from, in pixels at the window's resolution.
struct MainWindowMetrics {
  int dpi = 96;
  Size label;           // the label's text in the window's font
  Size caption;         // the title in the caption's font
  int captionRoom = 0;  // what the frame takes beside the title: borders, icon, close button
  int frameWidth = 0;   // the frame's width outside the client area, both sides together
};

struct MainWindowLayout {
  Size client;  // filled by the panel
  Rect label;   // on the panel
  Rect progress;
};

// The form's design scaled to the resolution, grown where the label's text or the whole title
// would not fit: the label at its place, the progress bar below it across the panel.
MainWindowLayout LayOutMainWindow(const MainWindowSettings& settings,
                                  const MainWindowMetrics& metrics);

}  // namespace selvane::platform::win32
