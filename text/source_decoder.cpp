#include "text/source_decoder.h"

#include <algorithm>
#include <cstring>

#include "text/ansi_encoder.h"

namespace selvane {

// ---- EUC-JP
//
// EUC-JP is made into code page 932 here, without the system, as Windows' EUC-JP (code page
// 51932) and eucJP-ms read it. A character of JIS X 0208, or one of the NEC special characters
// of row 13 that Windows writes (① is AD A1), is two bytes: its JIS row and cell plus A0, from
// which its form in the code page follows by the arithmetic that makes JIS into Shift_JIS. A
// half-width katakana is 8E and the byte that it is in the code page. A character of JIS X 0212
// (8F and two bytes), which the code page lacks, a row and cell that hold no character, and a byte
// that opens no character are each lost as one "?".

namespace {

bool IsEucJpRowOrCell(unsigned char byte) {
  return byte >= 0xA1 && byte <= 0xFE;
}

// Whether code page 932 has a character at that JIS row and cell (1 to 94 each): where JIS X
// 0208 has one, and in row 13 where NEC has.
bool HasJisCharacter(unsigned row, unsigned cell) {
  if (row >= 16 && row <= 83 && row != 47)  // kanji, most of a Japanese text
    return true;
  switch (row) {
    case 1:
      return true;
    case 2:
      return cell <= 14 || (cell >= 26 && cell <= 33) || (cell >= 42 && cell <= 48) ||
             (cell >= 60 && cell <= 74) || (cell >= 82 && cell <= 89) || cell == 94;
    case 3:  // digits and Latin letters
      return (cell >= 16 && cell <= 25) || (cell >= 33 && cell <= 58) || (cell >= 65 && cell <= 90);
    case 4:  // hiragana
      return cell <= 83;
    case 5:  // katakana
      return cell <= 86;
    case 6:  // Greek
      return cell <= 24 || (cell >= 33 && cell <= 56);
    case 7:  // Cyrillic
      return cell <= 33 || (cell >= 49 && cell <= 81);
    case 8:  // box drawing
      return cell <= 32;
    case 13:  // NEC's: circled numbers, Roman numerals, units, signs
      return cell <= 30 || (cell >= 32 && cell <= 54) || (cell >= 63 && cell <= 92);
    case 47:
      return cell <= 51;
    case 84:
      return cell <= 6;
    default:
      return false;
  }
}

// Writes the code page 932 form of the character at JIS row and cell (1 to 94 each) at `to`:
// rows two by two from lead byte 81 (from E0 on from row 63), an odd row in the second bytes
// 40-7E and 80-9E, an even one in 9F-FC. (Without branches: the rows alternate.)
void PutShiftJis(unsigned row, unsigned cell, char* to) {
  const unsigned odd = row & 1;
  to[0] = static_cast<char>((row + 1) / 2 + 0x80 + (row > 62 ? 0x40 : 0));
  to[1] = static_cast<char>(cell + 0x9E - odd * (0x5F - (cell > 63 ? 1 : 0)));
}

// The EUC-JP bytes in code page 932, appended to `out`; `*lost` counts the "?" put. Where `last`
// is false, a character that the bytes end in the middle of is left for the next bytes: the
// bytes taken are given.
std::size_t EucJpToCp932(std::string_view bytes, Text& out, bool last, std::size_t* lost) {
  // No character takes more bytes in the code page than in EUC-JP: the text is written straight
  // into room made for it at the end of `out`, which is then cut to what it took.
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char* to = out.data() + start;
  const auto byteAt = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto lose = [&to, lost] {
    *to++ = '?';
    ++*lost;
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char first = byteAt(at);
    if (first < 0x80) {
      const std::size_t asciiEnd = AsciiRunEnd(bytes, at);
      std::memcpy(to, bytes.data() + at, asciiEnd - at);
      to += asciiEnd - at;
      at = asciiEnd;
      continue;
    }
    // Most characters of a Japanese text beyond ASCII: two bytes of JIS X 0208.
    if (IsEucJpRowOrCell(first) && at + 1 < bytes.size() && IsEucJpRowOrCell(byteAt(at + 1))) {
      const unsigned row = first - 0xA0u;
      const unsigned cell = byteAt(at + 1) - 0xA0u;
      if (HasJisCharacter(row, cell)) {
        PutShiftJis(row, cell, to);
        to += 2;
      } else {
        lose();
      }
      at += 2;
      continue;
    }
    // Any other character: its length, and how many of its bytes are there and fit it.
    const std::size_t length = first == 0x8F ? 3 : first == 0x8E || IsEucJpRowOrCell(first) ? 2 : 1;
    const auto fits = [first](unsigned char next) {
      return first == 0x8E ? next >= 0xA1 && next <= 0xDF : IsEucJpRowOrCell(next);
    };
    std::size_t fitting = 1;
    while (fitting < length && at + fitting < bytes.size() && fits(byteAt(at + fitting)))
      ++fitting;
    if (fitting < length && at + fitting == bytes.size() && !last)
      break;  // the next bytes finish the character, or show it is none
    if (length == 1 || fitting < length) {
      lose();  // it opens no character: the next byte is read afresh
      ++at;
    } else if (first == 0x8E) {
      *to++ = bytes[at + 1];
      at += 2;
    } else {
      lose();  // JIS X 0212
      at += 3;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return at;
}

}  // namespace

// ---- SourceDecoder

namespace {

// The most bytes one character takes: UTF-8 four, a UTF-16 surrogate pair four, EUC-JP three.
constexpr std::size_t kLongestCharacter = 4;

}  // namespace

SourceDecoder::SourceDecoder(SourceCharset from, AnsiEncoder& encoder)
    : from_(from), encoder_(encoder) {}

void SourceDecoder::Feed(std::string_view piece, Text& out) {
  if (!carry_.empty()) {
    // The character begun in the last piece is finished with the first bytes of this one.
    const std::size_t kept = carry_.size();
    const std::size_t joined = std::min(piece.size(), kLongestCharacter);
    carry_.append(piece.substr(0, joined));
    const std::size_t used = Decode(carry_, out, false);
    if (used < kept) {
      // Still not finished: this piece is shorter than the rest of the character.
      carry_.erase(0, used);
      return;
    }
    carry_.clear();
    piece.remove_prefix(used - kept);
  }
  const std::size_t used = Decode(piece, out, false);
  carry_.assign(piece.substr(used));
}

void SourceDecoder::Finish(Text& out) {
  Decode(carry_, out, true);
  carry_.clear();
}

std::size_t SourceDecoder::Decode(std::string_view bytes, Text& out, bool last) {
  switch (from_) {
    case SourceCharset::kUtf8:
      return encoder_.FromUtf8(bytes, out, last);
    case SourceCharset::kUtf16Le:
    case SourceCharset::kUtf16Be:
      return encoder_.FromUtf16(bytes, from_ == SourceCharset::kUtf16Be, out, last);
    case SourceCharset::kEucJp: {
      std::size_t lost = 0;
      const std::size_t used = EucJpToCp932(bytes, out, last, &lost);
      encoder_.CountLost(lost);
      return used;
    }
    case SourceCharset::kAnsi:
      break;
  }
  out.append(bytes);
  return bytes.size();
}

}  // namespace selvane
