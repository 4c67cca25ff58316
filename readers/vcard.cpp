#include "readers/vcard.h"

#include <utility>

#include "readers/readers.h"
#include "text/line_reader.h"

namespace selvane {
namespace {

// The word may stand anywhere in the line, in any letter case. One pass: since its first letter
// appears nowhere else in it, a match that breaks can only start again at the byte that broke it.
bool MentionsQuotedPrintable(std::string_view line) {
  constexpr std::string_view kWord = "QUOTED-PRINTABLE";
  std::size_t matched = 0;
  for (const char c : line) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == kWord[matched]) {
      if (++matched == kWord.size())
        return true;
    } else {
      matched = upper == kWord[0] ? 1 : 0;
    }
  }
  return false;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The end of the card's search and of the card: "BEGIN:VCARD" and "END:VCARD", the value
// compared after trimming and decoding like any other.
bool IsDelimiter(std::string_view property, std::string_view line) {
  return LineStartsWith(property, line) && ValueIs("VCARD", line);
}

}  // namespace

bool LineStartsWith(std::string_view prefix, std::string_view line) {
  return line.size() >= prefix.size() && SameTextAscii(line.substr(0, prefix.size()), prefix);
}

bool ValueIs(std::string_view expected, std::string_view line) {
  return SameTextAscii(expected, VCardValue(line));
}

Text VCardValue(std::string_view line) {
  Text decoded;
  if (MentionsQuotedPrintable(line)) {
    // The whole line is decoded, property name and parameters too, before the colon is sought.
    decoded = DecodeQuotedPrintable(line);
    line = decoded;
  }
  const std::size_t colon = line.find(':');
  return TrimSpaces(line.substr(colon == std::string_view::npos ? 0 : colon + 1));
}

Text DecodeQuotedPrintable(std::string_view line) {
  Text decoded;
  decoded.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '=') {
      decoded += line[i++];
      continue;
    }
    const std::string_view digits = line.substr(i + 1, 2);
    int value = digits.empty() ? -1 : 0;
    for (const char digit : digits) {
      const int digitValue = HexDigitValue(digit);
      value = (value < 0 || digitValue < 0) ? -1 : value * 16 + digitValue;
    }
    decoded += value < 0 ? ' ' : static_cast<char>(value);
    i += 3;
  }
  return decoded;
}

// Line breaks are first made CR LF (CR alone and LF alone each count as one), with the second
// byte of a double-byte character copied as it is; then every CR LF pair in the result becomes
// "\n". Both steps are done in one pass: the second works on the bytes the first gives, holding
// back a CR until the byte after it shows whether it opens a pair.
Text EscapeLineBreaks(std::string_view text) {
  Text escaped;
  escaped.reserve(text.size());
  bool heldCarriageReturn = false;
  const auto put = [&](char c) {
    if (heldCarriageReturn) {
      heldCarriageReturn = false;
      if (c == '\n') {
        escaped += "\\n";
        return;
      }
      escaped += '\r';
    }
    if (c == '\r') {
      heldCarriageReturn = true;
    } else {
      escaped += c;
    }
  };

  const LeadByteSet& leadBytes = LeadBytes();
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      put('\r');
      put('\n');
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    } else if (leadBytes.Contains(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      put(c);
      put(text[i + 1]);
      i += 2;
    } else {
      put(c);
      i += 1;
    }
  }
  if (heldCarriageReturn)
    escaped += '\r';
  return escaped;
}

// Cards are found by their "BEGIN:VCARD" line and end at their "END:VCARD" line. Inside a card,
// FN and NOTE set the name and the notes for the EMAIL lines after them; a new card starts afresh.
void ImportVCard(const ReaderRun& run) {
  // A value that its line declares to be UTF-8 and hides in quoted-printable encoding came
  // through the conversion of a converted source unchanged: it is converted once decoded.
  const auto valueOf = [&run](std::string_view line) {
    Text value = VCardValue(line);
    if (run.utf8Values != nullptr && MentionsQuotedPrintable(line) && DeclaresUtf8(line))
      value = run.utf8Values->FromUtf8(value);
    return value;
  };

  LineReader source(run.files);
  source.Open(run.SourcePath);
  Text line;
  while (!source.AtEnd()) {
    line.clear();
    while (!source.AtEnd() && !IsDelimiter("BEGIN:", line))
      line = source.ReadLine();

    Text namePrefix = "NoName: ";
    Text notesSuffix;
    // The end test sees the line of the previous pass, the start line first; so the end line is
    // read and tested below like any other before it ends the card.
    while (!source.AtEnd() && !IsDelimiter("END:", line)) {
      line = source.ReadLine();
      if (LineStartsWith("FN", line))
        namePrefix = valueOf(line) + ": ";
      if (LineStartsWith("NOTE", line))
        notesSuffix = kNotesBreak + EscapeLineBreaks(valueOf(line));
      if (LineStartsWith("EMAIL", line))
        run.ImportList.Add(namePrefix + valueOf(line) + notesSuffix);
    }
  }
  source.Close();
}

}  // namespace selvane
