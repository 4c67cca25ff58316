#include "text/charset.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "util/task_thread.h"

namespace selvane {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// How much of a vCard line's head is looked at for its parameters: property names and parameters
// are short, and a longer head is no parameter list.
constexpr std::size_t kLongestLineHead = 1024;

// Where code page 932 has a character of its own for what Unicode text from other systems
// writes, the character that code page maps to that of the other systems: WAVE DASH written for
// FULLWIDTH TILDE, and so on, as Windows' best fit does. Used only where the code page lacks the
// character itself.
char32_t BestFit(char32_t character) {
  switch (character) {
    case 0x301C:  // WAVE DASH
      return 0xFF5E;
    case 0x2016:  // DOUBLE VERTICAL LINE
      return 0x2225;
    case 0x2212:  // MINUS SIGN
      return 0xFF0D;
    case 0x00A2:  // CENT SIGN
      return 0xFFE0;
    case 0x00A3:  // POUND SIGN
      return 0xFFE1;
    case 0x00AC:  // NOT SIGN
      return 0xFFE2;
    case 0x2014:  // EM DASH
      return 0x2015;
    case 0x00A6:  // BROKEN BAR
      return 0xFFE4;
    default:
      return 0;
  }
}

bool IsSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// The number of continuation bytes after a UTF-8 lead byte and the range the first of them must
// be in (overlong forms and surrogates excluded); 0 continuations for a byte that opens nothing.
struct Utf8Lead {
  int continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Utf8Lead Utf8LeadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF)
    return {1};
  if (byte == 0xE0)
    return {2, 0xA0, 0xBF};
  if (byte == 0xED)
    return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF)
    return {2};
  if (byte == 0xF0)
    return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3)
    return {3};
  if (byte == 0xF4)
    return {3, 0x80, 0x8F};
  return {0};
}

// The bytes that a scan through a vCard line stops at.
class StopBytes {
 public:
  constexpr explicit StopBytes(std::string_view bytes) {
    for (const char c : bytes)
      stop_[static_cast<unsigned char>(c)] = true;
  }
  // The first stop byte in [first, last), or last.
  const char* FindIn(const char* first, const char* last) const {
    while (first != last && !stop_[static_cast<unsigned char>(*first)])
      ++first;
    return first;
  }

 private:
  std::array<bool, 256> stop_{};
};

// What a line's bytes can change in each part of it: in the head, parameters (while none is
// being matched), the colon and the line end; past the head's first 1024 bytes, the colon and
// the line end; in the value, the line end alone.
constexpr StopBytes kParameterStops(";:\r\n");
constexpr StopBytes kColonStops(":\r\n");
constexpr StopBytes kLineEndStops("\r\n");

// The parameter that declares a vCard line UTF-8, and its text after the semicolon.
constexpr std::string_view kDeclaringParameter = ";CHARSET=UTF-8";
constexpr std::string_view kDeclaration = kDeclaringParameter.substr(1);

bool IsLineEnd(char byte) {
  return byte == '\r' || byte == '\n';
}

// The end of the run of bytes below 0x80 that starts at `from`, eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view bytes, std::size_t from) {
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

}  // namespace

const char* CharsetName(SourceCharset charset) {
  switch (charset) {
    case SourceCharset::kUtf8:
      return "UTF-8";
    case SourceCharset::kUtf16Le:
      return "UTF-16LE";
    case SourceCharset::kUtf16Be:
      return "UTF-16BE";
    case SourceCharset::kEucJp:
      return "EUC-JP";
    case SourceCharset::kAnsi:
      break;
  }
  return "";
}

// ---- Utf8Check

void Utf8Check::Feed(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && valid_) {
    if (continuationsDue_ == 0) {
      at = AsciiRunEnd(bytes, at);
      if (at == bytes.size())
        break;
    }
    TakeByte(static_cast<unsigned char>(bytes[at++]));
  }
}

void Utf8Check::TakeByte(unsigned char byte) {
  if (continuationsDue_ > 0) {
    if (byte < nextLow_ || byte > nextHigh_) {
      valid_ = false;
      return;
    }
    --continuationsDue_;
    nextLow_ = 0x80;
    nextHigh_ = 0xBF;
    return;
  }
  if (byte < 0x80)
    return;
  highByteSeen_ = true;
  const Utf8Lead lead = Utf8LeadOf(byte);
  if (lead.continuations == 0) {
    valid_ = false;
    return;
  }
  continuationsDue_ = lead.continuations;
  nextLow_ = lead.low;
  nextHigh_ = lead.high;
}

bool IsUtf8BeyondAscii(std::string_view bytes) {
  Utf8Check check;
  check.Feed(bytes);
  return check.Valid() && check.HighByteSeen();
}

// ---- CharsetDetector

void CharsetDetector::Feed(std::string_view bytes) {
  if (!markKnown_) {
    const std::size_t take = std::min(bytes.size(), kUtf8Mark.size() - mark_.size());
    mark_.append(bytes.substr(0, take));
    if (mark_.starts_with(kUtf8Mark)) {
      result_.marked = SourceCharset::kUtf8;
      result_.markSize = kUtf8Mark.size();
    } else if (mark_.starts_with(kUtf16LeMark)) {
      result_.marked = SourceCharset::kUtf16Le;
      result_.markSize = kUtf16LeMark.size();
    } else if (mark_.starts_with(kUtf16BeMark)) {
      result_.marked = SourceCharset::kUtf16Be;
      result_.markSize = kUtf16BeMark.size();
    }
    // Known once a mark is found or the bytes so far can open none.
    markKnown_ = result_.marked != SourceCharset::kAnsi || mark_.size() == kUtf8Mark.size() ||
                 !(kUtf8Mark.starts_with(mark_) || kUtf16LeMark.starts_with(mark_) ||
                   kUtf16BeMark.starts_with(mark_));
  }
  if (result_.marked != SourceCharset::kAnsi)
    return;
  if (utf8_.StillPossible())
    utf8_.Feed(bytes);
  if (vcard_ && !charsetDeclared_)
    FeedVCardLines(bytes);
}

// Each line starts afresh, so a whole line matters only if it can declare UTF-8, which needs
// ";CHARSET=UTF-8" in it: the whole lines of the bytes are looked for that alone, found from its
// hyphen, and only a line that holds it is read. The line the bytes begin in the middle of and
// the line they end in the middle of are read whole.
void CharsetDetector::FeedVCardLines(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  at = FeedVCardLine(at, end);
  if (at == end || charsetDeclared_)
    return;

  const char* lastLine = end;
  while (lastLine != at && !IsLineEnd(lastLine[-1]))
    --lastLine;
  constexpr std::size_t hyphenAt = kDeclaringParameter.find('-');
  const char* from = at;
  while (const void* found = std::memchr(from, '-', static_cast<std::size_t>(lastLine - from))) {
    const char* const hyphen = static_cast<const char*>(found);
    from = hyphen + 1;
    if (static_cast<std::size_t>(hyphen - at) < hyphenAt ||
        static_cast<std::size_t>(lastLine - hyphen) < kDeclaringParameter.size() - hyphenAt ||
        hyphen[1] != '8' ||  // most hyphens fail here, before the whole parameter is compared
        !SameTextAscii(std::string_view(hyphen - hyphenAt, kDeclaringParameter.size()),
                       kDeclaringParameter))
      continue;
    const char* start = hyphen;
    while (start != at && !IsLineEnd(start[-1]))
      --start;
    StartVCardLine();
    from = FeedVCardLine(start, lastLine);
    if (charsetDeclared_)
      return;
  }

  StartVCardLine();
  FeedVCardLine(lastLine, end);
}

// Runs of bytes that change nothing but the size of the head are skipped; the bytes of a
// parameter that may still be the declaration are taken one by one.
const char* CharsetDetector::FeedVCardLine(const char* at, const char* end) {
  while (at != end && !charsetDeclared_) {
    const char* stop = at;
    switch (linePart_) {
      case LinePart::kHead:
        if (parameterMatched_ == kNoMatch) {
          const char* const limit =
              at + std::min(static_cast<std::size_t>(end - at), kLongestLineHead - headSize_);
          stop = kParameterStops.FindIn(at, limit);
          headSize_ += static_cast<std::size_t>(stop - at);
          if (headSize_ == kLongestLineHead) {
            linePart_ = LinePart::kHeadCut;
            at = stop;
            continue;
          }
        }
        break;
      case LinePart::kHeadCut:
        stop = kColonStops.FindIn(at, end);
        break;
      case LinePart::kValue:
        stop = kLineEndStops.FindIn(at, end);
        break;
    }
    if (stop == end)
      return end;
    at = stop + 1;
    TakeVCardByte(*stop);
    if (IsLineEnd(*stop))
      return at;
  }
  return at;
}

void CharsetDetector::StartVCardLine() {
  linePart_ = LinePart::kHead;
  headSize_ = 0;
  parameterMatched_ = kNoMatch;
  headDeclares_ = false;
}

void CharsetDetector::TakeVCardByte(char byte) {
  if (IsLineEnd(byte)) {
    StartVCardLine();
    return;
  }
  if (linePart_ == LinePart::kValue)
    return;
  const bool inHead = linePart_ == LinePart::kHead;
  if (inHead && ++headSize_ == kLongestLineHead)
    linePart_ = LinePart::kHeadCut;
  if (byte == ':') {
    linePart_ = LinePart::kValue;
    charsetDeclared_ = headDeclares_ || parameterMatched_ == static_cast<int>(kDeclaration.size());
  } else if (!inHead) {
    return;
  } else if (byte == ';') {
    headDeclares_ = headDeclares_ || parameterMatched_ == static_cast<int>(kDeclaration.size());
    parameterMatched_ = 0;
  } else if (parameterMatched_ != kNoMatch) {
    const bool matches =
        parameterMatched_ < static_cast<int>(kDeclaration.size()) &&
        ToUpperAscii(byte) == kDeclaration[static_cast<std::size_t>(parameterMatched_)];
    parameterMatched_ = matches ? parameterMatched_ + 1 : kNoMatch;
  }
}

bool CharsetDetector::Settled() const {
  return markKnown_ && (result_.marked != SourceCharset::kAnsi || charsetDeclared_ ||
                        (!utf8_.StillPossible() && !vcard_));
}

CharsetDetector::Result CharsetDetector::Finish() {
  if (result_.marked == SourceCharset::kAnsi) {
    // A sequence cut short by the end of the file is no UTF-8.
    const bool utf8 = utf8_.Valid() && utf8_.HighByteSeen();
    result_.looksUtf8 = utf8 || charsetDeclared_;
  }
  return result_;
}

bool DeclaresUtf8(std::string_view line) {
  std::string_view head = line.substr(0, line.find(':'));
  std::size_t semicolon = head.find(';');
  while (semicolon != std::string_view::npos) {
    head.remove_prefix(semicolon + 1);
    semicolon = head.find(';');
    if (SameTextAscii(head.substr(0, semicolon), "CHARSET=UTF-8"))
      return true;
  }
  return false;
}

// ---- AnsiEncoder

AnsiEncoder::AnsiEncoder(std::vector<std::uint16_t> forms)
    : forms_(std::move(forms)), loaded_(0x100, true) {
  forms_.resize(0x10000, platform::kNoAnsiForm);
}

AnsiEncoder::AnsiEncoder(platform::CharacterSets& system)
    : system_(&system), forms_(0x10000, platform::kNoAnsiForm), loaded_(0x100, false) {}

void AnsiEncoder::LoadBlock(std::size_t block) {
  loaded_[block] = true;
  if (system_ == nullptr)
    return;
  const std::vector<std::uint16_t> forms =
      system_->AnsiFormsOfUnicode(static_cast<char16_t>(block << 8), 0x100);
  std::copy_n(forms.begin(), std::min<std::size_t>(forms.size(), 0x100),
              forms_.begin() + static_cast<std::ptrdiff_t>(block << 8));
}

void AnsiEncoder::Lose(Text& out) {
  out += '?';
  ++lost_;
}

char* AnsiEncoder::PutOther(char32_t character, char* out) {
  if (character < 0x80) {
    *out++ = static_cast<char>(character);
    return out;
  }
  std::uint16_t form = platform::kNoAnsiForm;
  if (character <= 0xFFFF && !IsSurrogate(character)) {
    form = FormOf(character);
    if (form == platform::kNoAnsiForm) {
      if (const char32_t fit = BestFit(character))
        form = FormOf(fit);
    }
  }
  if (form == platform::kNoAnsiForm) {
    *out++ = '?';
    ++lost_;
  } else if (form > 0xFF) {
    *out++ = static_cast<char>(form >> 8);
    *out++ = static_cast<char>(form & 0xFF);
  } else {
    *out++ = static_cast<char>(form);
  }
  return out;
}

Text AnsiEncoder::FromUtf8(std::string_view bytes) {
  Text out;
  FromUtf8(bytes, out);
  return out;
}

// The converted text is written straight into room made for it at the end of `out`, which is
// then cut to what it took: no character takes more bytes in the code page than in UTF-8.
std::size_t AnsiEncoder::FromUtf8(std::string_view bytes, Text& out, bool last) {
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char* to = out.data() + start;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // A run of ASCII goes as it stands.
    const std::size_t asciiEnd = AsciiRunEnd(bytes, at);
    std::memcpy(to, bytes.data() + at, asciiEnd - at);
    to += asciiEnd - at;
    at = asciiEnd;
    if (at == bytes.size())
      break;
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    // Most characters of a Japanese text beyond ASCII take three bytes: such a character is read
    // here at once. (E0 and ED narrow the second byte: no overlong form, no surrogate.)
    if ((byte & 0xF0) == 0xE0 && at + 2 < bytes.size()) {
      const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
      const unsigned char third = static_cast<unsigned char>(bytes[at + 2]);
      if (second >= (byte == 0xE0 ? 0xA0 : 0x80) && second <= (byte == 0xED ? 0x9F : 0xBF) &&
          (third & 0xC0) == 0x80) {
        to = Put(static_cast<char32_t>((byte & 0x0F) << 12 | (second & 0x3F) << 6 | (third & 0x3F)),
                 to);
        at += 3;
        continue;
      }
    }
    const Utf8Lead lead = Utf8LeadOf(byte);
    bool valid = lead.continuations > 0;
    bool waits = false;
    char32_t character = byte & (0x3F >> lead.continuations);
    for (int i = 1; valid && i <= lead.continuations; ++i) {
      if (at + static_cast<std::size_t>(i) >= bytes.size()) {
        waits = !last;  // the next bytes finish it, or show it is none
        valid = false;
        break;
      }
      const unsigned char next =
          static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
      const unsigned char low = i == 1 ? lead.low : 0x80;
      const unsigned char high = i == 1 ? lead.high : 0xBF;
      valid = next >= low && next <= high;
      character = (character << 6) | (next & 0x3F);
    }
    if (waits)
      break;
    if (valid) {
      to = Put(character, to);
      at += static_cast<std::size_t>(lead.continuations) + 1;
    } else {
      *to++ = '?';
      ++lost_;
      ++at;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return at;
}

Text AnsiEncoder::FromUtf16(std::string_view bytes, bool bigEndian) {
  Text out;
  FromUtf16(bytes, bigEndian, out);
  return out;
}

namespace {

// The eight bytes at `bytes` as a number, the first byte lowest, whatever the machine's order.
std::uint64_t LittleEndianWord(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big)
    word = __builtin_bswap64(word);
  return word;
}

// Of two words of four UTF-16 units of ASCII each, as LittleEndianWord reads them, the eight
// characters, the first lowest. `shift` moves each unit's ASCII byte to the low byte of its
// half of a 16-bit lane (8 for big-endian units, 0 for little-endian).
std::uint64_t PackAsciiUnits(std::uint64_t first, std::uint64_t second, int shift) {
  const auto pack = [shift](std::uint64_t word) {
    word = (word >> shift) & 0x00FF00FF00FF00FFull;
    word = (word | word >> 8) & 0x0000FFFF0000FFFFull;
    return (word | word >> 16) & 0xFFFFFFFFull;
  };
  return pack(first) | pack(second) << 32;
}

}  // namespace

// As FromUtf8: no code unit takes more bytes in the code page than its two.
template <bool kBigEndian>
std::size_t AnsiEncoder::FromUtf16Units(std::string_view bytes, Text& out, bool last) {
  const std::size_t count = bytes.size() / 2;
  const unsigned char* const units = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto unitAt = [units](std::size_t i) -> char32_t {
    const char32_t first = units[2 * i];
    const char32_t second = units[2 * i + 1];
    return kBigEndian ? first << 8 | second : second << 8 | first;
  };
  // In a word of four units, the bits that are zero in every unit of ASCII: the high byte, and
  // the top bit of the low byte.
  constexpr std::uint64_t kNotAscii = kBigEndian ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
  constexpr int kAsciiByteShift = kBigEndian ? 8 : 0;

  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char* to = out.data() + start;
  std::size_t i = 0;
  while (i < count) {
    const char32_t unit = unitAt(i);
    if (unit < 0x80) {
      // A run of ASCII, eight units at a time: the eight bytes are written whole and kept up to
      // the first unit that is no ASCII. (Room: each unit before `i` took at most two bytes.)
      while (i + 8 <= count) {
        const std::uint64_t first = LittleEndianWord(units + 2 * i);
        const std::uint64_t second = LittleEndianWord(units + 2 * i + 8);
        const std::uint64_t firstOther = first & kNotAscii;
        const std::uint64_t secondOther = second & kNotAscii;
        const std::size_t ascii =
            firstOther != 0    ? static_cast<std::size_t>(std::countr_zero(firstOther)) / 16
            : secondOther != 0 ? 4 + static_cast<std::size_t>(std::countr_zero(secondOther)) / 16
                               : 8;
        const std::uint64_t packed = PackAsciiUnits(first, second, kAsciiByteShift);
        for (int k = 0; k < 8; ++k)
          to[k] = static_cast<char>(packed >> (8 * k));
        to += ascii;
        i += ascii;
        if (ascii < 8)
          break;
      }
      while (i < count && unitAt(i) < 0x80)
        *to++ = static_cast<char>(unitAt(i++));
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == count && !last) {
        out.resize(static_cast<std::size_t>(to - out.data()));
        return 2 * i;  // the next unit may complete the pair
      }
      const char32_t next = i + 1 < count ? unitAt(i + 1) : 0;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        to = Put(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), to);
        i += 2;
        continue;
      }
    }
    to = Put(unit, to);  // a lone surrogate has no form and counts as lost
    ++i;
  }
  std::size_t used = bytes.size();
  if (bytes.size() % 2 != 0) {
    if (last) {
      *to++ = '?';  // half a code unit at the end
      ++lost_;
    } else {
      used = 2 * count;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return used;
}

std::size_t AnsiEncoder::FromUtf16(std::string_view bytes, bool bigEndian, Text& out, bool last) {
  return bigEndian ? FromUtf16Units<true>(bytes, out, last)
                   : FromUtf16Units<false>(bytes, out, last);
}

void AnsiEncoder::FromUtf16(std::u16string_view units, Text& out) {
  const std::size_t start = out.size();
  out.resize(start + units.size() * 2);
  char* to = out.data() + start;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    const char32_t next = i + 1 < units.size() ? units[i + 1] : 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      to = Put(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), to);
      ++i;
    } else {
      to = Put(unit, to);
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

Text AnsiEncoder::FromUtf16(std::u16string_view units) {
  Text out;
  FromUtf16(units, out);
  return out;
}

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

// Reads a file through a SourceDecoder. The raw file is read here, on the reader's thread, one
// piece ahead of the text the reader is served, and that piece is converted on a thread of its
// own meanwhile: the conversion and the reader's own work overlap, where the machine has two
// processors. (The raw file is read on the reader's thread alone, so that the calls of the run
// come in one order.) A failure to read the raw file is given once the text before it has been
// served, as the raw file gives it.
class DecodingInputFile final : public platform::InputFile {
 public:
  DecodingInputFile(std::unique_ptr<platform::InputFile> raw, std::size_t skip,
                    SourceDecoder decoder)
      : raw_(std::move(raw)), skip_(skip), decoder_(std::move(decoder)) {}

  std::uint64_t Size() const override { return raw_->Size(); }

  platform::FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = 0;
    while (next_ == pieces_[served_].text.size()) {
      if (converter_.Busy())
        TakePiece();
      else if (ended_)
        return failure_;
      else
        StartPiece(1 - served_);  // the first piece
    }
    const Text& text = pieces_[served_].text;
    *count = std::min(capacity, text.size() - next_);
    std::memcpy(buffer, text.data() + next_, *count);
    next_ += *count;
    return platform::FileStatus::Ok();
  }

  platform::FileStatus Close() override {
    if (converter_.Busy()) {
      try {
        converter_.Wait();
      } catch (...) {
        // The reader stopped before this text: what its conversion raised does not matter.
      }
    }
    return raw_->Close();
  }

 private:
  struct Piece {
    std::string raw;
    Text text;  // converted
  };

  // Reads the next piece of the raw file into pieces_[k] and has it converted. The pieces grow
  // while the file fills them, from 64 KiB to 256 KiB: a small file costs little, and a piece
  // with its text stays in the processors' caches on its way from the read to the reader
  // (pieces of 1 MiB did not, and were slower for it).
  void StartPiece(int k) {
    constexpr std::size_t kLargestPiece = 256 * 1024;
    Piece& piece = pieces_[k];
    piece.raw.resize(pieceSize_);
    std::size_t got = 0;
    const platform::FileStatus status = raw_->Read(piece.raw.data(), piece.raw.size(), &got);
    if (got == pieceSize_ && pieceSize_ < kLargestPiece)
      pieceSize_ *= 2;
    if (!status.ok()) {
      failure_ = status;
      ended_ = true;
      return;
    }
    std::string_view bytes(piece.raw.data(), got);
    const std::size_t skipped = std::min(skip_, bytes.size());
    bytes.remove_prefix(skipped);
    skip_ -= skipped;
    ended_ = got == 0;
    converter_.Start([this, &piece, bytes, last = ended_] {
      piece.text.clear();
      if (last)
        decoder_.Finish(piece.text);
      else
        decoder_.Feed(bytes, piece.text);
    });
  }

  // Serves the piece converted, and starts on the next.
  void TakePiece() {
    converter_.Wait();
    served_ = 1 - served_;
    next_ = 0;
    if (!ended_)
      StartPiece(1 - served_);
  }

  std::unique_ptr<platform::InputFile> raw_;
  std::size_t skip_;
  SourceDecoder decoder_;  // used by the converting thread alone
  std::array<Piece, 2> pieces_;
  std::size_t pieceSize_ = 64 * 1024;  // of the next raw read
  int served_ = 0;                     // the piece whose text is served
  std::size_t next_ = 0;               // of its text, the first byte not served yet
  bool ended_ = false;                 // no piece is to come after the one under way
  platform::FileStatus failure_ = platform::FileStatus::Ok();
  TaskThread converter_;  // last: it ends before what its task uses
};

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

std::unique_ptr<platform::InputFile> DecodedFile(std::unique_ptr<platform::InputFile> raw,
                                                 std::size_t skip, SourceCharset from,
                                                 AnsiEncoder& encoder) {
  return std::make_unique<DecodingInputFile>(std::move(raw), skip, SourceDecoder(from, encoder));
}

}  // namespace selvane
