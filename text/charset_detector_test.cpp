#include "text/charset_detector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;
using testing::Escaped;

CharsetDetector::Result Detect(const Text& bytes, bool vcard, bool byteByByte) {
  CharsetDetector detector(vcard);
  if (byteByByte) {
    for (const char c : bytes)
      detector.Feed(std::string_view(&c, 1));
  } else {
    detector.Feed(bytes);
  }
  return detector.Finish();
}

TEST(CharsetDetectorTest, MarksAndUtf8) {
  struct Case {
    const char* what;
    Text bytes;
    bool vcard;
    SourceCharset marked;
    bool looksUtf8;
  } const cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBFName,a@x\r\n", false, SourceCharset::kUtf8, false},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", false, SourceCharset::kUtf8, false},
      {"UTF-16 LE mark", "\xFF\xFEN\0a\0"s, false, SourceCharset::kUtf16Le, false},
      {"UTF-16 BE mark", "\xFE\xFF\0N\0a"s, false, SourceCharset::kUtf16Be, false},
      {"half a UTF-8 mark", "\xEF\xBB", false, SourceCharset::kAnsi, false},
      {"kana in UTF-8", "\xE5\xB1\xB1\xE7\x94\xB0,a@x\r\n", false, SourceCharset::kAnsi, true},
      {"two-byte and four-byte UTF-8", "\xC3\xA9 \xF0\x9F\x98\x80", false, SourceCharset::kAnsi,
       true},
      // Code page 932 text: 山田 is 8E 52 93 63, which is no UTF-8.
      {"code page 932", "\x8E\x52\x93\x63,a@x\r\n", false, SourceCharset::kAnsi, false},
      {"ASCII only", "Name,a@x\r\n", false, SourceCharset::kAnsi, false},
      {"empty", "", false, SourceCharset::kAnsi, false},
      {"overlong slash", "a\xC0\xAF", false, SourceCharset::kAnsi, false},
      {"overlong three bytes", "\xE0\x80\xAF", false, SourceCharset::kAnsi, false},
      {"a surrogate", "\xED\xA0\x80", false, SourceCharset::kAnsi, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, SourceCharset::kAnsi, false},
      {"cut short at the end", "\xE5\xB1\xB1\xE7\x94", false, SourceCharset::kAnsi, false},
      {"a lone continuation byte", "abc\x80", false, SourceCharset::kAnsi, false},
      // A vCard file that declares UTF-8 looks like UTF-8 even in ASCII (quoted-printable)
      // or in bytes that are no UTF-8.
      {"vCard declaring UTF-8",
       "BEGIN:VCARD\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1\r\n", true,
       SourceCharset::kAnsi, true},
      {"vCard declaring utf-8 last", "BEGIN:VCARD\nN;charset=utf-8:x\n", true, SourceCharset::kAnsi,
       true},
      {"vCard declaring UTF-8 in code page 932", "FN;CHARSET=UTF-8:\x8E\x52\r\n", true,
       SourceCharset::kAnsi, true},
      {"the same in a CSV file", "FN;CHARSET=UTF-8:\x8E\x52\r\n", false, SourceCharset::kAnsi,
       false},
      {"CHARSET=UTF-8 in a value", "NOTE:CHARSET=UTF-8\r\n", true, SourceCharset::kAnsi, false},
      {"another character set", "FN;CHARSET=SHIFT_JIS:\x8E\x52\r\n", true, SourceCharset::kAnsi,
       false},
      {"a longer name", "FN;CHARSET=UTF-8X:a\r\n", true, SourceCharset::kAnsi, false},
      {"no colon after it", "FN;CHARSET=UTF-8\r\n:x\r\n", true, SourceCharset::kAnsi, false},
      // Only the first 1024 bytes of a line's head are looked at.
      {"within a long head", "X" + Text(1009, 'x') + ";CHARSET=UTF-8:a\r\n", true,
       SourceCharset::kAnsi, true},
      {"past a long head", "X" + Text(1010, 'x') + ";CHARSET=UTF-8:a\r\n", true,
       SourceCharset::kAnsi, false},
  };
  for (const Case& c : cases) {
    for (const bool byteByByte : {false, true}) {
      const CharsetDetector::Result result = Detect(c.bytes, c.vcard, byteByByte);
      EXPECT_EQ(result.marked, c.marked) << c.what;
      EXPECT_EQ(result.looksUtf8, c.looksUtf8) << c.what << (byteByByte ? ", byte by byte" : "");
    }
  }
}

// A code page 932 vCard of many cards, with a hyphen and an 8 in many places that declare
// nothing, and `declaring` as the line after `declaringCard` cards (none when it is empty).
Text LongVCard(std::size_t declaringCard, const Text& declaring) {
  Text text;
  for (std::size_t card = 0; card < 400; ++card) {
    if (card == declaringCard)
      text += declaring;
    text +=
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=SHIFT_JIS:\x8E\x52\x93\x63;\x91\xBE\x98\x59;;;\r\n"
        "FN:\x8E\x52\x93\x63 \x91\xBE\x98\x59\r\n"
        "NOTE;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=8E=52=0D=0A=98=59-8\r\n"
        "NOTE:x;CHARSET=UTF-8\r\n"
        "X-NOTE;CHARSET=UTF-8\nTEL;HOME;VOICE:03-8" +
        std::to_string(card) +
        "\r\n"
        "EMAIL;PREF;INTERNET:taro-8@example.jp\r\nEND:VCARD\r\n";
  }
  if (declaringCard == 400)
    text += declaring;
  return text;
}

TEST(CharsetDetectorTest, PiecesOfAnySizeGiveTheSameAnswer) {
  const Text line = "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1\r\n";
  struct Case {
    const char* what;
    Text bytes;
    bool looksUtf8;
  } const cases[] = {
      {"no declaration", LongVCard(0, ""), false},
      {"declared first", LongVCard(0, line), true},
      {"declared in the middle", LongVCard(200, line), true},
      {"declared last, without a line end", LongVCard(400, "fn;charset=utf-8:x"), true},
      {"after a lone LF", LongVCard(200, "\nNOTE;CHARSET=UTF-8:x"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detect(c.bytes, true, false).looksUtf8, c.looksUtf8) << c.what;
    for (const std::size_t size : {1, 2, 13, 100, 4095}) {
      CharsetDetector detector(true);
      // Pieces of three sizes in turn, so that their ends fall on every byte of a line.
      for (std::size_t at = 0, piece = 0; at < c.bytes.size(); ++piece) {
        const std::size_t take = size + piece % 3;
        detector.Feed(std::string_view(c.bytes).substr(at, take));
        at += take;
      }
      EXPECT_EQ(detector.Finish().looksUtf8, c.looksUtf8) << c.what << ", pieces of " << size;
    }
  }
}

// A single value, as an LDIF base64 value is: a byte-order mark is a character like any other.
TEST(IsUtf8BeyondAsciiTest, ValidUtf8WithAHighByte) {
  struct Case {
    Text bytes;
    bool expected;
  } const cases[] = {
      {"\xE5\xB1\xB1\xE7\x94\xB0", true},  // 山田
      {"Taro \xC3\xA9", true},
      {"\xEF\xBB\xBFTaro", true},
      {"Taro", false},
      {"", false},
      {"\x8E\x52\x93\x63", false},  // 山田 in code page 932
      {"\xE5\xB1", false},          // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUtf8BeyondAscii(c.bytes), c.expected) << Escaped(c.bytes);
  }
}

TEST(CharsetDetectorTest, SettledOnceNothingCanChangeTheAnswer) {
  CharsetDetector csv(false);
  csv.Feed("Name,a@x\r\n\xE5\xB1\xB1");
  EXPECT_FALSE(csv.Settled());  // valid UTF-8 so far
  csv.Feed("\x8E\x52");
  EXPECT_TRUE(csv.Settled());

  CharsetDetector vcard(true);
  vcard.Feed("FN:\x8E\x52\r\n");
  EXPECT_FALSE(vcard.Settled());  // a later line may still declare UTF-8
  vcard.Feed("NOTE;CHARSET=UTF-8:x\r\n");
  EXPECT_TRUE(vcard.Settled());

  CharsetDetector marked(false);
  marked.Feed("\xFF");
  EXPECT_FALSE(marked.Settled());
  marked.Feed("\xFE");
  EXPECT_TRUE(marked.Settled());
}

TEST(DeclaresUtf8Test, OnlyAParameterOfTheLine) {
  EXPECT_TRUE(DeclaresUtf8("FN;CHARSET=UTF-8:x"));
  EXPECT_TRUE(DeclaresUtf8("FN;ENCODING=QUOTED-PRINTABLE;Charset=Utf-8:x"));
  EXPECT_FALSE(DeclaresUtf8("FN:CHARSET=UTF-8"));
  EXPECT_FALSE(DeclaresUtf8("FN;CHARSET=UTF-8X:x"));
  EXPECT_FALSE(DeclaresUtf8("CHARSET=UTF-8:x"));  // the property name, not a parameter
  EXPECT_FALSE(DeclaresUtf8(""));
}

}  // namespace
}  // namespace selvane
