// What the tests of the encoder, the decoder and the decoded file share: a small code page, and
// the conversions of UTF-8 and UTF-16 that the encoder gives whole and the decoder in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "text/text.h"

namespace selvane::testing {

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
