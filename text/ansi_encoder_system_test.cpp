// The system's code page 932, as this build's platform gives it: the same bytes on every build.
#include <gtest/gtest.h>

#include "text/ansi_encoder.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using testing::Escaped;

// Encodes each case with the system's own table, not the small one of the unit tests, and compares
// both the bytes and the count of lost characters.
TEST(SystemCodePage932Test, EveryBuildGivesTheSameBytes) {
  std::vector<std::uint16_t> forms = platform::SystemCharacterSets().AnsiFormsOfUnicode(0, 0x10000);
  // The size is tested first, so that the index is within the table. A form holds the lead byte
  // above the second one: 82A0 is the bytes 82 A0.
  if (forms.size() != 0x10000 || forms[0x3042] != 0x82A0)  // あ
    GTEST_SKIP() << "the system's ANSI code page is not 932 here";
  struct Case {
    const char* what;
    Text utf8;
    Text cp932;
    // Counts characters, not bytes or UTF-16 units: in the last case U+00A5, U+00E9 and U+1F600
    // give one "?" each, so 3, though the last takes four bytes in UTF-8.
    std::size_t lost;
  } const cases[] = {
      {"kanji", "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",
       "\x8E\x52\x93\x63\x91\xBE\x98\x59", 0},
      {"second bytes 5C and 40", "\xE8\xA1\xA8\xE9\x99\xA2", "\x95\x5C\x89\x40", 0},
      {"half-width kana", "\xEF\xBD\xB1\xEF\xBE\x9D", "\xB1\xDD", 0},
      {"NEC special characters", "\xE2\x91\xA0\xE2\x88\x91", "\x87\x40\x87\x94", 0},
      {"IBM extensions", "\xE2\x85\xB0\xE9\xAB\x99", "\xFA\x40\xFB\xFC", 0},
      {"math symbols", "\xE2\x88\xB5\xE2\x89\x92", "\x81\xE6\x81\xE0", 0},
      {"backslashes", "\\\xEF\xBC\xBC", "\\\x81\x5F", 0},
      {"FULLWIDTH TILDE and WAVE DASH", "\xEF\xBD\x9E\xE3\x80\x9C", "\x81\x60\x81\x60", 0},
      {"DOUBLE VERTICAL LINE", "\xE2\x80\x96", "\x81\x61", 0},
      {"MINUS SIGN", "\xE2\x88\x92", "\x81\x7C", 0},
      {"CENT, POUND and NOT SIGN", "\xC2\xA2\xC2\xA3\xC2\xAC", "\x81\x91\x81\x92\x81\xCA", 0},
      {"EM DASH and HORIZONTAL BAR", "\xE2\x80\x94\xE2\x80\x95", "\x81\x5C\x81\x5C", 0},
      {"BROKEN BAR", "\xC2\xA6", "\xFA\x55", 0},
      {"no such character", "\xC2\xA5\xC3\xA9\xF0\x9F\x98\x80", "???", 3},
  };
  for (const Case& c : cases) {
    // A new encoder for each case, since lost() adds up over the texts that one encoder converts.
    AnsiEncoder encoder(forms);
    EXPECT_EQ(Escaped(encoder.FromUtf8(c.utf8)), Escaped(c.cp932)) << c.what;
    EXPECT_EQ(encoder.lost(), c.lost) << c.what;
  }
}

}  // namespace
}  // namespace selvane
