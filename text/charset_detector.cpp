#include "text/charset_detector.h"

#include <algorithm>
#include <cstring>

#include "text/text.h"
#include "text/utf8.h"

namespace selvane {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// How much of a vCard line's head is looked at for its parameters: property names and parameters
// are short, and a longer head is no parameter list.
constexpr std::size_t kLongestLineHead = 1024;

// The parameter that declares a vCard line UTF-8, and its text after the semicolon.
constexpr std::string_view kDeclaringParameter = ";CHARSET=UTF-8";
constexpr std::string_view kDeclaration = kDeclaringParameter.substr(1);

bool IsLineEnd(char byte) {
  return byte == '\r' || byte == '\n';
}

}  // namespace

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
// parameter that may still be the declaration are taken one by one. What the bytes can change in
// each part of a line: in the head, parameters (while none is being matched), the colon and the
// line end; past the head's first 1024 bytes, the colon and the line end; in the value, the line
// end alone.
const char* CharsetDetector::FeedVCardLine(const char* at, const char* end) {
  while (at != end && !charsetDeclared_) {
    const char* stop = at;
    switch (linePart_) {
      case LinePart::kHead:
        if (parameterMatched_ == kNoMatch) {
          const char* const limit =
              at + std::min(static_cast<std::size_t>(end - at), kLongestLineHead - headSize_);
          stop = at + FirstOf(std::string_view(at, limit), 0, ';', ':', '\r', '\n');
          headSize_ += static_cast<std::size_t>(stop - at);
          if (headSize_ == kLongestLineHead) {
            linePart_ = LinePart::kHeadCut;
            at = stop;
            continue;
          }
        }
        break;
      case LinePart::kHeadCut:
        stop = at + FirstOf(std::string_view(at, end), 0, ':', '\r', '\n');
        break;
      case LinePart::kValue:
        stop = at + FirstLineBreak(std::string_view(at, end), 0);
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
    if (SameTextAscii(head.substr(0, semicolon), kDeclaration))
      return true;
  }
  return false;
}

}  // namespace selvane
