// The character sets of Windows: the ANSI code page through WideCharToMultiByte, other sets
// through MultiByteToWideChar.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace selvane::platform {
namespace {

// The Windows code page of a character set that a source may come in.
UINT CodePageOf(std::string_view charset) {
  if (charset == "EUC-JP")
    return 20932;
  if (charset == "UTF-8")
    return CP_UTF8;
  return 0;
}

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

  std::optional<std::u16string> ToUtf16(std::string_view bytes, std::string_view charset) override {
    const UINT codePage = CodePageOf(charset);
    if (codePage == 0)
      return std::nullopt;
    if (bytes.empty())
      return std::u16string();
    const int size = static_cast<int>(bytes.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
      return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return std::u16string(wide.begin(), wide.end());
  }
};

}  // namespace

CharacterSets& SystemCharacterSets() {
  static Win32CharacterSets charsets;
  return charsets;
}

}  // namespace selvane::platform
