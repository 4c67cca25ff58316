#include "text/base64.h"

#include <gtest/gtest.h>

#include <optional>

#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;
using testing::Escaped;

TEST(Base64Test, DecodesOrRefuses) {
  struct Case {
    Text text;
    std::optional<Text> decoded;  // nothing: no valid base64
  } const cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},  // the padding may be left out
      {"TQ==", "M"},
      {"TQ", "M"},
      {"TWFuTWE=", "ManMa"},
      {"5bGx55Sw", "\xE5\xB1\xB1\xE7\x94\xB0"},  // 山田 in UTF-8
      {"AP/+gA==", "\0\xFF\xFE\x80"s},
      {"+/+/", "\xFB\xFF\xBF"},
      // Whitespace anywhere is passed over, folded lines' line breaks too.
      {" TW\tFu\r\nTW E= ", "ManMa"},
      {"TQ= =", "M"},
      {"   ", ""},
      // No valid base64.
      {"T", std::nullopt},  // one character gives no byte
      {"TWFuT", std::nullopt},
      {"TWE==", std::nullopt},  // too much padding
      {"TQ=", std::nullopt},    // too little
      {"TWFu=", std::nullopt},
      {"=", std::nullopt},
      {"TQ==TQ==", std::nullopt},  // padding only at the end
      {"TW-u", std::nullopt},      // the URL-safe alphabet is another encoding
      {"TW_u", std::nullopt},
      {"TWFu\x8E\x52", std::nullopt},
      {"TWFu\0"s, std::nullopt},
  };
  for (const Case& c : cases) {
    Text decoded = "kept";
    const bool valid = AppendDecodedBase64(c.text, decoded);
    EXPECT_EQ(valid, c.decoded.has_value()) << Escaped(c.text);
    EXPECT_EQ(Escaped(decoded), Escaped("kept" + c.decoded.value_or(""))) << Escaped(c.text);
  }
}

}  // namespace
}  // namespace selvane
