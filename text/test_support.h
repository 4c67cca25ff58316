// Helpers shared by the tests: a temporary folder, whole-file reads and writes, the lead bytes for
// the length of a test, and what the tests of the encoder, the decoder and the decoded file share
// (a small code page, the conversions that the encoder gives whole and the decoder in pieces).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace selvane::testing {

// A new empty folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const Text& path() const { return path_; }
  // The path of an entry in the folder.
  Text operator/(const Text& name) const { return path_ + "/" + name; }
  // The names of the entries in the folder, sorted.
  std::vector<Text> Names() const;

 private:
  Text path_;
};

// The names of the entries in a folder, sorted.
std::vector<Text> NamesIn(const Text& folder);

Text ReadFile(const Text& path);
void WriteFile(const Text& path, const Text& bytes);
bool Exists(const Text& path);

// Sets the lead bytes for the test and puts the previous ones back afterwards.
class ScopedLeadBytes {
 public:
  explicit ScopedLeadBytes(const LeadByteSet& leadBytes) : saved_(LeadBytes()) {
    SetLeadBytes(leadBytes);
  }
  ~ScopedLeadBytes() { SetLeadBytes(saved_); }
  ScopedLeadBytes(const ScopedLeadBytes&) = delete;
  ScopedLeadBytes& operator=(const ScopedLeadBytes&) = delete;

 private:
  LeadByteSet saved_;
};

// Shows bytes readably in test failure messages: printable ASCII as it is, the rest as \xNN.
std::string Escaped(const Text& bytes);

// The tool's EUC-JP decoder beside a system's converter, on every EUC-JP character of two bytes
// (rows and cells A1 to FE) and every half-width katakana: what each of them reads as a character
// of code page 932 (forms that other systems write for the code page's own taken as the encoder
// takes them), and where both read one, whether it is the same.
using ToUtf16 = std::function<std::optional<Text>(std::string_view)>;  // UTF-16 LE bytes
struct EucJpComparison {
  std::size_t compared = 0;              // characters that both read
  std::size_t onlyTheTool = 0;           // characters that the system does not read
  std::size_t onlyTheSystem = 0;         // characters that the tool does not read
  std::vector<std::string> differences;  // the bytes, escaped, and the two readings
};
// `fromEucJp` and `fromCp932` are the system's converters; `cp932Forms` the code page's forms.
EucJpComparison CompareEucJpDecoder(const ToUtf16& fromEucJp, const ToUtf16& fromCp932,
                                    std::vector<std::uint16_t> cp932Forms);

// A small code page for the encoder's own rules: ASCII, code page 932's FULLWIDTH TILDE (81 60)
// and 山 (8E 52), and the best fit's other targets.
std::vector<std::uint16_t> SmallCodePage();

// Bytes in another character set, their text in the small code page, and the characters that
// became "?" on the way.
struct ConversionCase {
  const char* what;
  Text source;
  Text ansi;
  std::size_t lost;
};

// Conversions of UTF-8.
extern const std::span<const ConversionCase> kUtf8Cases;
// Conversions of UTF-16, little-endian; the same hold for big-endian with each pair of bytes
// swapped.
extern const std::span<const ConversionCase> kUtf16Cases;

// UTF-16 of the other byte order: each pair of bytes swapped.
Text Swapped(Text bytes);

}  // namespace selvane::testing
