#include "readers/vcard.h"

#include <array>
#include <vector>

#include "readers/readers.h"
#include "text/line_reader.h"

namespace selvane {
namespace {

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

// The value of the line, as a view of the line or of `decoded`, which holds the decoded line
// when the line mentions quoted-printable.
std::string_view ValueOf(std::string_view line, bool quotedPrintable, Text& decoded) {
  if (quotedPrintable) {
    // The whole line is decoded, property name and parameters too, before the colon is sought.
    decoded.clear();
    AppendDecodedQuotedPrintable(line, decoded);
    line = decoded;
  }
  const std::size_t colon = line.find(':');
  return TrimmedSpaces(line.substr(colon == std::string_view::npos ? 0 : colon + 1));
}

// Line breaks are first made CR LF (CR alone and LF alone each count as one), with the second
// byte of a double-byte character copied as it is; then every CR LF pair in the result becomes
// "\n". No other CR LF pair can arise in between, as no lead byte is a CR or a LF: so each line
// break becomes "\n" and every other byte stays, in one pass. A line break takes at most two
// bytes for its one or two, so room for twice the text is made and cut afterwards.
void AppendEscapedLineBreaks(std::string_view text, Text& escaped) {
  bool lineBreak = false;
  for (const char c : text)
    lineBreak |= c == '\r' || c == '\n';
  if (!lineBreak) {
    escaped.append(text);
    return;
  }

  const std::size_t start = escaped.size();
  escaped.resize(start + 2 * text.size());
  char* out = escaped.data() + start;
  const LeadByteSet& leadBytes = LeadBytes();
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const char c = *at++;
    if (c == '\r' || c == '\n') {
      *out++ = '\\';
      *out++ = 'n';
      if (c == '\r' && at != end && *at == '\n')
        ++at;
    } else {
      *out++ = c;
      if (leadBytes.Contains(static_cast<unsigned char>(c)) && at != end)
        *out++ = *at++;
    }
  }
  escaped.resize(static_cast<std::size_t>(out - escaped.data()));
}

// The end of the card's search and of the card: "BEGIN:VCARD" and "END:VCARD", the value
// compared after trimming and decoding like any other.
bool IsDelimiter(std::string_view property, std::string_view line, Text& decoded) {
  return LineStartsWith(property, line) &&
         SameTextAscii(ValueOf(line, MentionsQuotedPrintable(line), decoded), "VCARD");
}

// The lines of a vCard as its properties stand: a quoted-printable line that ends in "=" goes on
// in the next physical line, taken whole; then a line that begins with a space or a tab is a
// fold of the line before it, which goes on after that one blank. The next physical line is read
// ahead to know whether it is a fold.
class UnfoldedLines {
 public:
  explicit UnfoldedLines(LineReader& source) : source_(source) {}

  // False at the end of the input.
  bool Next(Text& line) {
    if (haveAhead_) {
      line.swap(ahead_);
      haveAhead_ = false;
    } else if (source_.AtEnd()) {
      return false;
    } else {
      source_.ReadLine(line);
    }
    JoinSoftLineBreaks(line);
    while (!source_.AtEnd()) {
      source_.ReadLine(ahead_);
      if (ahead_.empty() || (ahead_[0] != ' ' && ahead_[0] != '\t')) {
        haveAhead_ = true;
        break;
      }
      JoinSoftLineBreaks(ahead_);
      line.append(ahead_, 1);
    }
    return true;
  }

 private:
  // The word is looked for once: a joined line keeps it.
  void JoinSoftLineBreaks(Text& line) {
    if (line.empty() || line.back() != '=' || !MentionsQuotedPrintable(line))
      return;
    while (!line.empty() && line.back() == '=' && !source_.AtEnd()) {
      line.pop_back();
      source_.ReadLine(piece_);
      line += piece_;
    }
  }

  LineReader& source_;
  Text ahead_;
  bool haveAhead_ = false;
  Text piece_;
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
      return LineStartsWith("FN", line) ? Property::kFormattedName : Property::kOther;
    case 'N':
      if (LineStartsWith("NOTE", line))
        return Property::kNote;
      return line.size() >= 2 && (line[1] == ';' || line[1] == ':') ? Property::kName
                                                                    : Property::kOther;
    case 'E':
      return LineStartsWith("EMAIL", line) ? Property::kEmail : Property::kOther;
    default:
      return Property::kOther;
  }
}

bool IsGroupNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A name that counts by itself is not taken for a group ("EMAIL-2.X:" stays an EMAIL line);
// otherwise a group name and its dot ("item1.EMAIL") are passed over.
Property PropertyOf(std::string_view line) {
  const Property property = PropertyByName(line);
  if (property != Property::kOther)
    return property;
  std::size_t dot = 0;
  while (dot < line.size() && IsGroupNameByte(line[dot]))
    ++dot;
  if (dot == 0 || dot == line.size() || line[dot] != '.')
    return Property::kOther;
  return PropertyByName(line.substr(dot + 1));
}

// What an escaped line break ("\n" or "\N") becomes: a space in a name or an address, the notes'
// own "\n" in a note.
enum class EscapedLineBreak { kSpace, kNotesMark };

// Appends the value with its backslash escapes undone: "\," "\;" "\:" "\\" give the byte after
// the backslash, "\n" and "\N" a line break as `lineBreak` says; any other backslash stays. A
// 0x5C that is the second byte of a double-byte character is no backslash. With
// `untilSemicolon`, stops before the first semicolon that is no escape. Gives the bytes of the
// value taken. No escape lengthens the text, so the bytes are written into room made at the end
// of `out`, which is then cut to what they took.
std::size_t AppendUnescaped(std::string_view value, EscapedLineBreak lineBreak, bool untilSemicolon,
                            Text& out) {
  if (!untilSemicolon && value.find('\\') == std::string_view::npos) {
    out.append(value);
    return value.size();
  }
  const std::size_t start = out.size();
  out.resize(start + value.size());
  char* put = out.data() + start;
  const LeadByteSet& leadBytes = LeadBytes();
  const char* at = value.data();
  const char* const end = at + value.size();
  while (at != end) {
    const char c = *at;
    if (leadBytes.Contains(static_cast<unsigned char>(c)) && end - at >= 2) {
      *put++ = *at++;
      *put++ = *at++;
      continue;
    }
    if (c == ';' && untilSemicolon)
      break;
    ++at;
    if (c != '\\' || at == end) {
      *put++ = c;
      continue;
    }
    switch (*at) {
      case ',':
      case ';':
      case ':':
      case '\\':
        *put++ = *at++;
        break;
      case 'n':
      case 'N':
        ++at;
        if (lineBreak == EscapedLineBreak::kSpace) {
          *put++ = ' ';
        } else {
          *put++ = '\\';
          *put++ = 'n';
        }
        break;
      default:
        *put++ = c;
        break;
    }
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
  return static_cast<std::size_t>(at - value.data());
}

// One card, held from its start to its end: the names, notes and addresses it gives, with the
// name and the note in effect at each address. Its texts keep their memory from card to card.
class Card {
 public:
  void Clear() {
    texts_.clear();
    addresses_.clear();
    name_ = note_ = firstName_ = firstNote_ = {};
    haveStructuredName_ = false;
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

  // Only the card's first N line counts.
  void TakeName(std::string_view value) {
    if (haveStructuredName_)
      return;
    haveStructuredName_ = true;
    structuredName_.assign(value);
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
    const std::size_t at = texts_.size();
    AppendEscapedLineBreaks(note, texts_);
    note_ = {at, texts_.size() - at};
    if (firstNote_.size == 0)
      firstNote_ = note_;
  }

  void TakeEmail(std::string_view value) {
    addresses_.push_back({Trimmed(AppendText(value, EscapedLineBreak::kSpace)), name_, note_});
  }

  // An address without a name or note in effect takes the card's first one, which stands after
  // it. The entries go in the order of the addresses.
  void AddEntries(TStringList& entries) {
    std::string_view fallbackName;
    bool fallbackKnown = false;
    for (const Address& address : addresses_) {
      std::string_view name = View(address.name);
      if (name.empty()) {
        if (!fallbackKnown) {
          fallbackName = FallbackName();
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

  Span AppendText(std::string_view value, EscapedLineBreak lineBreak) {
    const std::size_t at = texts_.size();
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
  std::string_view FallbackName() {
    if (firstName_.size != 0)
      return View(firstName_);
    madeName_.clear();
    if (haveStructuredName_)
      MakeNameFromParts();
    return madeName_.empty() ? std::string_view("NoName") : std::string_view(madeName_);
  }

  // Family, given and additional names, joined by one space: family first for a name written in
  // the code page's own characters (a Japanese name), given first otherwise. Prefixes and
  // suffixes are left out.
  void MakeNameFromParts() {
    std::string_view rest = structuredName_;
    std::array<Span, 3> parts;  // family, given, additional
    bool highByte = false;
    for (Span& part : parts) {
      const std::size_t at = texts_.size();
      const std::size_t taken = AppendUnescaped(rest, EscapedLineBreak::kSpace, true, texts_);
      part = Trimmed({at, texts_.size() - at});
      for (const char c : View(part))
        highByte |= static_cast<unsigned char>(c) >= 0x80;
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
  Span name_;  // the FN and NOTE in effect
  Span note_;
  Span firstName_;
  Span firstNote_;
  bool haveStructuredName_ = false;
  Text structuredName_;  // the value of the first N line
  Text unescaped_;
  Text madeName_;  // from N
  Text entry_;
};

}  // namespace

bool LineStartsWith(std::string_view prefix, std::string_view line) {
  return line.size() >= prefix.size() && SameTextAscii(line.substr(0, prefix.size()), prefix);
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
  Text line;
  Text decoded;
  Text converted;
  Card card;

  // A value that its line declares to be UTF-8 and hides in quoted-printable encoding came
  // through the conversion of a converted source unchanged: it is converted once decoded.
  const auto valueOf = [&](std::string_view text) -> std::string_view {
    const bool quotedPrintable = MentionsQuotedPrintable(text);
    const std::string_view value = ValueOf(text, quotedPrintable, decoded);
    if (!run.converted || run.utf8Values == nullptr || !quotedPrintable || !DeclaresUtf8(text))
      return value;
    converted.clear();
    run.utf8Values->FromUtf8(value, converted);
    return converted;
  };

  LineReader source(run.files, run.lineEnds);
  source.Open(run.source);
  UnfoldedLines lines(source);
  bool inCard = false;
  while (lines.Next(line)) {
    if (!inCard) {
      if (IsDelimiter("BEGIN:", line, decoded)) {
        inCard = true;
        card.Clear();
      }
      continue;
    }
    switch (PropertyOf(line)) {
      case Property::kFormattedName:
        card.TakeFormattedName(valueOf(line));
        break;
      case Property::kName:
        card.TakeName(valueOf(line));
        break;
      case Property::kNote:
        card.TakeNote(valueOf(line));
        break;
      case Property::kEmail:
        card.TakeEmail(valueOf(line));
        break;
      case Property::kOther:
        if (IsDelimiter("END:", line, decoded)) {
          card.AddEntries(run.entries);
          inCard = false;
        }
        break;
    }
  }
  if (inCard)
    card.AddEntries(run.entries);
  source.Close();
}

}  // namespace selvane
