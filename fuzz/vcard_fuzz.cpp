// ".vcf": whole sources through ImportVCard.
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"
#include "readers/vcard.h"

using namespace selvane;
using namespace selvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Text kOwnBytes = Text("NoName: \\n") + kNotesBreak;
  Fuzzed fuzzed;
  if (!FuzzReader({ImportVCard, kOwnBytes, '\x1A', false, true}, data, size, &fuzzed))
    return 0;

  // Only EMAIL lines give entries, one each at most.
  std::size_t emailLines = 0;
  for (const std::string_view line : SourceLines(fuzzed.source))
    emailLines += LineStartsWith("EMAIL", line) ? 1 : 0;
  Require(fuzzed.result.entries.size() <= emailLines, "one entry per EMAIL line at most");
  for (const Text& entry : fuzzed.result.entries)
    Require(entry.find(": ") != Text::npos, "every entry has the name separator");
  return 0;
}
