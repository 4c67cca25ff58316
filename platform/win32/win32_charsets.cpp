// The character sets of Windows: the ANSI code page through WideCharToMultiByte.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace selvane::platform {
namespace {

class Win32CharacterSets final : public CharacterSets {
 public:
  std::vector<std::uint16_t> AnsiFormsOfUnicode(char16_t first, std::size_t count) override {
    std::vector<std::uint16_t> forms(count, kNoAnsiForm);
    for (std::uint32_t unit = first; unit < first + count && unit < 0x10000; ++unit) {
      if (unit >= 0xD800 && unit <= 0xDFFF)
        continue;
      const wchar_t character = static_cast<wchar_t>(unit);
      char bytes[4] = {};
      BOOL usedDefault = FALSE;
      // No best fit: only a character that converts back is the code page's own.
      const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &character, 1, bytes,
                                           sizeof bytes, nullptr, &usedDefault);
      if (size < 1 || size > 2 || usedDefault)
        continue;
      const auto lead = static_cast<unsigned char>(bytes[0]);
      forms[unit - first] =
          size == 1 ? lead
                    : static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(bytes[1]));
    }
    return forms;
  }
};

}  // namespace

CharacterSets& SystemCharacterSets() {
  static Win32CharacterSets charsets;
  return charsets;
}

}  // namespace selvane::platform
