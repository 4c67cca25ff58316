#include "text/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/scripted/scripted_platform.h"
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

// A small code page for the encoder's own rules: ASCII, code page 932's FULLWIDTH TILDE (81 60)
// and 山 (8E 52), and the best fit's other targets.
std::vector<std::uint16_t> SmallCodePage() {
  std::vector<std::uint16_t> forms(0x10000, platform::kNoAnsiForm);
  for (std::uint16_t c = 0; c < 0x80; ++c)
    forms[c] = c;
  forms[0xFF5E] = 0x8160;
  forms[0x5C71] = 0x8E52;
  forms[0x2225] = 0x8161;
  forms[0xFF0D] = 0x817C;
  forms[0xFFE0] = 0x8191;
  forms[0xFFE1] = 0x8192;
  forms[0xFFE2] = 0x81CA;
  forms[0x2015] = 0x815C;
  forms[0xFFE4] = 0xFA55;
  forms[0x00A3] = 0xA3;  // a code page that has POUND SIGN keeps it
  forms[0xFF71] = 0xB1;  // HALFWIDTH KATAKANA LETTER A: one byte
  return forms;
}

struct ConversionCase {
  const char* what;
  Text source;
  Text ansi;
  std::size_t lost;
};

const ConversionCase kUtf8Cases[] = {
    {"ASCII, NUL and Ctrl-Z", "a\0b\x1A\r\n"s, "a\0b\x1A\r\n"s, 0},
    {"a kanji", "\xE5\xB1\xB1", "\x8E\x52", 0},
    {"WAVE DASH", "\xE3\x80\x9C", "\x81\x60", 0},
    {"DOUBLE VERTICAL LINE", "\xE2\x80\x96", "\x81\x61", 0},
    {"MINUS SIGN", "\xE2\x88\x92", "\x81\x7C", 0},
    {"CENT SIGN", "\xC2\xA2", "\x81\x91", 0},
    {"POUND SIGN, which the code page has", "\xC2\xA3", "\xA3", 0},
    {"NOT SIGN", "\xC2\xAC", "\x81\xCA", 0},
    {"EM DASH", "\xE2\x80\x94", "\x81\x5C", 0},
    {"BROKEN BAR", "\xC2\xA6", "\xFA\x55", 0},
    {"no such character", "a\xC3\xA9z", "a?z", 1},
    {"beyond the BMP", "\xF0\x9F\x98\x80!", "?!", 1},
    {"invalid bytes, one each", "\xE5\xB1x\xFF", "??x?", 3},
    {"an overlong form", "\xC0\xAF", "??", 2},
    {"a surrogate", "\xED\xA0\x80", "???", 3},
    {"an overlong three-byte form", "\xE0\x80\xAF", "???", 3},
    {"the first three-byte character", "\xE0\xA0\x80", "?", 1},
    {"the last character before the surrogates", "\xED\x9F\xBF", "?", 1},
    {"a half-width katakana, one byte in the code page", "a\xEF\xBD\xB1", "a\xB1", 0},
    {"a character cut short by the end", "a\xE5\xB1", "a??", 2},
};

// Little-endian; the same holds for big-endian with each pair of bytes swapped.
const ConversionCase kUtf16Cases[] = {
    {"ASCII with NUL", "A\0\0\0\r\0\n\0"s, "A\0\r\n"s, 0},
    {"a kanji and WAVE DASH", "\x71\x5C\x1C\x30", "\x8E\x52\x81\x60", 0},
    {"runs of ASCII shorter and longer than four units between kanji",
     "a\0b\0\x71\x5C"
     "c\0d\0e\0f\0g\0\x71\x5C"
     "h\0"s,
     "ab\x8E\x52"
     "cdefg\x8E\x52h",
     0},
    {"a surrogate pair",
     "\x3D\xD8\x00\xDE"
     "a\0"s,
     "?a", 1},
    {"a lone surrogate",
     "\x3D\xD8"
     "a\0"s,
     "?a", 1},
    {"a lone surrogate at the end", "a\0\x3D\xD8"s, "a?", 1},
    {"half a code unit", "a\0b"s, "a?", 1},
};

Text Swapped(Text bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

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

// EUC-JP as Windows writes it and the tool reads it, each case whole: JIS X 0208 and NEC's row 13
// take their code page 932 forms, half-width katakana their one byte; a character of JIS X
// 0212, a row and cell that hold none, and a byte that opens none are each one "?", counted.
const ConversionCase kEucJpCases[] = {
    {"kanji, second bytes 5C and 40", "\xBB\xB3\xC5\xC4 \xC9\xBD\xB1\xA1\xC7\xBD",
     "\x8E\x52\x93\x63 \x95\x5C\x89\x40\x94\x5C", 0},  // 山田 表院能
    {"the first and last kanji of each level", "\xB0\xA1\xCF\xD3\xD0\xA1\xDF\xA1\xF4\xA6",
     "\x88\x9F\x98\x72\x98\x9F\xE0\x40\xEA\xA4", 0},  // 亜腕弌漾熙
    {"the ends of the second bytes", "\xA1\xA1\xA1\xDF\xA1\xE0\xA1\xFE\xA2\xA1\xA2\xFE",
     "\x81\x40\x81\x7E\x81\x80\x81\x9E\x81\x9F\x81\xFC", 0},  // 　×÷◇◆◯
    {"the last of each row of other characters", "\xA3\xFA\xA4\xF3\xA5\xF6\xA6\xD8\xA7\xF1\xA8\xC0",
     "\x82\x9A\x82\xF1\x83\x96\x83\xD6\x84\x91\x84\xBE", 0},  // ｚんヶωя╂
    {"what other systems map elsewhere", "\xA1\xC1\xA1\xC2\xA1\xDD\xA1\xF1\xA1\xF2\xA2\xCC\xA1\xBD",
     "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C", 0},  // 〜‖−¢£¬―
    {"NEC's row 13", "\xAD\xA1\xAD\xBE\xAD\xC0\xAD\xDF\xAD\xE0\xAD\xFC",
     "\x87\x40\x87\x5D\x87\x5F\x87\x7E\x87\x80\x87\x9C", 0},                 // ①Ⅹ㍉㍻〝⊿
    {"half-width katakana", "\x8E\xA1\x8E\xB1\x8E\xDF", "\xA1\xB1\xDF", 0},  // ｡ｱﾟ
    {"JIS X 0212",
     "a\x8F\xB0\xA1"
     "b\x8F\xA2\xC3",
     "a?b?", 2},
    {"rows and cells that hold no character",
     "\xA2\xAF\xA3\xA1\xA4\xF4\xA9\xA1\xAC\xFE\xAD\xBF\xAD\xFE\xAE\xA1\xAF\xFE\xCF\xD4\xF4\xA7"
     "\xF5\xA1\xF9\xA1\xFE\xFE",
     "??????????????", 14},
    {"bytes that open no character", "\x80\xA0\xFF\x8D\x90", "?????", 5},
    {"a first byte without its second",
     "\xBB"
     "A\x8E\xE0\x8E"
     "a\x8F\xB0"
     "a\x8F"
     "a",
     "?A???a??a?a", 7},
    {"cut short by the end: a kanji", "\xBB\xB3\xC5", "\x8E\x52?", 1},
    {"cut short by the end: JIS X 0212", "\x8F\xB0", "??", 2},
    {"cut short by the end: half-width", "a\x8E", "a?", 1},
    {"ASCII, NUL and Ctrl-Z", "a\0b\x1A\\~\r\n"s, "a\0b\x1A\\~\r\n"s, 0},
};

// EUC-JP decoded whole, as SourceDecoder decodes it; `*lost` counts the "?".
Text FromEucJp(std::string_view bytes, std::size_t* lost) {
  AnsiEncoder encoder(SmallCodePage());  // EUC-JP asks it for no form
  SourceDecoder decoder(SourceCharset::kEucJp, encoder);
  Text converted;
  decoder.Feed(bytes, converted);
  decoder.Finish(converted);
  *lost = encoder.lost();
  return converted;
}

TEST(EucJpTest, CharactersTakeTheirCodePage932Forms) {
  for (const ConversionCase& c : kEucJpCases) {
    std::size_t lost = 0;
    EXPECT_EQ(Escaped(FromEucJp(c.source, &lost)), Escaped(c.ansi)) << c.what;
    EXPECT_EQ(lost, c.lost) << c.what;
  }
}

// Every cell of row 13 (AD A1 to AD FE), in order: NEC's characters where code page 932 has them,
// 87 40-5D (① to Ⅹ), 87 5F-75 (㍉ to ㎡), 87 7E (㍻) and 87 80-9C (〝 to ⊿); "?" for the others.
// Every half-width katakana (8E A1 to 8E DF) is its byte.
TEST(EucJpTest, EveryCharacterOfRow13AndEveryHalfWidthKatakana) {
  Text row13;
  Text expected;
  std::size_t empty = 0;
  for (unsigned second = 0x40; second <= 0x9E; ++second) {
    if (second == 0x7F)
      continue;  // no second byte
    row13 += {'\xAD', static_cast<char>(0xA1 + row13.size() / 2)};
    const bool filled = second <= 0x5D || (second >= 0x5F && second <= 0x75) || second == 0x7E ||
                        (second >= 0x80 && second <= 0x9C);
    expected += filled ? Text{'\x87', static_cast<char>(second)} : "?";
    empty += filled ? 0 : 1;
  }
  ASSERT_EQ(row13.size(), 2u * 94);
  std::size_t lost = 0;
  EXPECT_EQ(Escaped(FromEucJp(row13, &lost)), Escaped(expected));
  EXPECT_EQ(lost, empty);
  EXPECT_EQ(empty, 11u);

  Text kana;
  Text single;
  for (unsigned byte = 0xA1; byte <= 0xDF; ++byte) {
    kana += {'\x8E', static_cast<char>(byte)};
    single += static_cast<char>(byte);
  }
  EXPECT_EQ(Escaped(FromEucJp(kana, &lost)), Escaped(single));
  EXPECT_EQ(lost, 0u);
}

// A source converted as it is read gives, whatever the pieces it comes in, what the whole text
// gives: every converted input of these tests, alone and all together, in pieces of 1 to 7 bytes
// (which cut every character of EUC-JP, of two bytes and of three, at every place).
TEST(SourceDecoderTest, PiecesOfEverySizeGiveTheWholeText) {
  struct Input {
    SourceCharset from;
    Text bytes;
  };
  std::vector<Input> inputs;
  Text allUtf8;
  Text allUtf16;
  Text allEucJp;
  for (const ConversionCase& c : kUtf8Cases) {
    inputs.push_back({SourceCharset::kUtf8, c.source});
    allUtf8 += c.source;
  }
  for (const ConversionCase& c : kUtf16Cases) {
    inputs.push_back({SourceCharset::kUtf16Le, c.source});
    inputs.push_back({SourceCharset::kUtf16Be, Swapped(c.source)});
    allUtf16 += c.source.size() % 2 == 0 ? c.source : "";
  }
  for (const ConversionCase& c : kEucJpCases) {
    inputs.push_back({SourceCharset::kEucJp, c.source});
    allEucJp += c.source;
  }
  inputs.push_back({SourceCharset::kUtf8, allUtf8});
  inputs.push_back({SourceCharset::kUtf16Le, allUtf16});
  inputs.push_back({SourceCharset::kUtf16Be, Swapped(allUtf16)});
  inputs.push_back({SourceCharset::kEucJp, allEucJp});
  for (const Input& input : inputs) {
    // The whole text as the encoder converts it; EUC-JP fed whole.
    AnsiEncoder wholeEncoder(SmallCodePage());
    Text expected;
    if (input.from == SourceCharset::kUtf8) {
      expected = wholeEncoder.FromUtf8(input.bytes);
    } else if (input.from != SourceCharset::kEucJp) {
      expected = wholeEncoder.FromUtf16(input.bytes, input.from == SourceCharset::kUtf16Be);
    } else {
      SourceDecoder whole(input.from, wholeEncoder);
      whole.Feed(input.bytes, expected);
      whole.Finish(expected);
    }
    for (std::size_t size = 1; size <= 7; ++size) {
      AnsiEncoder encoder(SmallCodePage());
      SourceDecoder decoder(input.from, encoder);
      Text converted;
      for (std::size_t at = 0; at < input.bytes.size(); at += size)
        decoder.Feed(std::string_view(input.bytes).substr(at, size), converted);
      decoder.Finish(converted);
      EXPECT_EQ(Escaped(converted), Escaped(expected))
          << CharsetName(input.from) << " " << Escaped(input.bytes) << " in pieces of " << size;
      EXPECT_EQ(encoder.lost(), wholeEncoder.lost()) << Escaped(input.bytes);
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
  encoder.FromUtf16(u"\u00E9\u00E9");
  EXPECT_EQ(encoder.lost(), 3u);
}

// Bytes in memory read as a file, in reads of at most `chunk` bytes; the read numbered
// `failingRead` (from 0) and every one after it fail.
class MemoryFile final : public platform::InputFile {
 public:
  MemoryFile(Text bytes, std::size_t chunk, std::size_t failingRead, bool& closed)
      : bytes_(std::move(bytes)), chunk_(chunk), failingRead_(failingRead), closed_(closed) {}
  platform::FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = 0;
    if (reads_++ >= failingRead_)
      return platform::FileStatus::Code(platform::errors::kAccessDenied);
    *count = std::min({capacity, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, *count);
    at_ += *count;
    return platform::FileStatus::Ok();
  }
  platform::FileStatus Close() override {
    closed_ = true;
    return platform::FileStatus::Ok();
  }

 private:
  Text bytes_;
  std::size_t chunk_;
  std::size_t failingRead_;
  bool& closed_;
  std::size_t at_ = 0;
  std::size_t reads_ = 0;
};

// A UTF-16 text of some hundred kilobytes: Japanese, ASCII, characters the code page lacks, and
// surrogate pairs, which the reads' edges cut.
Text LongUtf16Text() {
  Text text;
  for (int line = 0; line < 12000; ++line) {
    text += "\x71\x5C\x1C\x30"s + "T\0a\0r\0o\0,\0t\0@\0e\0x\0.\0j\0p\0"s;
    text += line % 7 == 0 ? "\x3D\xD8\x00\xDE"s : "\xE9\0"s;
    text += "\r\0\n\0"s;
  }
  return text;
}

Text ReadWhole(platform::InputFile& file, std::size_t capacity, platform::FileStatus* status) {
  Text text;
  std::vector<char> buffer(capacity);
  for (;;) {
    std::size_t count = 0;
    *status = file.Read(buffer.data(), buffer.size(), &count);
    if (!status->ok() || count == 0)
      return text;
    text.append(buffer.data(), count);
  }
}

// The file is read a piece ahead and converted on another thread; the reader gets what the whole
// text converted at once gives, whatever its reads, and the raw file is closed with it.
TEST(DecodedFileTest, GivesTheWholeTextInAnyReads) {
  const Text text = LongUtf16Text();
  AnsiEncoder wholeEncoder(SmallCodePage());
  const Text expected = wholeEncoder.FromUtf16(text, false);
  for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{4097}}) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
      if (capacity == 1 && chunk != 4097)
        continue;
      AnsiEncoder encoder(SmallCodePage());
      bool closed = false;
      const std::unique_ptr<platform::InputFile> file =
          DecodedFile(std::make_unique<MemoryFile>("\xFF\xFE" + text, chunk, SIZE_MAX, closed), 2,
                      SourceCharset::kUtf16Le, encoder);
      platform::FileStatus status = platform::FileStatus::Ok();
      const Text read = ReadWhole(*file, capacity, &status);
      EXPECT_TRUE(read == expected)
          << chunk << " " << capacity << ": " << read.size() << " bytes, not " << expected.size();
      EXPECT_TRUE(status.ok());
      EXPECT_EQ(encoder.lost(), wholeEncoder.lost());
      EXPECT_TRUE(file->Close().ok());
      EXPECT_TRUE(closed);
    }
  }
}

// A read of the raw file that fails is the reader's failure once the text read before it has
// been served: no more, no less; and so again at the next read. A reader that stops early closes
// the file while a piece is being converted.
TEST(DecodedFileTest, AFailedReadComesAfterTheTextBeforeIt) {
  const Text text = LongUtf16Text();
  constexpr std::size_t kChunk = 40001;  // odd: a unit is cut at each edge
  for (const std::size_t failingRead : {0, 1, 3}) {
    AnsiEncoder beforeEncoder(SmallCodePage());
    SourceDecoder before(SourceCharset::kUtf16Le, beforeEncoder);
    Text expected;
    before.Feed(std::string_view(text).substr(0, failingRead * kChunk), expected);

    AnsiEncoder encoder(SmallCodePage());
    bool closed = false;
    const std::unique_ptr<platform::InputFile> file =
        DecodedFile(std::make_unique<MemoryFile>(text, kChunk, failingRead, closed), 0,
                    SourceCharset::kUtf16Le, encoder);
    platform::FileStatus status = platform::FileStatus::Ok();
    const Text read = ReadWhole(*file, 4096, &status);
    EXPECT_TRUE(read == expected) << failingRead << ": " << read.size() << " bytes, not "
                                  << expected.size();
    EXPECT_EQ(status.code(), platform::errors::kAccessDenied) << failingRead;
    char byte = 0;
    std::size_t count = 1;
    EXPECT_EQ(file->Read(&byte, 1, &count).code(), platform::errors::kAccessDenied);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file->Close().ok());
    EXPECT_TRUE(closed);
  }
  AnsiEncoder encoder(SmallCodePage());
  bool closed = false;
  const std::unique_ptr<platform::InputFile> file =
      DecodedFile(std::make_unique<MemoryFile>(text, kChunk, SIZE_MAX, closed), 0,
                  SourceCharset::kUtf16Le, encoder);
  char byte = 0;
  std::size_t count = 0;
  EXPECT_TRUE(file->Read(&byte, 1, &count).ok());
  EXPECT_EQ(byte, '\x8E');
  EXPECT_TRUE(file->Close().ok());
  EXPECT_TRUE(closed);
}

// Forms the system cannot give: what the conversion raises on its thread is raised to the reader.
class FailingCharacterSets final : public platform::CharacterSets {
 public:
  std::vector<std::uint16_t> AnsiFormsOfUnicode(char16_t, std::size_t) override {
    throw std::runtime_error("no forms");
  }
};

TEST(DecodedFileTest, WhatTheConversionRaisesReachesTheReader) {
  FailingCharacterSets system;
  AnsiEncoder encoder(system);
  bool closed = false;
  const std::unique_ptr<platform::InputFile> file =
      DecodedFile(std::make_unique<MemoryFile>(LongUtf16Text(), 4096, SIZE_MAX, closed), 0,
                  SourceCharset::kUtf16Le, encoder);
  char buffer[16];
  std::size_t count = 0;
  EXPECT_THROW((void)file->Read(buffer, sizeof buffer, &count), std::runtime_error);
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
