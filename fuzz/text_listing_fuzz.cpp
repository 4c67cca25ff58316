// ".txt": whole sources through ImportTextListing.
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"

using namespace selvane;
using namespace selvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzzed fuzzed;
  if (!FuzzReader({ImportTextListing, ": ", '\x1A'}, data, size, &fuzzed))
    return 0;

  // The name line and the label come before any address line, and each line gives one entry at
  // most: an address, trimmed, that holds an at sign.
  const std::size_t lines = SourceLines(fuzzed.source).size();
  Require(fuzzed.result.entries.size() + 2 <= std::max<std::size_t>(lines, 2),
          "one entry per line below the first two at most");
  for (const Text& entry : fuzzed.result.entries) {
    Require(entry.find('@') != Text::npos, "every entry has an at sign");
    Require(static_cast<unsigned char>(entry.back()) > 0x20, "the address is trimmed");
  }
  return 0;
}
