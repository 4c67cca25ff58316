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
  if (denominator == 0)
    return value;
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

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
  for (const Size& label : metrics.buttonTexts) {
    buttonWidth =
        std::max(buttonWidth, label.width + 2 * DialogUnitsX(kButtonPadding, metrics.baseUnitX));
  }
  const int count = static_cast<int>(metrics.buttonTexts.size());
  const int rowWidth = count > 0 ? count * buttonWidth + (count - 1) * gap : 0;

  const int contentWidth = metrics.icon.width + spacingX + metrics.text.width;
  const int contentHeight = std::max(metrics.icon.height, metrics.text.height);

  BoxLayout layout;
  layout.client.width = std::max(contentWidth, rowWidth) + 2 * marginX;
  layout.client.height = marginY + contentHeight + spacingY + buttonHeight + marginY;
  layout.icon = {marginX, marginY, metrics.icon.width, metrics.icon.height};
  layout.text = {marginX + metrics.icon.width + spacingX, marginY, metrics.text.width,
                 metrics.text.height};
  const int rowLeft = (layout.client.width - rowWidth) / 2;
  const int rowTop = marginY + contentHeight + spacingY;
  for (int i = 0; i < count; ++i) {
    layout.buttons.push_back(
        {rowLeft + i * (buttonWidth + gap), rowTop, buttonWidth, buttonHeight});
  }
  return layout;
}

MainWindowLayout LayOutMainWindow(const MainWindowSettings& settings, int screenDpi) {
  const auto scaled = [&](int pixels) { return Scale(pixels, screenDpi, settings.designDpi); };
  MainWindowLayout layout;
  layout.client = {scaled(settings.clientWidth), scaled(settings.clientHeight)};
  layout.label = {scaled(settings.labelLeft), scaled(settings.labelTop),
                  scaled(settings.labelWidth), scaled(settings.labelHeight)};
  layout.fontHeight = -scaled(settings.font.height);
  return layout;
}

}  // namespace selvane::platform::win32
