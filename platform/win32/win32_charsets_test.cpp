// The character sets of Windows beside the tool's own reading of them.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/test_support.h"

namespace selvane::platform {
namespace {

// The bytes in that code page as UTF-16 LE bytes, where every byte is valid in it.
std::optional<std::string> FromCodePage(UINT codePage, std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0)
    return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
  std::string utf16;
  for (const wchar_t unit : wide) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  return utf16;
}

// The tool reads EUC-JP as Windows does, on every character that both read: Windows' EUC-JP
// (code page 51932; where MultiByteToWideChar has it not, as neither Windows nor Wine has, its
// 20932), all of whose characters of JIS X 0208 and half-width katakana the tool reads alike.
TEST(Win32EucJpTest, TheToolReadsEucJpAsWindowsDoes) {
  if (GetACP() != 932)
    GTEST_SKIP() << "needs code page 932";
  const UINT eucJp = FromCodePage(51932, "\xA1\xA1") ? 51932 : 20932;
  ASSERT_TRUE(FromCodePage(eucJp, "\xA1\xA1")) << "no EUC-JP here";
  const testing::EucJpComparison comparison = testing::CompareEucJpDecoder(
      [eucJp](std::string_view bytes) { return FromCodePage(eucJp, bytes); },
      [](std::string_view bytes) { return FromCodePage(932, bytes); },
      SystemCharacterSets().AnsiFormsOfUnicode(0, 0x10000));
  EXPECT_EQ(comparison.differences, std::vector<std::string>{});
  EXPECT_GE(comparison.compared, 6879u + 63u) << eucJp;  // JIS X 0208 and the kana
}

}  // namespace
}  // namespace selvane::platform
