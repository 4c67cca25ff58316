#include "readers/vcard.h"

#include <array>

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

// Cards are found by their "BEGIN:VCARD" line and end at their "END:VCARD" line. Inside a card,
// FN and NOTE set the name and the notes for the EMAIL lines after them; a new card starts afresh.
// Every text keeps its memory from one line to the next.
void ImportVCard(const ReaderRun& run) {
  Text line;
  Text decoded;
  Text converted;
  Text namePrefix;
  Text notesSuffix;
  Text entry;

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
  bool inCard = false;
  while (!source.AtEnd()) {
    source.ReadLine(line);
    if (!inCard) {
      if (IsDelimiter("BEGIN:", line, decoded)) {
        inCard = true;
        namePrefix = "NoName: ";
        notesSuffix.clear();
      }
      continue;
    }
    // FN, NOTE and EMAIL differ in their first letter; END: is tested after the line has been
    // taken like any other, which it passes none of.
    switch (line.empty() ? '\0' : ToUpperAscii(line[0])) {
      case 'F':
        if (LineStartsWith("FN", line)) {
          namePrefix = valueOf(line);
          namePrefix += ": ";
        }
        break;
      case 'N':
        if (LineStartsWith("NOTE", line)) {
          notesSuffix = kNotesBreak;
          AppendEscapedLineBreaks(valueOf(line), notesSuffix);
        }
        break;
      case 'E':
        if (LineStartsWith("EMAIL", line)) {
          entry = namePrefix;
          entry += valueOf(line);
          entry += notesSuffix;
          run.entries.Add(entry);
        } else if (IsDelimiter("END:", line, decoded)) {
          inCard = false;
        }
        break;
      default:
        break;
    }
  }
  source.Close();
}

}  // namespace selvane
