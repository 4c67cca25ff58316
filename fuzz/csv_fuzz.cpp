// ".csv": whole sources through ImportCsv, read line by line or, after a header row, by columns.
#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"

using namespace selvane;
using namespace selvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Text kLineBytes = Text(": ") + kNotesBreak;
  static const Text kColumnBytes = Text(": \\n") + kNotesBreak;
  // Only a header row that may name an address column makes the file be read by columns, whose
  // notes may hold "\n" for their line breaks. A UTF-8 source shows its names only converted,
  // so its entries may hold what a table's may.
  std::string_view raw = size == 0
                             ? std::string_view()
                             : std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
  raw = raw.substr(0, raw.find('\0'));
  const bool utf8 = size > 0 && ReadOptions::From(data[0]).utf8;
  Fuzzed fuzzed;
  if (!FuzzReader(
          {ImportCsv, MayNameAnAddressColumn(raw) || utf8 ? kColumnBytes : kLineBytes, '\0'}, data,
          size, &fuzzed))
    return 0;

  // The text as the reader read it: a UTF-8 source converted, where a double-byte character may
  // end in an at sign that counts as one of its own when the code page has no lead bytes.
  const std::string_view text = std::string_view(fuzzed.source).substr(0, fuzzed.source.find('\0'));
  if (MayNameAnAddressColumn(text)) {
    // Each entry takes an address field of its own, with an at sign.
    Require(fuzzed.result.entries.size() <=
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '@')),
            "one entry per at sign at most");
  } else {
    // Every line is read by itself and gives one entry at most; a line ends at CR, LF or CR LF.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
        ++lines;
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n')
      ++lines;
    Require(fuzzed.result.entries.size() <= lines, "one entry per source line at most");
  }
  for (const Text& entry : fuzzed.result.entries) {
    Require(entry.find_first_of(std::string_view("\n\0", 2)) == Text::npos,
            "no entry holds a LF or a NUL");
    Require(entry.find(": ") != Text::npos, "every entry has the name separator");
    Require(entry.find('@') != Text::npos, "every entry has an at sign");
  }
  return 0;
}
