// Recognising a source's character set as its bytes are read, piece by piece: a byte-order mark at
// its start, contents that are UTF-8 beyond ASCII, or, in a vCard file, a line that declares
// CHARSET=UTF-8 (DeclaresUtf8 tells it of one line). Utf8Check and IsUtf8BeyondAscii tell
// whether bytes are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace selvane {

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

}  // namespace selvane
