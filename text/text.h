// Byte texts and the helpers that work on them.
//
// A text is a byte string in the system's ANSI code page; every byte value, NUL included, may
// stand in it. Positions are 1-based, and a search gives 0 when it finds nothing.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

namespace selvane {

using Text = std::string;
using Pos = std::ptrdiff_t;

// The byte values that open a double-byte character, fixed once at start-up.
class LeadByteSet {
 public:
  LeadByteSet() { lead_.fill(false); }
  explicit LeadByteSet(const std::vector<platform::ByteRange>& ranges);
  bool Contains(unsigned char byte) const { return lead_[byte]; }
  bool empty() const;

 private:
  std::array<bool, 256> lead_;
};

const LeadByteSet& LeadBytes();
void SetLeadBytes(const LeadByteSet& leadBytes);

// Code page 932: 0x81-0x9F and 0xE0-0xFC.
LeadByteSet CodePage932LeadBytes();

// Position of the leftmost occurrence of needle in text, bytes compared exactly; 0 when needle
// does not occur, when either is empty, or when needle is longer.
Pos FirstPos(std::string_view needle, std::string_view text);

// Position of the last byte of text that belongs to the set, is not NUL and is not the second
// byte of a double-byte character; 0 when there is none.
Pos LastCharPos(std::string_view set, std::string_view text);
// The same with other lead bytes than those of the contents (a path's, say).
Pos LastCharPos(std::string_view set, std::string_view text, const LeadByteSet& leadBytes);

// Removes count bytes from index on; nothing when index or count is out of range.
void DeleteRange(Text& text, Pos index, Pos count);

// Puts piece in so that its first byte stands at index (clamped to 1 .. length + 1).
void InsertAt(std::string_view piece, Text& text, Pos index);

// Overwrites the byte at a position inside the text.
void ReplaceByte(Text& text, Pos index, char byte);

// The count bytes from index on (an index below 1 counts as 1 without reducing count).
Text CopyRange(std::string_view text, Pos index, Pos count);

// What TrimSpaces removes: a byte of value 0x20 or lower.
inline bool IsSpaceOrControl(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}
// Removes leading and trailing bytes of value 0x20 or lower.
Text TrimSpaces(std::string_view text);
// The same as a view into the text. Inline, and the text itself at once where neither end is such
// a byte, as most values that the readers trim have none.
inline std::string_view TrimmedSpaces(std::string_view text) {
  if (!text.empty() && !IsSpaceOrControl(text.front()) && !IsSpaceOrControl(text.back()))
    return text;
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsSpaceOrControl(text[first]))
    ++first;
  while (end > first && IsSpaceOrControl(text[end - 1]))
    --end;
  return text.substr(first, end - first);
}

#if defined(__SSE2__)
// Of the sixteen bytes at `bytes`, a bit for each that is `c`, the first byte's lowest: how the
// searches below look at sixteen bytes at a time where the processor has SSE2 (every x86-64).
inline unsigned SixteenBytesEqual(const char* bytes, char c) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

// The first byte from `from` on that is one of `chars`, or the bytes' size: sixteen bytes at a
// time, as most of the bytes looked through are none of them. The last sixteen bytes are looked
// at as one block too, the ones before `from` left out.
template <typename... Chars>
std::size_t FirstOf(std::string_view bytes, std::size_t from, Chars... chars) {
  const char* const p = bytes.data();
  std::size_t at = from;
#if defined(__SSE2__)
  for (; at + 16 <= bytes.size(); at += 16) {
    if (const unsigned found = (SixteenBytesEqual(p + at, chars) | ...); found != 0)
      return at + static_cast<std::size_t>(std::countr_zero(found));
  }
  if (at < bytes.size() && bytes.size() >= 16) {
    const std::size_t last = bytes.size() - 16;
    const unsigned found = (SixteenBytesEqual(p + last, chars) | ...) >> (at - last);
    return found != 0 ? at + static_cast<std::size_t>(std::countr_zero(found)) : bytes.size();
  }
#endif
  for (; at < bytes.size(); ++at) {
    if (((p[at] == chars) || ...))
      return at;
  }
  return bytes.size();
}

// The first CR or LF of the bytes from `from` on, or their size: lines are short, and most of a
// text is no line end.
inline std::size_t FirstLineBreak(std::string_view bytes, std::size_t from) {
  return FirstOf(bytes, from, '\r', '\n');
}

// The end of the run of bytes below 0x80 that starts at `from`, eight bytes at a time. Inline: the
// decoders and the UTF-8 check ask it of every run of ASCII.
inline std::size_t AsciiRunEnd(std::string_view bytes, std::size_t from) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t at = from;
  for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if ((word & kHighBits) != 0)
      break;
  }
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
    ++at;
  return at;
}

// Whether the text holds a byte at or above 0x80.
inline bool HoldsHighByte(std::string_view text) {
  return AsciiRunEnd(text, 0) != text.size();
}

Text UpperAscii(std::string_view text);
inline char ToUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Folds the case of a text's ASCII letters byte by byte, as contents are compared with their
// letters in either case: a byte after a lead byte of the contents is the second of a double-byte
// character, no letter (ア, 83 41, is not ヂ, 83 61), and stays as it is.
class AsciiCaseFold {
 public:
  char operator()(char c) {
    const bool second = second_;
    second_ = !second && leadBytes_.Contains(static_cast<unsigned char>(c));
    return second ? c : ToUpperAscii(c);
  }

 private:
  const LeadByteSet& leadBytes_ = LeadBytes();
  bool second_ = false;
};

// Orders the texts byte by byte with their ASCII letters folded as AsciiCaseFold folds them:
// below zero where `a` comes first, zero where they are the same so.
inline int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
  AsciiCaseFold foldA;
  AsciiCaseFold foldB;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(foldA(a[i]));
    const unsigned char y = static_cast<unsigned char>(foldB(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Inline: the readers ask it of the name of nearly every line. For names and keywords, which are
// ASCII: a text of the contents is compared by CompareIgnoringAsciiCase.
inline bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i]))
      return false;
  }
  return true;
}

}  // namespace selvane
