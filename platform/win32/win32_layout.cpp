/*
 * Computes pixel rectangles from the contents outwards: scaled design lengths and measured texts
 * settle the client size, which then settles what is centred or stretched inside it. All scaling
 * goes through Scale, so both windows round alike. Nothing is kept between calls; each result
 * depends on the arguments alone.
 */
#include "platform/win32/win32_layout.h"

#include <algorithm>
#include <cstdint>

namespace selvane::platform::win32 {
namespace {

// Dialog units of the message box.
constexpr int kMargin = 8;
constexpr int kSpacing = 10;
constexpr int kButtonMinWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kButtonPadding = 8;  // around a label wider than the narrowest button

// value * numerator / denominator, rounded half away from zero.
int Scale(int value, int numerator, int denominator) {
  // Without a design resolution the value stays unscaled.
  if (denominator == 0)
    return value;
  // In 64 bits the product of two ints cannot overflow.
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  // Division truncates towards zero, so half is added with the product's sign: 5/2 gives 3 and
  // -5/2 gives -3.
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

// Four horizontal units make one base unit: 50 units at base 7 are 87.5, so 88 pixels.
int DialogUnitsX(int units, int baseUnitX) {
  return Scale(units, baseUnitX, 4);
}
int DialogUnitsY(int units, int baseUnitY) {
  return Scale(units, baseUnitY, 8);
}

BoxLayout LayOutBox(const BoxMetrics& metrics) {
  const int marginX = DialogUnitsX(kMargin, metrics.baseUnitX);
  const int marginY = DialogUnitsY(kMargin, metrics.baseUnitY);
  const int spacingX = DialogUnitsX(kSpacing, metrics.baseUnitX);
  const int spacingY = DialogUnitsY(kSpacing, metrics.baseUnitY);
  const int gap = DialogUnitsX(kButtonGap, metrics.baseUnitX);
  const int buttonHeight = DialogUnitsY(kButtonHeight, metrics.baseUnitY);

  int buttonWidth = DialogUnitsX(kButtonMinWidth, metrics.baseUnitX);
  // The widest label sets the width of every button. At base 8 the minimum is 100 and the padding
  // 16 a side, so a label of 90 gives 122.
  for (const Size& label : metrics.buttonTexts) {
    buttonWidth =
        std::max(buttonWidth, label.width + 2 * DialogUnitsX(kButtonPadding, metrics.baseUnitX));
  }
  const int count = static_cast<int>(metrics.buttonTexts.size());
  // Without buttons the formula would give a negative gap.
  const int rowWidth = count > 0 ? count * buttonWidth + (count - 1) * gap : 0;

  const int contentWidth = metrics.icon.width + spacingX + metrics.text.width;
  const int contentHeight = std::max(metrics.icon.height, metrics.text.height);

  BoxLayout layout;
  layout.client.width = std::max(contentWidth, rowWidth) + 2 * marginX;
  layout.client.height = marginY + contentHeight + spacingY + buttonHeight + marginY;
  layout.icon = {marginX, marginY, metrics.icon.width, metrics.icon.height};
  layout.text = {marginX + metrics.icon.width + spacingX, marginY, metrics.text.width,
                 metrics.text.height};
  // The client is at least as wide as the row and both margins, so this never falls inside the
  // margin.
  const int rowLeft = (layout.client.width - rowWidth) / 2;
  const int rowTop = marginY + contentHeight + spacingY;
  for (int i = 0; i < count; ++i) {
    layout.buttons.push_back(
        {rowLeft + i * (buttonWidth + gap), rowTop, buttonWidth, buttonHeight});
  }
  return layout;
}

int MainFontHeight(const MainWindowSettings& settings, int dpi) {
  // A design height of 16 at 96 dpi becomes -24 at 144.
  return -Scale(settings.font.height, dpi, settings.designDpi);
}

MainWindowLayout LayOutMainWindow(const MainWindowSettings& settings,
                                  const MainWindowMetrics& metrics) {
  const auto scaled = [&](int pixels) { return Scale(pixels, metrics.dpi, settings.designDpi); };
  const int border = scaled(settings.panelBorderWidth);
  MainWindowLayout layout;
  layout.label = {scaled(settings.labelLeft), scaled(settings.labelTop),
                  std::max(scaled(settings.labelWidth), metrics.label.width),
                  std::max(scaled(settings.labelHeight), metrics.label.height)};
  // captionRoom includes the frame, which lies outside the client area, so its width is taken off
  // again.
  layout.client.width =
      std::max({scaled(settings.clientWidth), layout.label.left + layout.label.width + border,
                metrics.caption.width + metrics.captionRoom - metrics.frameWidth});
  layout.progress.left = layout.label.left;
  layout.progress.top = layout.label.top + layout.label.height + border;
  // Needs the final client width; the bar is never narrower than the label.
  layout.progress.width = layout.client.width - layout.progress.left - border;
  layout.progress.height = scaled(settings.progressHeight);
  layout.client.height = std::max(scaled(settings.clientHeight),
                                  layout.progress.top + layout.progress.height + border);
  return layout;
}

}  // namespace selvane::platform::win32
