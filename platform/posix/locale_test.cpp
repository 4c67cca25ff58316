#include "platform/posix/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/scoped_locale.h"
#include "text/test_support.h"

namespace selvane::platform {
namespace {

// The gap between the ranges holds 0xA1 to 0xDF, which are single-byte half-width katakana in
// Shift_JIS.
const std::vector<ByteRange> kCp932 = {{0x81, 0x9F}, {0xE0, 0xFC}};
const std::vector<ByteRange> kWholeRange = {{0x81, 0xFE}};

void ExpectRanges(const std::vector<ByteRange>& ranges, const std::vector<ByteRange>& expected,
                  const char* what) {
  // A fatal check, so that the loop cannot index past the end of expected. It leaves only this
  // helper, and the caller goes on with its next row.
  ASSERT_EQ(ranges.size(), expected.size()) << what;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(ranges[i].first, expected[i].first) << what;
    EXPECT_EQ(ranges[i].last, expected[i].last) << what;
  }
}

// "zh" has no ranges because it lacks a territory, and "jam_JM" shows that the language is
// compared whole, not by its first two letters.
TEST(LocaleTest, LeadBytesFollowTheLanguage) {
  struct Case {
    const char* locale;
    std::vector<ByteRange> ranges;
  } const cases[] = {
      {"ja_JP.UTF-8", kCp932},
      {"ja", kCp932},
      {"ja_JP.SJIS@euro", kCp932},
      {"zh_CN.GBK", kWholeRange},
      {"zh_SG", kWholeRange},
      {"ko_KR.UTF-8", kWholeRange},
      {"zh_TW.Big5", kWholeRange},
      {"zh_HK.UTF-8", kWholeRange},
      {"zh", {}},
      {"C", {}},
      {"POSIX", {}},
      {"en_US.UTF-8", {}},
      {"", {}},
      {"jam_JM", {}},
  };
  for (const Case& c : cases)
    ExpectRanges(LeadByteRangesOfLocale(c.locale), c.ranges, c.locale);
}

// --help speaks Japanese for every Japanese locale, and only for those.
TEST(LocaleTest, JapaneseLanguage) {
  for (const char* locale : {"ja_JP.UTF-8", "ja", "ja_JP.SJIS", "ja_JP@cjknarrow"})
    EXPECT_TRUE(IsJapaneseLocale(locale)) << locale;
  for (const char* locale : {"", "C", "C.UTF-8", "POSIX", "en_US.UTF-8", "jam_JM", "zh_CN.GBK"})
    EXPECT_FALSE(IsJapaneseLocale(locale)) << locale;
}

// File names are scanned with the lead bytes of their own character set, which in UTF-8 and EUC
// are none: no byte of a character there can be taken for "/" or ".".
TEST(LocaleTest, LeadBytesOfTheFileNamesCharacterSet) {
  struct Case {
    const char* codeset;
    std::vector<ByteRange> ranges;
    // Kept apart from the ranges, since GBK and others have lead bytes without being Shift-JIS.
    bool shiftJis;
  } const cases[] = {
      {"SJIS", kCp932, true},
      {"Shift_JIS", kCp932, true},
      {"shift-jis", kCp932, true},
      {"CP932", kCp932, true},
      {"WINDOWS-31J", kCp932, true},
      {"PCK", kCp932, true},
      {"GBK", kWholeRange, false},
      {"GB18030", kWholeRange, false},
      {"BIG5", kWholeRange, false},
      {"BIG5-HKSCS", kWholeRange, false},
      {"UHC", kWholeRange, false},
      {"CP949", kWholeRange, false},
      {"UTF-8", {}, false},
      {"utf8", {}, false},
      {"EUC-JP", {}, false},
      {"EUC-KR", {}, false},
      {"ANSI_X3.4-1968", {}, false},
      {"ISO-8859-1", {}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    ExpectRanges(LeadByteRangesOfCodeset(c.codeset), c.ranges, c.codeset);
    EXPECT_EQ(IsShiftJisCodeset(c.codeset), c.shiftJis) << c.codeset;
  }
}

TEST(LocaleTest, TheCodesetOfALocaleThatIsNotInstalledComesFromItsName) {
  {
    // No such locale is expected to be installed, so setlocale fails and the codeset is cut from
    // the name. The braces end each ScopedLocale before the next begins, so each one saves the
    // original environment.
    ScopedLocale locale("xx_YY.SJIS");
    EXPECT_EQ(LocaleCodeset(), "SJIS");
  }
  {
    ScopedLocale locale("xx_YY.UTF-8@variant");
    EXPECT_EQ(LocaleCodeset(), "UTF-8");
  }
  {
    ScopedLocale locale("C.UTF-8");  // always there
    // Holds by either path: the C library reports UTF-8 for this locale, and its name says the
    // same.
    EXPECT_EQ(LocaleCodeset(), "UTF-8");
  }
}

TEST(LocaleTest, ConvertsBetweenCharacterSets) {
  struct Case {
    // Passed on as a zero-terminated string, so a row cannot contain text with a zero byte, such
    // as most UTF-16.
    const char* bytes;
    const char* from;
    const char* to;
    // Optional, so that the empty text, which converts to "", differs from a failure. The unknown
    // set already fails when the converter is opened, the text cut short only during conversion.
    std::optional<std::string> result;
  } const cases[] = {
      {"\x98\x41\x97\x8D\x90\xE6", "CP932", "UTF-8", "\xE9\x80\xA3\xE7\xB5\xA1\xE5\x85\x88"},
      {"\xE9\x80\xA3\xE7\xB5\xA1\xE5\x85\x88", "UTF-8", "CP932", "\x98\x41\x97\x8D\x90\xE6"},
      {"plain", "UTF-8", "CP932", "plain"},
      {"", "UTF-8", "CP932", ""},
      {"\xE9\x80", "UTF-8", "CP932", std::nullopt},  // cut short
      {"\xC3\xA9", "UTF-8", "CP932", std::nullopt},  // é has no code page 932 form
      {"x", "UTF-8", "NO-SUCH-SET", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertCharset(c.bytes, c.from, c.to), c.result) << c.bytes << " " << c.to;
}

// The system's code page 932, as iconv gives it: code units to bytes, and bytes to code units.
std::vector<std::uint16_t> Cp932Forms() {
  return AnsiFormsOfUnicodeIn("CP932", 0, 0x10000);
}

testing::ToUtf16 FromCharset(const char* charset) {
  return [charset](std::string_view bytes) { return ConvertCharset(bytes, charset, "UTF-16LE"); };
}

// The tool reads EUC-JP as iconv does, on every character that both read: iconv's EUC-JP (JIS X
// 0208 and half-width katakana), all of whose characters the tool reads, and eucJP-ms, which has
// NEC's row 13 too. (Beyond these, iconv reads the rows that JIS leaves to their users.)
TEST(IconvEucJpTest, TheToolReadsEucJpAsIconvDoes) {
  struct Case {
    const char* charset;
    std::size_t compared;
    std::size_t onlyTheTool;
  } const cases[] = {
      {"EUC-JP", 6879 + 63, 83},  // JIS X 0208 and the kana; NEC's row 13
      {"EUC-JP-MS", 6879 + 83 + 63, 0},
  };
  if (!ConvertCharset("\xA1\xA1", "EUC-JP-MS", "UTF-8")) {
    GTEST_SKIP() << "iconv has no eucJP-ms here";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    const testing::EucJpComparison comparison =
        testing::CompareEucJpDecoder(FromCharset(c.charset), FromCharset("CP932"), Cp932Forms());
    EXPECT_EQ(comparison.differences, std::vector<std::string>{});
    EXPECT_EQ(comparison.compared, c.compared);
    EXPECT_EQ(comparison.onlyTheTool, c.onlyTheTool);
    if (std::string_view(c.charset) == "EUC-JP") {
      EXPECT_EQ(comparison.onlyTheSystem, 0u);
    }
  }
}

}  // namespace
}  // namespace selvane::platform
