// ".csv": whole sources through ImportCsv, read line by line or, after a header row, by columns.
#include <algorithm>
#include <string_view>
#include <vector>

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
  // The header is looked for among the first 16 records: a title line before a source of 15
  // lines at most is passed over, whatever the source is read by.
  const ReaderKind kind = {ImportCsv, kColumnBytes, '\0'};
  const auto nonEmptyLines = [](std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = FirstLineBreak(bytes, start);
      count += end > start ? 1 : 0;
      start = end + 1;
    }
    return count;
  };
  if (nonEmptyLines(text) <= 15) {
    Require(
        RunReader(kind, "Title\r\n" + Text(raw), fuzzed.options).entries == fuzzed.result.entries,
        "a title line before the header is passed over");
  }
  // A first line with an at sign makes every line be read by itself, so that another such line
  // before it only adds its own entry.
  std::size_t first = 0;
  while (first < text.size() && (text[first] == '\r' || text[first] == '\n'))
    ++first;
  const std::string_view firstLine = text.substr(first, FirstLineBreak(text, first) - first);
  if (LastCharPos("@", firstLine) > 0) {
    std::vector<Text> expected = {"x: a@"};
    expected.insert(expected.end(), fuzzed.result.entries.begin(), fuzzed.result.entries.end());
    Require(RunReader(kind, "x,a@\r\n" + Text(raw), fuzzed.options).entries == expected,
            "an at sign in the first record makes the file be read line by line");
  }
  for (const Text& entry : fuzzed.result.entries) {
    Require(entry.find_first_of(std::string_view("\n\0", 2)) == Text::npos,
            "no entry holds a LF or a NUL");
    Require(entry.find(": ") != Text::npos, "every entry has the name separator");
    Require(entry.find('@') != Text::npos, "every entry has an at sign");
  }
  return 0;
}
