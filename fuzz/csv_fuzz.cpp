// ".csv": whole sources through ImportCsv.
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"

using namespace selvane;
using namespace selvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Text kOwnBytes = Text(": ") + kNotesBreak;
  Fuzzed fuzzed;
  if (!FuzzReader({ImportCsv, kOwnBytes, '\0'}, data, size, &fuzzed))
    return 0;

  // A line of the source gives one entry at most; a line ends at CR, LF or CR LF.
  const std::string_view source = fuzzed.source.substr(0, fuzzed.source.find('\0'));
  std::size_t lines = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\n' ||
        (source[i] == '\r' && (i + 1 == source.size() || source[i + 1] != '\n')))
      ++lines;
  }
  if (!source.empty() && source.back() != '\r' && source.back() != '\n')
    ++lines;
  Require(fuzzed.result.entries.size() <= lines, "one entry per source line at most");
  for (const Text& entry : fuzzed.result.entries) {
    Require(entry.find_first_of(std::string_view("\n\0", 2)) == Text::npos,
            "no entry holds a LF or a NUL");
    Require(entry.find(": ") != Text::npos, "every entry has the name separator");
    Require(entry.find('@') != Text::npos, "every entry has an at sign");
  }
  return 0;
}
