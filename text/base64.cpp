#include "text/base64.h"

#include <array>
#include <cstdint>

namespace selvane {
namespace {

constexpr std::int8_t kInvalid = -1;
constexpr std::int8_t kWhitespace = -2;
constexpr std::int8_t kPadding = -3;

// The six bits each byte stands for, or what else it is.
constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(kInvalid);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  for (const char c : std::string_view(" \t\r\n\v\f"))
    values[static_cast<unsigned char>(c)] = kWhitespace;
  values['='] = kPadding;
  return values;
}();

}  // namespace

// Four characters give three bytes; the bytes are written straight into room made for them at
// the end of `decoded`, which is then cut to what they took.
bool AppendDecodedBase64(std::string_view text, Text& decoded) {
  const std::size_t start = decoded.size();
  decoded.resize(start + text.size() / 4 * 3 + 2);
  char* out = decoded.data() + start;
  std::uint32_t bits = 0;
  int characters = 0;  // of the quantum being read
  int padding = 0;
  for (const char c : text) {
    const std::int8_t value = kValues[static_cast<unsigned char>(c)];
    if (value >= 0 && padding == 0) {
      bits = bits << 6 | static_cast<std::uint32_t>(value);
      if (++characters == 4) {
        *out++ = static_cast<char>(bits >> 16);
        *out++ = static_cast<char>(bits >> 8);
        *out++ = static_cast<char>(bits);
        bits = 0;
        characters = 0;
      }
    } else if (value == kPadding) {
      ++padding;
    } else if (value != kWhitespace) {
      decoded.resize(start);
      return false;
    }
  }
  // A quantum of two characters ends in two padding characters or none, one of three in one or
  // none; a whole quantum in none, and one character alone gives no byte.
  const bool valid = characters == 0   ? padding == 0
                     : characters == 1 ? false
                                       : padding == 0 || padding == 4 - characters;
  if (!valid) {
    decoded.resize(start);
    return false;
  }
  if (characters == 2) {
    *out++ = static_cast<char>(bits >> 4);
  } else if (characters == 3) {
    *out++ = static_cast<char>(bits >> 10);
    *out++ = static_cast<char>(bits >> 2);
  }
  decoded.resize(static_cast<std::size_t>(out - decoded.data()));
  return true;
}

}  // namespace selvane
