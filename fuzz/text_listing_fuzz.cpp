// ".txt": whole sources through ImportTextListing, a printed listing or, after a header row in its
// first line, a tab-separated table.
#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"

using namespace selvane;
using namespace selvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Text kTableBytes = Text(": \\n") + kNotesBreak;
  // Only a first line that may name an address column makes a table, whose entries may hold the
  // notes.
  const std::vector<std::string_view> lines =
      SourceLines(size == 0 ? std::string_view()
                            : std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const bool mayBeTable = !lines.empty() && MayNameAnAddressColumn(lines[0]);
  Fuzzed fuzzed;
  if (!FuzzReader({ImportTextListing, mayBeTable ? std::string_view(kTableBytes) : ": ", '\x1A'},
                  data, size, &fuzzed))
    return 0;

  for (const Text& entry : fuzzed.result.entries)
    Require(entry.find('@') != Text::npos, "every entry has an at sign");
  if (mayBeTable) {
    // Each entry takes an address field of its own, with an at sign.
    const std::string_view text =
        std::string_view(fuzzed.source).substr(0, fuzzed.source.find('\x1A'));
    Require(fuzzed.result.entries.size() <=
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '@')),
            "one entry per at sign at most");
    return 0;
  }
  // A listing: the name line and the label come before any address line, and each line gives
  // one entry at most: an address, trimmed, that holds an at sign.
  Require(fuzzed.result.entries.size() + 2 <= std::max<std::size_t>(lines.size(), 2),
          "one entry per line below the first two at most");
  for (const Text& entry : fuzzed.result.entries)
    Require(static_cast<unsigned char>(entry.back()) > 0x20, "the address is trimmed");
  return 0;
}
