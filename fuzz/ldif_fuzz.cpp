// ".ldif": whole sources through ImportLdif.
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"

using namespace selvane;
using namespace selvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzzed fuzzed;
  if (!FuzzReader({ImportLdif, ": ", '\x1A'}, data, size, &fuzzed))
    return 0;

  // Every "dn: " line gives exactly one entry, whatever else it holds.
  std::size_t dnLines = 0;
  for (const std::string_view line : SourceLines(fuzzed.source))
    dnLines += line.starts_with("dn: ") ? 1 : 0;
  Require(fuzzed.result.entries.size() == dnLines, "one entry per dn line");
  return 0;
}
