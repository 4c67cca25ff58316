#include "text/charset.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace selvane {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Longest line head kept while looking for a vCard line's parameters: property names and
// parameters are short, and a longer head is no parameter list.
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

// The position of the first CR or LF from `from` on, or the end.
std::size_t LineEndFrom(std::string_view bytes, std::size_t from) {
  const char* start = bytes.data() + from;
  const std::size_t size = bytes.size() - from;
  const void* cr = std::memchr(start, '\r', size);
  const void* lf =
      std::memchr(start, '\n', cr != nullptr ? static_cast<const char*>(cr) - start : size);
  const void* end = lf != nullptr ? lf : cr;
  return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data())
                        : bytes.size();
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
  if (utf8Valid_) {
    for (const char c : bytes) {
      FeedUtf8(static_cast<unsigned char>(c));
      if (!utf8Valid_)
        break;
    }
  }
  if (vcard_ && !charsetDeclared_) {
    std::size_t at = 0;
    while (at < bytes.size() && !charsetDeclared_) {
      if (pastColon_) {
        // The rest of the line holds no parameters: go straight to its end.
        at = LineEndFrom(bytes, at);
        if (at == bytes.size())
          break;
      }
      FeedVCardLine(bytes[at++]);
    }
  }
}

void CharsetDetector::FeedUtf8(unsigned char byte) {
  if (continuationsDue_ > 0) {
    if (byte < nextLow_ || byte > nextHigh_) {
      utf8Valid_ = false;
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
    utf8Valid_ = false;
    return;
  }
  continuationsDue_ = lead.continuations;
  nextLow_ = lead.low;
  nextHigh_ = lead.high;
}

void CharsetDetector::FeedVCardLine(char byte) {
  if (byte == '\r' || byte == '\n') {
    lineHead_.clear();
    pastColon_ = false;
    return;
  }
  if (lineHead_.size() < kLongestLineHead)
    lineHead_ += byte;
  if (byte == ':') {
    pastColon_ = true;
    charsetDeclared_ = DeclaresUtf8(lineHead_);
  }
}

bool CharsetDetector::Settled() const {
  return markKnown_ &&
         (result_.marked != SourceCharset::kAnsi || charsetDeclared_ || (!utf8Valid_ && !vcard_));
}

CharsetDetector::Result CharsetDetector::Finish() {
  if (result_.marked == SourceCharset::kAnsi) {
    // A sequence cut short by the end of the file is no UTF-8.
    const bool utf8 = utf8Valid_ && continuationsDue_ == 0 && highByteSeen_;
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

AnsiEncoder::AnsiEncoder(std::vector<std::uint16_t> forms) : forms_(std::move(forms)) {
  forms_.resize(0x10000, platform::kNoAnsiForm);
}

void AnsiEncoder::Put(char32_t character, Text& out) {
  std::uint16_t form = platform::kNoAnsiForm;
  if (character <= 0xFFFF && !IsSurrogate(character)) {
    form = forms_[character];
    if (form == platform::kNoAnsiForm) {
      if (const char32_t fit = BestFit(character))
        form = forms_[fit];
    }
  }
  if (form == platform::kNoAnsiForm) {
    out += '?';
    ++lost_;
  } else if (form > 0xFF) {
    out += static_cast<char>(form >> 8);
    out += static_cast<char>(form & 0xFF);
  } else {
    out += static_cast<char>(form);
  }
}

Text AnsiEncoder::FromUtf8(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());  // no character takes more bytes in a code page than in UTF-8
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      Put(byte, out);
      ++at;
      continue;
    }
    const Utf8Lead lead = Utf8LeadOf(byte);
    bool valid = lead.continuations > 0;
    char32_t character = byte & (0x3F >> lead.continuations);
    for (int i = 1; valid && i <= lead.continuations; ++i) {
      if (at + static_cast<std::size_t>(i) >= bytes.size()) {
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
    if (valid) {
      Put(character, out);
      at += static_cast<std::size_t>(lead.continuations) + 1;
    } else {
      out += '?';
      ++lost_;
      ++at;
    }
  }
  return out;
}

template <typename UnitAt>
Text AnsiEncoder::FromUnits(std::size_t count, UnitAt unitAt) {
  Text out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t unit = unitAt(i);
    const char32_t next = i + 1 < count ? unitAt(i + 1) : 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      Put(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), out);
      ++i;
    } else {
      Put(unit, out);  // a lone surrogate has no form and counts as lost
    }
  }
  return out;
}

Text AnsiEncoder::FromUtf16(std::string_view bytes, bool bigEndian) {
  const auto byteAt = [bytes](std::size_t at) -> char32_t {
    return static_cast<unsigned char>(bytes[at]);
  };
  Text out = FromUnits(bytes.size() / 2, [&](std::size_t i) {
    return bigEndian ? byteAt(2 * i) << 8 | byteAt(2 * i + 1)
                     : byteAt(2 * i + 1) << 8 | byteAt(2 * i);
  });
  if (bytes.size() % 2 != 0) {
    out += '?';  // half a code unit at the end
    ++lost_;
  }
  return out;
}

Text AnsiEncoder::FromUtf16(std::u16string_view units) {
  return FromUnits(units.size(), [units](std::size_t i) -> char32_t { return units[i]; });
}

void MakeUnixLineEndsCrLf(Text& text) {
  if (text.find('\r') != Text::npos)
    return;
  const std::size_t lineFeeds =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lineFeeds == 0)
    return;
  Text crlf;
  crlf.reserve(text.size() + lineFeeds);
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != Text::npos; lf = text.find('\n', start)) {
    crlf.append(text, start, lf - start);
    crlf += "\r\n";
    start = lf + 1;
  }
  crlf.append(text, start, Text::npos);
  text = std::move(crlf);
}

}  // namespace selvane
