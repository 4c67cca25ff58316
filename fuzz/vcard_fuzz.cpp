// ".vcf": whole sources through ImportVCard.
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"
#include "readers/vcard.h"

using namespace selvane;
using namespace selvane::fuzz;

namespace {

// The lines of the source as the reader must see them, made the plain way over the whole source:
// a line that mentions quoted-printable and ends in "=" takes the next line whole, as often as
// it ends so; then a line that begins with a space or a tab goes onto the line before it.
std::vector<Text> UnfoldedLines(std::string_view source) {
  const std::vector<std::string_view> physical = SourceLines(source);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Text kOwnBytes = Text("NoName: \\n") + kNotesBreak;
  Fuzzed fuzzed;
  if (!FuzzReader({ImportVCard, kOwnBytes, '\x1A', false, true}, data, size, &fuzzed))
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
