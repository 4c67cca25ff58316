// Sources in other character sets than the system's: how they are recognised, and how their text
// is made into the ANSI code page's, which the readers were made for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

enum class SourceCharset {
  kAnsi,  // the system's own: the bytes stand as they are
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kEucJp,
};

// The name the messages give the character set ("UTF-8").
const char* CharsetName(SourceCharset charset);

// Whether bytes fed piece by piece, in order, are UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no sequence cut short.
class Utf8Check {
 public:
  void Feed(std::string_view bytes);
  // False once a byte has shown that the bytes are no UTF-8.
  bool StillPossible() const { return valid_; }
  // Whether the bytes fed are UTF-8 when no more follow.
  bool Valid() const { return valid_ && continuationsDue_ == 0; }
  bool HighByteSeen() const { return highByteSeen_; }

 private:
  void TakeByte(unsigned char byte);

  bool valid_ = true;
  bool highByteSeen_ = false;
  // The continuation bytes still expected, and the range the next one must be in (narrower after
  // E0, ED, F0 and F4, which would give overlong forms or surrogates).
  int continuationsDue_ = 0;
  unsigned char nextLow_ = 0x80;
  unsigned char nextHigh_ = 0xBF;
};

// Whether the text is valid UTF-8 that holds a byte of 0x80 or more: text that is neither plain
// ASCII nor in the code page, as far as its bytes can tell.
bool IsUtf8BeyondAscii(std::string_view bytes);

// What the start and the contents of a source tell about its character set. Fed the source's
// bytes piece by piece, in order.
class CharsetDetector {
 public:
  // `vcard`: the source is a vCard file, whose lines may declare their character set.
  explicit CharsetDetector(bool vcard) : vcard_(vcard) {}

  void Feed(std::string_view bytes);
  // True when no byte still to come can change what Finish says.
  bool Settled() const;
  // The character set that a byte-order mark at the start gives, once known; kAnsi till then, and
  // without a mark.
  SourceCharset Marked() const { return result_.marked; }
  // Whether the bytes so far tell whether the source begins with a mark.
  bool MarkKnown() const { return markKnown_; }

  struct Result {
    SourceCharset marked = SourceCharset::kAnsi;  // from a byte-order mark; kAnsi for none
    std::size_t markSize = 0;
    // No mark, but the source looks like UTF-8: it is valid UTF-8 and holds a byte of 0x80 or
    // above, or it is a vCard file with a line that declares CHARSET=UTF-8.
    bool looksUtf8 = false;
  };
  // The answer, once every byte has been fed (or Settled).
  Result Finish();

 private:
  void FeedVCardLines(std::string_view bytes);
  // Feeds the bytes from `at` on until a line end has been fed; gives the position after it, or
  // `end`.
  const char* FeedVCardLine(const char* at, const char* end);
  void StartVCardLine();
  void TakeVCardByte(char byte);

  bool vcard_;
  std::string mark_;  // the first bytes, until they tell whether a mark is there
  bool markKnown_ = false;
  Result result_;
  Utf8Check utf8_;
  // The vCard line being read. Its head, up to the first colon, holds the parameters; only its
  // first 1024 bytes count (kHeadCut past them). Of the parameter being read (after a semicolon)
  // only how much of "CHARSET=UTF-8" it has matched is kept, or kNoMatch.
  enum class LinePart { kHead, kHeadCut, kValue };
  static constexpr int kNoMatch = -1;
  LinePart linePart_ = LinePart::kHead;
  std::size_t headSize_ = 0;
  int parameterMatched_ = kNoMatch;
  bool headDeclares_ = false;  // an earlier parameter of the head was CHARSET=UTF-8
  bool charsetDeclared_ = false;
};

// Whether the vCard line's parameters (between its property name and its first colon) hold
// CHARSET=UTF-8, in any letter case.
bool DeclaresUtf8(std::string_view line);

// Makes UTF-8 and UTF-16 text into the ANSI code page, character by character, from the forms
// the system gives (CharacterSets::AnsiFormsOfUnicode). A character that other systems write
// where the code page has a character of its own (WAVE DASH where code page 932 has FULLWIDTH
// TILDE, say) takes that character, as Windows' "best fit" does; any other character the code
// page lacks becomes "?" and is counted. Every other byte keeps its meaning, NUL included, and
// ASCII stands as it is, as it does in every ANSI code page.
class AnsiEncoder {
 public:
  explicit AnsiEncoder(std::vector<std::uint16_t> forms);
  // Takes the forms from the system block by block, as the characters met need them: a source
  // of ASCII never pays for the table, one of Japanese text only for the blocks it uses.
  explicit AnsiEncoder(platform::CharacterSets& system);

  // Invalid sequences count as characters that cannot be converted, one per byte.
  Text FromUtf8(std::string_view bytes);
  // The same, appended to `out`. Where `last` is false, a character that the bytes end in the
  // middle of is left for the next bytes: the bytes taken are given.
  std::size_t FromUtf8(std::string_view bytes, Text& out, bool last = true);
  Text FromUtf16(std::string_view bytes, bool bigEndian);
  // The same, appended to `out`, as FromUtf8 does; a half code unit at the very end is lost.
  std::size_t FromUtf16(std::string_view bytes, bool bigEndian, Text& out, bool last = true);
  // Text already decoded into UTF-16 code units, appended to `out`.
  void FromUtf16(std::u16string_view units, Text& out);
  Text FromUtf16(std::u16string_view units);

  // Counts a character that could not be converted, and puts "?" for it.
  void Lose(Text& out);
  // Counts characters that became "?" in a text that another decoder made (EUC-JP's).
  void CountLost(std::size_t count) { lost_ += count; }

  // The characters that became "?" so far.
  std::size_t lost() const { return lost_; }

 private:
  // Writes the character's form at `out`; gives the place after it. Inline for ASCII and for
  // what most characters of a Japanese text beyond it are: one with a double-byte form.
  char* Put(char32_t character, char* out) {
    if (character < 0x80) {
      *out++ = static_cast<char>(character);
      return out;
    }
    if (character <= 0xFFFF && (character < 0xD800 || character > 0xDFFF)) {
      const std::uint16_t form = FormOf(character);
      if (form > 0xFF && form != platform::kNoAnsiForm) {
        *out++ = static_cast<char>(form >> 8);
        *out++ = static_cast<char>(form & 0xFF);
        return out;
      }
    }
    return PutOther(character, out);
  }
  // The same for any character.
  char* PutOther(char32_t character, char* out);
  template <bool kBigEndian>
  std::size_t FromUtf16Units(std::string_view bytes, Text& out, bool last);
  std::uint16_t FormOf(char32_t unit) {
    const std::size_t block = unit >> 8;
    if (!loaded_[block])
      LoadBlock(block);
    return forms_[unit];
  }
  void LoadBlock(std::size_t block);

  platform::CharacterSets* system_ = nullptr;
  std::vector<std::uint16_t> forms_;
  std::vector<char> loaded_;  // by block of 256 code units: bytes, as it is asked per character
  std::size_t lost_ = 0;
};

// Makes a source in another character set into the ANSI code page as its bytes come, piece by
// piece: a character that one piece ends in the middle of is finished with the next, and what
// the source ends in the middle of counts as it does in a whole text. UTF-8 and UTF-16 go
// through the encoder. EUC-JP is made into code page 932 by arithmetic, as Windows reads it (the
// characters of JIS X 0208 and NEC's of row 13, half-width katakana); a character of JIS X 0212
// and a byte that opens no character are each lost as one "?", which the encoder counts.
class SourceDecoder {
 public:
  SourceDecoder(SourceCharset from, AnsiEncoder& encoder);

  // Appends the converted text of the piece to `out`.
  void Feed(std::string_view piece, Text& out);
  // The end of the source.
  void Finish(Text& out);

 private:
  std::size_t Decode(std::string_view bytes, Text& out, bool last);

  SourceCharset from_;
  AnsiEncoder& encoder_;
  Text carry_;  // the start of a character that the last piece ended in
};

// A file read through a SourceDecoder: the converted text of the file `raw` after its first
// `skip` bytes (a byte-order mark), served in the pieces the reader asks for. Its size is the
// raw file's.
std::unique_ptr<platform::InputFile> DecodedFile(std::unique_ptr<platform::InputFile> raw,
                                                 std::size_t skip, SourceCharset from,
                                                 AnsiEncoder& encoder);

}  // namespace selvane
