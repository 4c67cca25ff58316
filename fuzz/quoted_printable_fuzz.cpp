// The vCard notes' decoding: DecodeQuotedPrintable, then EscapeLineBreaks on what it gives.
// The first byte of an input chooses the lead bytes (bit 0: code page 932, else none) and the
// letter case of the hexadecimal digits (bit 1); the rest is the text.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "readers/vcard.h"
#include "text/text.h"

using namespace selvane;
using namespace selvane::fuzz;

namespace {

// Every byte as "=XX".
Text EncodeEveryByte(std::string_view text, bool lowerCase) {
  const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
  Text encoded;
  encoded.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    encoded += '=';
    encoded += digits[byte >> 4];
    encoded += digits[byte & 15];
  }
  return encoded;
}

// EscapeLineBreaks as it is described, in two passes: each line break (CR LF, CR or LF) made
// CR LF, a double-byte character copied whole; then each CR LF pair of that made "\n".
Text EscapeInTwoPasses(std::string_view text) {
  Text pairs;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      pairs += "\r\n";
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    } else if (LeadBytes().Contains(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      pairs.append(text.substr(i, 2));
      i += 2;
    } else {
      pairs += c;
      ++i;
    }
  }
  Text escaped;
  for (std::size_t i = 0; i < pairs.size();) {
    if (pairs.compare(i, 2, "\r\n") == 0) {
      escaped += "\\n";
      i += 2;
    } else {
      escaped += pairs[i++];
    }
  }
  return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const bool leadBytes = (data[0] & 1) != 0;
  const bool lowerCase = (data[0] & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  SetLeadBytes(leadBytes ? CodePage932LeadBytes() : LeadByteSet());

  const Text decoded = DecodeQuotedPrintable(text);
  Require(decoded.size() <= text.size(), "decoding never lengthens the text");
  if (text.find('=') == std::string_view::npos)
    Require(decoded == text, "a text without an equals sign stays as it is");
  Require(DecodeQuotedPrintable(EncodeEveryByte(text, lowerCase)) == text,
          "every byte written as =XX decodes to itself");

  const Text escaped = EscapeLineBreaks(decoded);
  Require(escaped == EscapeInTwoPasses(decoded), "the one pass gives what the two passes give");
  if (!leadBytes)
    Require(escaped.find_first_of("\r\n") == Text::npos,
            "without lead bytes no line break is left");
  return 0;
}
