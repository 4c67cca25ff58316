// ".ldif": whole sources through ImportLdif.
#include <algorithm>
#include <optional>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"
#include "platform/scripted/scripted_platform.h"
#include "text/base64.h"

using namespace selvane;
using namespace selvane::fuzz;

namespace {

// The lines with their continuations (a line that begins with a space, after a line that is not
// empty) joined to them.
std::vector<Text> UnfoldedLines(std::string_view source) {
  std::vector<Text> lines;
  for (const std::string_view line : SourceLines(source)) {
    if (line.starts_with(' ') && !lines.empty() && !lines.back().empty())
      lines.back().append(line.substr(1));
    else
      lines.emplace_back(line);
  }
  return lines;
}

// The attribute's name without its options, or nothing for a comment or a line without a colon.
std::string_view NameOf(std::string_view line, bool keepOptions = false) {
  const std::size_t colon = line.find(':');
  if (line.starts_with('#') || colon == std::string_view::npos)
    return {};
  const std::string_view name = line.substr(0, colon);
  return keepOptions ? name : name.substr(0, name.find(';'));
}

// The bytes that decoding can make: those of every base64 value, and of its conversion from
// UTF-8.
Text DecodedBytes(const std::vector<Text>& lines) {
  platform::ScriptedPlatform system;
  AnsiEncoder encoder(system);
  Text bytes;
  for (const Text& line : lines) {
    const std::size_t colon = line.find(':');
    if (line.starts_with('#') || colon == Text::npos || line.compare(colon, 2, "::") != 0)
      continue;
    Text decoded;
    if (AppendDecodedBase64(std::string_view(line).substr(colon + 2), decoded)) {
      bytes += decoded;
      encoder.FromUtf8(decoded, bytes);
    }
  }
  return bytes;
}

// The entry that a Netscape dn "cn=Name,mail=address" gives, as the line alone made it.
std::optional<Text> NetscapeEntry(std::string_view line) {
  if (!SameTextAscii(NameOf(line, true), "dn"))
    return std::nullopt;
  std::string_view dn = line.substr(3);
  if (dn.starts_with(':') || dn.starts_with('<'))
    return std::nullopt;
  dn.remove_prefix(std::min(dn.find_first_not_of(' '), dn.size()));
  const std::size_t cn = dn.find("cn=");
  if (cn == std::string_view::npos)
    return std::nullopt;
  const std::string_view rest = dn.substr(cn + 3);
  const std::size_t mail = rest.find(",mail=");
  if (mail == std::string_view::npos || mail + 6 == rest.size())
    return std::nullopt;
  Text entry = Text(rest.substr(0, mail)) + ": " + Text(rest.substr(mail + 6));
  for (char& c : entry) {
    if (c == '\r' || c == '\n')
      c = ' ';
  }
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  // The reader's own bytes: the name separator, the space between given name and surname, and
  // what its base64 values decode to.
  // (Base64 is ASCII, which a conversion from UTF-8 leaves as it is.)
  const Text ownBytes = ": " + DecodedBytes(UnfoldedLines(std::string_view(
                                   reinterpret_cast<const char*>(data) + 1, size - 1)));
  Fuzzed fuzzed;
  if (!FuzzReader({ImportLdif, ownBytes, '\x1A'}, data, size, &fuzzed))
    return 0;
  const std::vector<Text>& entries = fuzzed.result.entries;
  const std::vector<Text> lines = UnfoldedLines(fuzzed.source);

  // Each record gives an entry per address at most: its dn's, its mail and second mail values.
  std::size_t dnLines = 0;
  std::size_t addressLines = 0;
  std::vector<Text> netscapeEntries;
  for (const Text& line : lines) {
    const std::string_view name = NameOf(line);
    dnLines += SameTextAscii(NameOf(line, true), "dn") ? 1 : 0;
    addressLines += SameTextAscii(name, "mail") || SameTextAscii(name, "mozillaSecondEmail");
    if (std::optional<Text> entry = NetscapeEntry(line))
      netscapeEntries.push_back(std::move(*entry));
  }
  Require(entries.size() <= dnLines + addressLines, "one entry per address at most");

  // The first entry of a record with a Netscape dn is what the dn line alone gave, in file order.
  std::size_t next = 0;
  for (const Text& expected : netscapeEntries) {
    while (next < entries.size() && entries[next] != expected)
      ++next;
    Require(next < entries.size(), "a Netscape dn gives its entry as before");
    ++next;
  }
  for (const Text& entry : entries)
    Require(entry.find(": ") != Text::npos, "every entry has the name separator");
  return 0;
}
