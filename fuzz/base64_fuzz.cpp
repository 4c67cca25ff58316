// Base64 decoding: AppendDecodedBase64 on what an encoder wrote, and on any text.
// The first byte of an input chooses how the bytes are encoded (bit 0: with padding; bits 1-7:
// a line break and a space after every that many characters, none for 0); the rest is the bytes.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/base64.h"
#include "text/text.h"

using namespace selvane;
using namespace selvane::fuzz;

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// RFC 4648's base64, folded as LDIF folds a long value.
Text Encode(std::string_view bytes, bool padding, std::size_t foldEvery) {
  Text encoded;
  const auto put = [&](char c) {
    if (foldEvery != 0 && !encoded.empty() && encoded.size() % (foldEvery + 2) == foldEvery)
      encoded += "\n ";
    encoded += c;
  };
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t bits = static_cast<unsigned char>(bytes[at]) << 16 |
                               static_cast<unsigned char>(bytes[at + 1]) << 8 |
                               static_cast<unsigned char>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6)
      put(kAlphabet[bits >> shift & 63]);
  }
  const std::size_t left = bytes.size() - at;
  if (left == 0)
    return encoded;
  std::uint32_t bits = static_cast<unsigned char>(bytes[at]) << 16;
  if (left == 2)
    bits |= static_cast<unsigned char>(bytes[at + 1]) << 8;
  put(kAlphabet[bits >> 18 & 63]);
  put(kAlphabet[bits >> 12 & 63]);
  if (left == 2)
    put(kAlphabet[bits >> 6 & 63]);
  if (padding) {
    for (std::size_t i = left; i < 3; ++i)
      put('=');
  }
  return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const bool padding = (data[0] & 1) != 0;
  const std::size_t foldEvery = data[0] >> 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  Text decoded = "kept";
  Require(AppendDecodedBase64(Encode(bytes, padding, foldEvery), decoded),
          "what was encoded is valid base64");
  Require(decoded == "kept" + Text(bytes), "decoding what was encoded gives the bytes back");

  // Any text: decoded, or refused with the output as it was. Its own bytes in a buffer of their
  // exact size, so that a read beyond them shows.
  const Text text(bytes);
  decoded = "kept";
  if (AppendDecodedBase64(text, decoded)) {
    Require(decoded.starts_with("kept"), "the bytes are appended");
    Require((decoded.size() - 4) * 4 <= text.size() * 3, "four characters give three bytes");
    Text again;
    Require(AppendDecodedBase64(Encode(std::string_view(decoded).substr(4), false, 0), again) &&
                again == std::string_view(decoded).substr(4),
            "what was decoded encodes and decodes to itself");
  } else {
    Require(decoded == "kept", "a refused text leaves the output as it was");
  }
  return 0;
}
