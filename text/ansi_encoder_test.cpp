#include "text/ansi_encoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/scripted/scripted_platform.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using testing::ConversionCase;
using testing::Escaped;
using testing::kUtf16Cases;
using testing::kUtf8Cases;
using testing::SmallCodePage;
using testing::Swapped;

TEST(AnsiEncoderTest, FromUtf8) {
  for (const ConversionCase& c : kUtf8Cases) {
    AnsiEncoder encoder(SmallCodePage());
    EXPECT_EQ(Escaped(encoder.FromUtf8(c.source)), Escaped(c.ansi)) << c.what;
    EXPECT_EQ(encoder.lost(), c.lost) << c.what;
  }
}

TEST(AnsiEncoderTest, FromUtf16) {
  for (const ConversionCase& c : kUtf16Cases) {
    AnsiEncoder little(SmallCodePage());
    EXPECT_EQ(Escaped(little.FromUtf16(c.source, false)), Escaped(c.ansi)) << c.what;
    EXPECT_EQ(little.lost(), c.lost) << c.what;
    AnsiEncoder big(SmallCodePage());
    EXPECT_EQ(Escaped(big.FromUtf16(Swapped(c.source), true)), Escaped(c.ansi)) << c.what;
  }
}

// ASCII is taken eight units at a time: a unit of any other kind at any place of such a group ends
// the run there, whichever of its bytes shows it (a high byte, or the top bit of the low one).
TEST(AnsiEncoderTest, Utf16AsciiRunsEndAtAnyOtherUnit) {
  struct Other {
    char16_t unit;
    Text ansi;
  };
  const Other others[] = {
      {u'\u5C71', "\x8E\x52"}, {u'\u0141', "?"}, {u'\u00E9', "?"}, {u'\u0080', "?"}};
  for (const Other& other : others) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::u16string units;
      Text expected;
      for (std::size_t i = 0; i < 20; ++i) {
        const char ascii = static_cast<char>('a' + i);
        units += i == at ? other.unit : static_cast<char16_t>(ascii);
        expected += i == at ? other.ansi : Text(1, ascii);
      }
      Text little;
      Text big;
      for (const char16_t unit : units) {
        little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
      }
      AnsiEncoder encoder(SmallCodePage());
      EXPECT_EQ(Escaped(encoder.FromUtf16(little, false)), Escaped(expected)) << at;
      EXPECT_EQ(Escaped(encoder.FromUtf16(big, true)), Escaped(expected)) << at;
    }
  }
}

// The forms are taken from the system for the blocks of code units that the text uses alone.
TEST(AnsiEncoderTest, TakesOnlyTheFormsItNeeds) {
  platform::ScriptedPlatform system;
  AnsiEncoder encoder(system);
  encoder.FromUtf8("plain ASCII, as an English export is\r\n");
  EXPECT_EQ(system.formsAsked, 0);
  EXPECT_EQ(encoder.FromUtf8("\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xB1\xB1"), "\x8E\x52\x93\x63 \x8E\x52");
  EXPECT_EQ(system.formsAsked, 2);  // 5C00-5CFF and 7500-75FF
}

TEST(AnsiEncoderTest, LostCharactersAddUpOverTexts) {
  AnsiEncoder encoder(SmallCodePage());
  encoder.FromUtf8("\xC3\xA9");
  encoder.FromUtf16(std::string_view("\xE9\0\xE9\0", 4), false);
  EXPECT_EQ(encoder.lost(), 3u);
}

}  // namespace
}  // namespace selvane
