// ".vcf": whole sources through ImportVCard.
#include <algorithm>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"
#include "platform/scripted/scripted_platform.h"
#include "readers/vcard.h"
#include "text/base64.h"

using namespace selvane;
using namespace selvane::fuzz;

namespace {

// The lines of the source as the reader must see them, made the plain way over the whole source:
// where a CR ends the lines, the LFs a line begins with are no part of it (a line of nothing but
// them at the end is none); a line that mentions quoted-printable and ends in "=" takes the next
// line whole, as often as it ends so; then a line that begins with a space or a tab goes onto
// the line before it.
std::vector<Text> UnfoldedLines(std::string_view source) {
  std::vector<std::string_view> physical = SourceLines(source);
  if (LineEndsOf(source) == LineEnds::kCr) {
    for (std::string_view& line : physical)
      line.remove_prefix(std::min(line.find_first_not_of('\n'), line.size()));
    if (!physical.empty() && physical.back().empty())
      physical.pop_back();  // it was LFs, as SourceLines gives no empty last line
  }
  std::vector<Text> joined;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    Text line(physical[i]);
    if (UpperAscii(line).find("QUOTED-PRINTABLE") != Text::npos) {
      while (!line.empty() && line.back() == '=' && i + 1 < physical.size()) {
        line.pop_back();
        line += physical[++i];
      }
    }
    joined.push_back(line);
  }
  std::vector<Text> unfolded;
  for (const Text& line : joined) {
    if (!unfolded.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
      unfolded.back().append(line, 1);
    else
      unfolded.push_back(line);
  }
  return unfolded;
}

// An EMAIL line, after a group name ("item1.EMAIL") or not.
bool MayBeEmailLine(std::string_view line) {
  if (LineStartsWith("EMAIL", line))
    return true;
  const std::size_t dot = line.find('.');
  if (dot == 0 || dot == std::string_view::npos)
    return false;
  for (const char c : line.substr(0, dot)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  }
  return LineStartsWith("EMAIL", line.substr(dot + 1));
}

// The bytes that base64 values can make: those of the text after the first colon of every line
// that is valid base64 (whatever its parameters), and of its conversion from UTF-8, which is
// also how the source's own character set converts in a UTF-8 source.
Text DecodedBytes(const std::vector<Text>& lines) {
  platform::ScriptedPlatform system;
  AnsiEncoder encoder(system);
  Text bytes;
  for (const Text& line : lines) {
    const std::size_t colon = line.find(':');
    Text decoded;
    if (AppendDecodedBase64(std::string_view(line).substr(colon == Text::npos ? 0 : colon + 1),
                            decoded)) {
      bytes += decoded;
      encoder.FromUtf8(decoded, bytes);
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  // (Base64, "=" and quoted-printable are ASCII, which a conversion from UTF-8 leaves as it is.)
  const std::vector<Text> lines =
      UnfoldedLines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  // The reader's own bytes: the name for none, the name separator, the notes' line break and
  // break, and what its base64 values decode to.
  const Text ownBytes = Text("NoName: \\n") + kNotesBreak + DecodedBytes(lines);
  // Quoted-printable makes bytes only of a line that mentions it and holds an equals sign.
  const bool quotedPrintable = std::any_of(lines.begin(), lines.end(), [](const Text& line) {
    return line.find('=') != Text::npos && UpperAscii(line).find("QUOTED-PRINTABLE") != Text::npos;
  });
  Fuzzed fuzzed;
  if (!FuzzReader({ImportVCard, ownBytes, '\x1A', false, quotedPrintable}, data, size, &fuzzed))
    return 0;

  // Only EMAIL lines give entries, one each at most.
  std::size_t emailLines = 0;
  for (const Text& line : UnfoldedLines(fuzzed.source))
    emailLines += MayBeEmailLine(line) ? 1 : 0;
  Require(fuzzed.result.entries.size() <= emailLines, "one entry per EMAIL line at most");
  for (const Text& entry : fuzzed.result.entries)
    Require(entry.find(": ") != Text::npos, "every entry has the name separator");
  return 0;
}
