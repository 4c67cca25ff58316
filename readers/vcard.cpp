#include "readers/vcard.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "readers/readers.h"
#include "text/base64.h"
#include "text/charset_detector.h"
#include "text/held_text.h"
#include "text/line_reader.h"
#include "text/repeated_texts.h"

namespace selvane {
namespace {

// LineStartsWith, where the compiler can inline it into the test of every line.
bool StartsWithAscii(std::string_view prefix, std::string_view line) {
  if (line.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ToUpperAscii(line[i]) != ToUpperAscii(prefix[i]))
      return false;
  }
  return true;
}

// The word may stand anywhere in the line, in any letter case. Its hyphen is the one byte of it
// that no letter case changes, so only the hyphens of the line are looked at.
bool MentionsQuotedPrintable(std::string_view line) {
  constexpr std::string_view kBefore = "QUOTED";
  constexpr std::string_view kAfter = "PRINTABLE";
  if (line.size() < kBefore.size() + 1 + kAfter.size())
    return false;
  for (std::size_t hyphen = line.find('-', kBefore.size());
       hyphen != std::string_view::npos && hyphen + 1 + kAfter.size() <= line.size();
       hyphen = line.find('-', hyphen + 1)) {
    if (SameTextAscii(line.substr(hyphen - kBefore.size(), kBefore.size()), kBefore) &&
        SameTextAscii(line.substr(hyphen + 1, kAfter.size()), kAfter))
      return true;
  }
  return false;
}

// The value of each byte as a hexadecimal digit, -1 for a byte that is none.
constexpr std::array<signed char, 256> kHexDigitValues = [] {
  std::array<signed char, 256> values{};
  values.fill(-1);
  for (int digit = 0; digit < 10; ++digit)
    values['0' + digit] = static_cast<signed char>(digit);
  for (int digit = 0; digit < 6; ++digit) {
    values['A' + digit] = static_cast<signed char>(10 + digit);
    values['a' + digit] = static_cast<signed char>(10 + digit);
  }
  return values;
}();

int HexDigitValue(char c) {
  return kHexDigitValues[static_cast<unsigned char>(c)];
}

// The decoding never lengthens the text: the bytes are written straight into room made for
// them at the end of `decoded`, which is then cut to what they took.
void AppendDecodedQuotedPrintable(std::string_view line, Text& decoded) {
  const std::size_t start = decoded.size();
  decoded.resize(start + line.size());
  char* out = decoded.data() + start;
  const char* at = line.data();
  const char* const end = at + line.size();
  while (end - at >= 3) {
    if (*at != '=') {
      *out++ = *at++;
      continue;
    }
    const int high = HexDigitValue(at[1]);
    const int low = HexDigitValue(at[2]);
    *out++ = (high | low) < 0 ? ' ' : static_cast<char>(high * 16 + low);
    at += 3;
  }
  // The last two bytes: an equals sign among them has one or no byte after it.
  while (at != end) {
    const char c = *at++;
    if (c != '=') {
      *out++ = c;
      continue;
    }
    const int value = at == end ? -1 : HexDigitValue(*at++);
    *out++ = value < 0 ? ' ' : static_cast<char>(value);
  }
  decoded.resize(static_cast<std::size_t>(out - decoded.data()));
}

// Whether the parameter is one of those that mark a base64 value: ENCODING=BASE64 or ENCODING=B,
// or a bare BASE64 as vCard 2.1 allows, in any letter case.
bool MarksBase64(std::string_view parameter) {
  switch (parameter.size()) {
    case 6:
      return SameTextAscii(parameter, "BASE64");
    case 10:
      return SameTextAscii(parameter, "ENCODING=B");
    case 15:
      return SameTextAscii(parameter, "ENCODING=BASE64");
    default:
      return false;
  }
}

// Whether one of the parameters in the head of a line (its property name and parameters, what
// precedes its first colon) is such that `is` holds for it.
template <typename Is>
bool HasParameter(std::string_view head, const Is& is) {
  for (std::size_t semicolon = head.find(';'); semicolon != std::string_view::npos;) {
    const std::size_t start = semicolon + 1;
    semicolon = head.find(';', start);
    if (is(head.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start)))
      return true;
  }
  return false;
}

// Where the head of a line (its property name and parameters) ends, at its first colon, and
// whether it holds a B in either case, without which none of its parameters marks base64. Heads
// are short: both are found in one look at sixteen bytes at a time, which costs little more than
// the look for the colon alone.
struct Head {
  std::size_t colon;  // npos for a line without one, whose head is the whole line
  bool mayMarkBase64;
};

Head HeadOf(std::string_view line) {
  std::size_t at = 0;
  bool bSeen = false;
#if defined(__SSE2__)
  // The last sixteen bytes are looked at as one block too, those before `at` shifted out.
  const auto look = [&line, &at, &bSeen](std::size_t block) -> std::optional<Head> {
    const char* const bytes = line.data() + block;
    const unsigned shift = static_cast<unsigned>(at - block);
    const unsigned colons = SixteenBytesEqual(bytes, ':') >> shift;
    const unsigned bs = (SixteenBytesEqual(bytes, 'B') | SixteenBytesEqual(bytes, 'b')) >> shift;
    if (colons == 0) {
      bSeen = bSeen || bs != 0;
      return std::nullopt;
    }
    const int first = std::countr_zero(colons);
    return Head{at + static_cast<std::size_t>(first), bSeen || (bs & ((1u << first) - 1)) != 0};
  };
  for (; at + 16 <= line.size(); at += 16) {
    if (const std::optional<Head> head = look(at))
      return *head;
  }
  if (at < line.size() && line.size() >= 16) {
    if (const std::optional<Head> head = look(line.size() - 16))
      return *head;
    return {std::string_view::npos, bSeen};
  }
#endif
  for (; at < line.size() && line[at] != ':'; ++at)
    bSeen = bSeen || line[at] == 'B' || line[at] == 'b';
  return {at < line.size() ? at : std::string_view::npos, bSeen};
}

// The text after the first colon of the line, where it stands at `colon`, as it stands; the whole
// line without a colon.
std::string_view ValueAfter(std::string_view line, std::size_t colon) {
  return line.substr(colon == std::string_view::npos ? 0 : colon + 1);
}

// The value of the line, as a view of the line or of `decoded`, which holds the decoded line
// when the line mentions quoted-printable.
std::string_view ValueOf(std::string_view line, bool quotedPrintable, Text& decoded) {
  if (quotedPrintable) {
    // The whole line is decoded, property name and parameters too, before the colon is sought.
    decoded.clear();
    AppendDecodedQuotedPrintable(line, decoded);
    line = decoded;
  }
  return TrimmedSpaces(ValueAfter(line, line.find(':')));
}

// Whether the byte at `at` is the second byte of a double-byte character, where a character is
// known to start at `boundary`, at or before it: an odd run of lead bytes stands right before it
// (a byte that is no lead byte always ends a character). Only the bytes from `boundary` on are
// looked at, so a caller that moves `boundary` past each byte it asks about looks at no byte twice.
bool IsSecondByte(const char* at, const char* boundary, const LeadByteSet& leadBytes) {
  const char* run = at;
  while (run != boundary && leadBytes.Contains(static_cast<unsigned char>(run[-1])))
    --run;
  return (at - run) % 2 != 0;
}

// The first `c` from `from` on, or `end`.
const char* FindByte(const char* from, const char* end, char c) {
  const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// Line breaks are first made CR LF (CR alone and LF alone each count as one), with the second
// byte of a double-byte character copied as it is; then every CR LF pair in the result becomes
// "\n". No other CR LF pair can arise in between, as no lead byte is a CR or a LF: so each line
// break becomes "\n" and every other byte stays. The text between line breaks is copied whole. A
// line break alone lengthens the text by a byte: it is held as AppendHeld holds it.
void AppendEscapedLineBreaks(std::string_view text, Text& escaped) {
  const char* const end = text.data() + text.size();
  const char* cr = FindByte(text.data(), end, '\r');
  const char* lf = FindByte(text.data(), end, '\n');
  if (cr == end && lf == end) {
    AppendHeld(escaped, text);
    return;
  }
  const LeadByteSet& leadBytes = LeadBytes();
  const char* boundary = text.data();
  const char* copied = boundary;
  while (cr != end || lf != end) {
    const char* const found = std::min(cr, lf);
    const bool secondByte = IsSecondByte(found, boundary, leadBytes);
    boundary = found + 1;
    if (!secondByte) {
      AppendHeld(escaped, std::string_view(copied, static_cast<std::size_t>(found - copied)));
      AppendHeld(escaped, "\\n");
      if (*found == '\r' && boundary != end && *boundary == '\n')
        ++boundary;
      copied = boundary;
    }
    if (cr < boundary)
      cr = FindByte(boundary, end, '\r');
    if (lf < boundary)
      lf = FindByte(boundary, end, '\n');
  }
  AppendHeld(escaped, std::string_view(copied, static_cast<std::size_t>(end - copied)));
}

// The end of the card's search and of the card: "BEGIN:VCARD" and "END:VCARD", the value
// compared after trimming and decoding like any other. (The colon that `property` ends in is the
// line's first, unless decoding makes one before it.)
bool IsDelimiter(std::string_view property, std::string_view line, Text& decoded) {
  if (!StartsWithAscii(property, line))
    return false;
  const std::string_view value = MentionsQuotedPrintable(line)
                                     ? ValueOf(line, true, decoded)
                                     : TrimmedSpaces(line.substr(property.size()));
  return SameTextAscii(value, "VCARD");
}

// The '=' bytes that a text ends in once the bytes are appended to it, where it ended in
// `before` of them.
std::size_t EqualsAtEnd(std::string_view bytes, std::size_t before) {
  const std::size_t last = bytes.find_last_not_of('=');
  return last == std::string_view::npos ? before + bytes.size() : bytes.size() - 1 - last;
}

// Whether the bytes fed mention quoted-printable, where they come in parts: the word may span
// them.
class QuotedPrintableMention {
 public:
  void Feed(std::string_view part) {
    if (found_)
      return;
    constexpr std::size_t kKept = 15;  // the word's bytes but one
    seam_.append(part.substr(0, kKept));
    found_ = MentionsQuotedPrintable(seam_) || MentionsQuotedPrintable(part);
    if (part.size() >= kKept)
      seam_.assign(part.substr(part.size() - kKept));
    else if (seam_.size() > kKept)
      seam_.erase(0, seam_.size() - kKept);
  }
  bool found() const { return found_; }

 private:
  Text seam_;  // the last bytes fed, then the first of the part
  bool found_ = false;
};

// The lines of a vCard as its properties stand: a quoted-printable line that ends in "=" goes on
// in the next physical line, taken whole; then a line that begins with a space or a tab is a
// fold: it continues the line before it, without that one blank. A line that is neither, and lies
// in the reader's buffer, is handed on as the reader's view of it; any other is joined in a text
// of its own (a GatheredLine), where a line that the reader has no use for is passed over piece
// by piece however long it is, and not handed on.
class UnfoldedLines {
 public:
  explicit UnfoldedLines(LineReader& source) : source_(source) {}

  // False at the end of the input. `uses` tells from a line's first bytes whether the reader may
  // use it.
  template <typename Uses>
  bool Next(std::string_view& line, const Uses& uses) {
    for (;;) {
      if (source_.AtEnd())
        return false;
      bool ended = false;
      const std::string_view first = source_.NextLinePart(ended);
      if (ended && !EndsInSoftLineBreak(first) && !FoldFollows()) {
        line = first;
        return true;
      }
      if (Join(first, ended, uses)) {
        line = joined_.text();
        return true;
      }
    }
  }

 private:
  // Joins the line whose first part is given: false where it is passed over. Kept out of line,
  // so that the lines that need none of it cost no more for it.
  template <typename Uses>
  [[gnu::noinline]] bool Join(std::string_view first, bool ended, const Uses& uses) {
    joined_.Start();
    JoinText(first, ended, false, uses);
    while (FoldFollows()) {
      const std::string_view fold = source_.NextLinePart(ended);
      JoinText(fold, ended, true, uses);
    }
    return !joined_.passedOver();
  }

  bool FoldFollows() { return source_.NextLineStartsWith(' ') || source_.NextLineStartsWith('\t'); }

  // The word is looked for once: a joined line keeps it.
  static bool EndsInSoftLineBreak(std::string_view line) {
    return !line.empty() && line.back() == '=' && MentionsQuotedPrintable(line);
  }

  // Joins a physical line, whose first part is given, and the lines that its soft line breaks
  // continue into; of a fold, without its first byte.
  template <typename Uses>
  void JoinText(std::string_view part, bool ended, bool fold, const Uses& uses) {
    std::size_t equals = 0;  // the '=' bytes that the text ends in, which a soft line break drops
    bool softBreak = false;
    JoinPhysicalLine(part, ended, fold ? 1 : 0, equals, uses, &softBreak);
    if (!softBreak)
      return;
    while (equals != 0 && !source_.AtEnd()) {
      joined_.PopBack();
      --equals;
      part = source_.NextLinePart(ended);
      JoinPhysicalLine(part, ended, 0, equals, uses, nullptr);
    }
  }

  // Joins the rest of a physical line, without its first `skip` bytes. With `softBreak`, tells
  // whether the line ends in a soft line break: in '=', mentioning quoted-printable.
  template <typename Uses>
  void JoinPhysicalLine(std::string_view part, bool ended, std::size_t skip, std::size_t& equals,
                        const Uses& uses, bool* softBreak) {
    if (ended) {  // the whole line, as most are
      equals = EqualsAtEnd(part, equals);
      joined_.Append(part.substr(skip), equals, uses);
      if (softBreak != nullptr)
        *softBreak = equals != 0 && MentionsQuotedPrintable(part);
      return;
    }
    QuotedPrintableMention mention;
    for (;;) {
      if (softBreak != nullptr)
        mention.Feed(part);
      equals = EqualsAtEnd(part, equals);
      joined_.Append(part.substr(skip), equals, uses);
      if (ended)
        break;
      skip = 0;
      part = source_.NextLinePart(ended);
    }
    if (softBreak != nullptr)
      *softBreak = equals != 0 && mention.found();
  }

  LineReader& source_;
  GatheredLine joined_;
};

// The properties the reader takes.
enum class Property {
  kOther,
  kFormattedName,  // FN
  kName,           // N: family; given; additional names; prefixes; suffixes
  kNote,           // NOTE
  kEmail,          // EMAIL
};

// FN, NOTE and EMAIL are recognised by the first bytes of the name, so longer names count too;
// N only as the whole name.
Property PropertyByName(std::string_view line) {
  switch (line.empty() ? '\0' : ToUpperAscii(line[0])) {
    case 'F':
      return StartsWithAscii("FN", line) ? Property::kFormattedName : Property::kOther;
    case 'N':
      if (StartsWithAscii("NOTE", line))
        return Property::kNote;
      return line.size() >= 2 && (line[1] == ';' || line[1] == ':') ? Property::kName
                                                                    : Property::kOther;
    case 'E':
      return StartsWithAscii("EMAIL", line) ? Property::kEmail : Property::kOther;
    default:
      return Property::kOther;
  }
}

// ASCII letters, digits and the hyphen, looked up for the first bytes of every line.
constexpr std::array<bool, 256> kGroupNameBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c)
    bytes[c] =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  return bytes;
}();

// Where the group name that a line may begin with ends: at the first byte that no group name
// holds, or at the line's end.
std::size_t GroupNameEnd(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && kGroupNameBytes[static_cast<unsigned char>(line[end])])
    ++end;
  return end;
}

// A name that counts by itself is not taken for a group ("EMAIL-2.X:" stays an EMAIL line);
// otherwise a group name and its dot ("item1.EMAIL") are passed over.
Property PropertyOf(std::string_view line) {
  const Property property = PropertyByName(line);
  if (property != Property::kOther)
    return property;
  const std::size_t dot = GroupNameEnd(line);
  if (dot == 0 || dot == line.size() || line[dot] != '.')
    return Property::kOther;
  return PropertyByName(line.substr(dot + 1));
}

// Whether the reader may use a line that begins with `start` (its first bytes, or all of it):
// within a card, the properties it takes and the card's end; outside one, a card's start. Where
// `start` is too short to tell (a group name that runs on to its end or nearly), it may.
bool MayUse(std::string_view start, bool inCard) {
  constexpr std::size_t kLongestTold = 6;  // "BEGIN:", or a group's dot and "EMAIL"
  if (!inCard)
    return start.size() < kLongestTold || StartsWithAscii("BEGIN:", start);
  if (PropertyOf(start) != Property::kOther || StartsWithAscii("END:", start))
    return true;
  return GroupNameEnd(start) + kLongestTold > start.size();
}

// What an escaped line break ("\n" or "\N") becomes: a space in a name or an address, the notes'
// own "\n" in a note.
enum class EscapedLineBreak { kSpace, kNotesMark };

// Appends the value with its backslash escapes undone: "\," "\;" "\:" "\\" give the byte after
// the backslash, "\n" and "\N" a line break as `lineBreak` says; any other backslash stays. A
// 0x5C that is the second byte of a double-byte character is no backslash. With
// `untilSemicolon`, stops before the first semicolon that no backslash escapes. Gives the bytes of
// the value taken.
std::size_t AppendUnescaped(std::string_view value, EscapedLineBreak lineBreak, bool untilSemicolon,
                            Text& out) {
  const char* const end = value.data() + value.size();
  const auto nextSpecial = [&](const char* from) {
    return untilSemicolon ? std::find_if(from, end, [](char c) { return c == '\\' || c == ';'; })
                          : FindByte(from, end, '\\');
  };
  // A character starts at `boundary`; the bytes before `copied` are in `out`.
  const char* boundary = value.data();
  const char* copied = boundary;
  for (const char* special = nextSpecial(boundary); special != end;
       special = nextSpecial(boundary)) {
    // No code page has a semicolon for a second byte: after a stray lead byte (or in UTF-8 read
    // as it stands) it still separates.
    if (*special == ';') {
      out.append(copied, special);
      return static_cast<std::size_t>(special - value.data());
    }
    const bool secondByte = IsSecondByte(special, boundary, LeadBytes());
    boundary = special + 1;
    if (secondByte)
      continue;
    if (boundary == end)
      break;  // a backslash that ends the value stays
    const char escaped = *boundary;
    switch (escaped) {
      case ',':
      case ';':
      case ':':
      case '\\':
        out.append(copied, special);
        out += escaped;
        break;
      case 'n':
      case 'N':
        out.append(copied, special);
        out += lineBreak == EscapedLineBreak::kSpace ? " " : "\\n";
        break;
      default:
        continue;  // the backslash stays, and the byte after it is read as any other
    }
    copied = ++boundary;
  }
  out.append(copied, end);
  return value.size();
}

// One card, held from its start to its end: the names, notes and addresses it gives, with the
// name and the note in effect at each address. What it holds is held as HoldMore allows: a card
// that would hold more ends the run. Its texts keep their memory from card to card.
class Card {
 public:
  void Clear() {
    texts_.clear();
    addresses_.clear();
    nameLine_.clear();
    name_ = note_ = firstName_ = firstNote_ = {};
    haveNameLine_ = false;
  }

  // Each takes the decoded value of its line. An empty name or note counts as none.
  void TakeFormattedName(std::string_view value) {
    const Span name = Trimmed(AppendText(value, EscapedLineBreak::kSpace));
    if (name.size == 0)
      return;
    name_ = name;
    if (firstName_.size == 0)
      firstName_ = name;
  }

  // Only the card's first N line counts. It is kept as it stands, as most cards never need it.
  bool HasNameLine() const { return haveNameLine_; }
  void TakeNameLine(std::string_view line) {
    if (haveNameLine_)
      return;
    Hold(line.size());
    haveNameLine_ = true;
    nameLine_.assign(line);
  }

  void TakeNote(std::string_view value) {
    if (value.empty())
      return;
    std::string_view note = value;
    if (note.find('\\') != std::string_view::npos) {
      unescaped_.clear();
      AppendUnescaped(value, EscapedLineBreak::kNotesMark, false, unescaped_);
      note = unescaped_;
    }
    // A line break alone becomes two bytes: the bytes it adds are counted once they are there.
    Hold(note.size());
    const std::size_t at = texts_.size();
    AppendEscapedLineBreaks(note, texts_);
    Hold(0);
    note_ = {at, texts_.size() - at};
    if (firstNote_.size == 0)
      firstNote_ = note_;
  }

  void TakeEmail(std::string_view value) {
    Hold(kBytesPerAddress);
    const Span address = Trimmed(AppendText(value, EscapedLineBreak::kSpace));
    addresses_.push_back({address, name_, note_});
  }

  // An address without a name or note in effect takes the card's first one, which stands after
  // it. The entries go in the order of the addresses; an address that the card gave before
  // (letter case aside) gives none. A card without any is counted as a contact without an
  // address. `valueOf` gives the value of a line.
  template <typename ValueOf>
  void AddEntries(EntryLines& entries, const ValueOf& valueOf) {
    if (addresses_.empty()) {
      entries.CountRecordWithoutAddress();
      return;
    }
    // Most cards give one address, which repeats none.
    const bool mayRepeat = addresses_.size() > 1;
    if (mayRepeat)
      repeats_.Find(addresses_.size(),
                    [this](std::size_t i) { return View(addresses_[i].address); });
    std::string_view fallbackName;
    bool fallbackKnown = false;
    for (std::size_t i = 0; i < addresses_.size(); ++i) {
      if (mayRepeat && repeats_.Repeated(i))
        continue;
      const Address& address = addresses_[i];
      std::string_view name = View(address.name);
      if (name.empty()) {
        if (!fallbackKnown) {
          fallbackName = FallbackName(valueOf);
          fallbackKnown = true;
        }
        name = fallbackName;
      }
      const Span note = address.note.size != 0 ? address.note : firstNote_;
      entry_.assign(name).append(": ").append(View(address.address));
      if (note.size != 0)
        entry_.append(kNotesBreak).append(View(note));
      entries.Add(entry_);
    }
  }

 private:
  // A piece of texts_; empty for none.
  struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  struct Address {
    Span address;
    Span name;
    Span note;
  };

  std::string_view View(Span span) const {
    return std::string_view(texts_).substr(span.at, span.size);
  }

  // What each address costs the card, up to its entry.
  static constexpr std::size_t kBytesPerAddress = sizeof(Address) + RepeatedTexts::kBytesPerText;
  // Makes sure that the card may hold `more` bytes more than it does.
  void Hold(std::size_t more) const {
    HoldMore(texts_.size() + nameLine_.size() + addresses_.size() * kBytesPerAddress, more);
  }

  // Most values hold no backslash: they are searched once and taken as they stand. Undoing the
  // escapes never lengthens a value.
  Span AppendText(std::string_view value, EscapedLineBreak lineBreak) {
    Hold(value.size());
    const std::size_t at = texts_.size();
    if (value.find('\\') == std::string_view::npos)
      texts_.append(value);
    else
      AppendUnescaped(value, lineBreak, false, texts_);
    return {at, texts_.size() - at};
  }

  // An escaped line break at an end of the value leaves a blank there.
  Span Trimmed(Span span) const {
    const std::string_view text = View(span);
    const std::string_view trimmed = TrimmedSpaces(text);
    return {span.at + static_cast<std::size_t>(trimmed.data() - text.data()), trimmed.size()};
  }

  // The card's first FN; without one, the name made from N; without that, "NoName".
  template <typename ValueOf>
  std::string_view FallbackName(const ValueOf& valueOf) {
    if (firstName_.size != 0)
      return View(firstName_);
    madeName_.clear();
    if (haveNameLine_)
      MakeNameFromParts(valueOf(nameLine_).value_or(std::string_view()));
    return madeName_.empty() ? std::string_view("NoName") : std::string_view(madeName_);
  }

  // Family, given and additional names, joined by one space: family first for a name written in
  // the code page's own characters (a Japanese name), given first otherwise. Prefixes and
  // suffixes are left out.
  void MakeNameFromParts(std::string_view rest) {
    Hold(rest.size());
    std::array<Span, 3> parts;  // family, given, additional
    bool highByte = false;
    for (Span& part : parts) {
      const std::size_t at = texts_.size();
      const std::size_t taken = AppendUnescaped(rest, EscapedLineBreak::kSpace, true, texts_);
      part = Trimmed({at, texts_.size() - at});
      highByte = highByte || HoldsHighByte(View(part));
      rest.remove_prefix(taken == rest.size() ? taken : taken + 1);
    }
    const std::array<Span, 3> order = highByte ? std::array<Span, 3>{parts[0], parts[2], parts[1]}
                                               : std::array<Span, 3>{parts[1], parts[2], parts[0]};
    for (const Span part : order) {
      if (part.size == 0)
        continue;
      if (!madeName_.empty())
        madeName_ += ' ';
      madeName_.append(View(part));
    }
  }

  Text texts_;  // the card's names, notes and addresses, one after the other
  std::vector<Address> addresses_;
  RepeatedTexts repeats_;
  Span name_;  // the FN and NOTE in effect
  Span note_;
  Span firstName_;
  Span firstNote_;
  bool haveNameLine_ = false;
  Text nameLine_;  // the first N line
  Text unescaped_;
  Text madeName_;  // from N
  Text entry_;
};

// What the parameters of a line's head say of its value: whether one marks it base64, and which
// character set they name. Found in one walk over them: a line that may be base64 is asked all
// three.
struct ValueParameters {
  bool base64 = false;
  bool utf8 = false;     // one of them is CHARSET=UTF-8
  bool charset = false;  // one of them names a character set, UTF-8 or another
};

ValueParameters ValueParametersOf(std::string_view head) {
  ValueParameters found;
  HasParameter(head, [&found](std::string_view parameter) {
    found.base64 = found.base64 || MarksBase64(parameter);
    if (StartsWithAscii("CHARSET=", parameter)) {
      found.charset = true;
      found.utf8 = found.utf8 || SameTextAscii(parameter, "CHARSET=UTF-8");
    }
    return false;  // every parameter is looked at
  });
  return found;
}

// The value of a line whose parameters say base64 (`value`, the text after its first colon),
// decoded into `decoded`; nothing where it does not decode. Its bytes never met the conversion of
// a converted source: they are converted from UTF-8 where the line's CHARSET says so (where two
// are named, where one of them does), stand as they are where it names another set, and are in
// the source's own set where it names none.
std::optional<std::string_view> Base64Value(const ReaderRun& run, const ValueParameters& parameters,
                                            std::string_view value, Text& decoded,
                                            Text& converted) {
  decoded.clear();
  if (!AppendDecodedBase64(value, decoded))
    return std::nullopt;
  if (parameters.utf8)
    return TrimmedSpaces(run.Utf8Value(decoded, converted));
  if (parameters.charset)
    return TrimmedSpaces(decoded);
  return TrimmedSpaces(run.SourceCharsetValue(decoded, converted));
}

// The value of a line that mentions quoted-printable, the whole line decoded into `decoded`.
// One that its line declares to be UTF-8 came through the conversion of a converted source
// unchanged: it is converted once decoded, into `converted`.
std::string_view QuotedPrintableValue(const ReaderRun& run, std::string_view line, Text& decoded,
                                      Text& converted) {
  const std::string_view value = ValueOf(line, true, decoded);
  if (!run.converted() || run.utf8Values == nullptr || !DeclaresUtf8(line))
    return value;
  converted.clear();
  run.utf8Values->FromUtf8(value, converted);
  return converted;
}

}  // namespace

bool LineStartsWith(std::string_view prefix, std::string_view line) {
  return StartsWithAscii(prefix, line);
}

bool ValueIs(std::string_view expected, std::string_view line) {
  Text decoded;
  return SameTextAscii(expected, ValueOf(line, MentionsQuotedPrintable(line), decoded));
}

Text VCardValue(std::string_view line) {
  Text decoded;
  return Text(ValueOf(line, MentionsQuotedPrintable(line), decoded));
}

Text DecodeQuotedPrintable(std::string_view line) {
  Text decoded;
  decoded.reserve(line.size());
  AppendDecodedQuotedPrintable(line, decoded);
  return decoded;
}

Text EscapeLineBreaks(std::string_view text) {
  Text escaped;
  escaped.reserve(text.size());
  AppendEscapedLineBreaks(text, escaped);
  return escaped;
}

// Cards are found by their "BEGIN:VCARD" line and end at their "END:VCARD" line or at the end of
// the input. A card is read whole before its entries are made, as its name and note may stand
// after its addresses; a new card starts afresh. Every text keeps its memory from one line and
// one card to the next.
void ImportVCard(const ReaderRun& run) {
  std::string_view line;
  Text decoded;
  Text converted;
  Card card;

  // The value of a line, before its escapes: decoded, made into the code page where its
  // character set asks for it, and trimmed; nothing where a base64 value does not decode. A line
  // that mentions quoted-printable is read so, whatever else it says, as it always was.
  const auto valueOf = [&](std::string_view text) -> std::optional<std::string_view> {
    if (MentionsQuotedPrintable(text))
      return QuotedPrintableValue(run, text, decoded, converted);
    const Head head = HeadOf(text);
    if (head.mayMarkBase64) {
      const ValueParameters parameters = ValueParametersOf(text.substr(0, head.colon));
      if (parameters.base64)
        return Base64Value(run, parameters, ValueAfter(text, head.colon), decoded, converted);
    }
    return TrimmedSpaces(ValueAfter(text, head.colon));
  };

  // A line end written as a bare LF between lines that end in CR LF would hide the line after
  // it: the LFs a line begins with are passed over.
  LineReader source(run.files, run.lineEnds);
  source.PassOverLineFeedsAtLineStarts();
  source.Open(run.source);
  UnfoldedLines lines(source);
  bool inCard = false;
  // An N line after the card's first is passed over unread, as TakeNameLine would pass it over.
  const auto uses = [&inCard, &card](std::string_view start) {
    return MayUse(start, inCard) && !(card.HasNameLine() && PropertyOf(start) == Property::kName);
  };
  while (lines.Next(line, uses)) {
    if (!inCard) {
      if (IsDelimiter("BEGIN:", line, decoded)) {
        inCard = true;
        card.Clear();
      }
      continue;
    }
    switch (PropertyOf(line)) {
      case Property::kFormattedName:
        card.TakeFormattedName(valueOf(line).value_or(std::string_view()));
        break;
      case Property::kName:
        card.TakeNameLine(line);
        break;
      case Property::kNote:
        card.TakeNote(valueOf(line).value_or(std::string_view()));
        break;
      case Property::kEmail:
        if (const std::optional<std::string_view> value = valueOf(line))
          card.TakeEmail(*value);
        break;
      case Property::kOther:
        if (IsDelimiter("END:", line, decoded)) {
          card.AddEntries(run.entries, valueOf);
          inCard = false;
        }
        break;
    }
  }
  if (inCard)
    card.AddEntries(run.entries, valueOf);
  source.Close();
}

}  // namespace selvane
