#include "text/source_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/ansi_encoder.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;
using testing::ConversionCase;
using testing::Escaped;
using testing::kUtf16Cases;
using testing::kUtf8Cases;
using testing::SmallCodePage;
using testing::Swapped;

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

}  // namespace
}  // namespace selvane
