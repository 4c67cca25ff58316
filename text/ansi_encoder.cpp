#include "text/ansi_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "text/utf8.h"

namespace selvane {
namespace {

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

}  // namespace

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

}  // namespace selvane
