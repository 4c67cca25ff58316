// The parts of a shortened lock file name: the same hash on every system, a start of the name
// that never cuts a character.
#include "platform/lock_file_name.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace selvane::platform {
namespace {

using namespace std::string_view_literals;

// FNV-1a's own test values, and bytes of 0x80 and above taken as such, never as negative chars.
TEST(LockFileNameTest, TheHashIsFnv1aAsSixteenHexDigits) {
  struct Case {
    std::string_view name;
    const char* digits;
  } const cases[] = {
      {""sv, "cbf29ce484222325"},       {"a"sv, "af63dc4c8601ec8c"},
      {"foobar"sv, "85944171f73967e8"}, {"\xff"sv, "af64724c8602eb6e"},
      {"\0"sv, "af63bd4c8601b7df"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(NameHashDigits(c.name), c.digits);
  }
}

// The start never ends inside a character of the names' set, and takes as many whole ones as
// fit; a lead byte at the very end has no byte to go with and is one.
TEST(LockFileNameTest, TheStartEndsBetweenWholeCharacters) {
  const std::vector<ByteRange> shiftJis = {{0x81, 0x9F}, {0xE0, 0xFC}};
  const std::vector<ByteRange> none;
  struct Case {
    std::string_view name;
    std::size_t limit;
    const std::vector<ByteRange>* leadBytes;
    HighBytes highBytes;
    std::size_t length;
  } const cases[] = {
      {"abcdef"sv, 4, &none, HighBytes::kAlone, 4},
      {"abcdef"sv, 9, &none, HighBytes::kAlone, 6},
      {"abcdef"sv, 0, &none, HighBytes::kAlone, 0},
      // "a" + ア (0x83 0x41) + イ (0x83 0x43), in Shift_JIS: a trail byte may be ASCII.
      {"a\x83\x41\x83\x43"sv, 4, &shiftJis, HighBytes::kInRuns, 3},
      {"a\x83\x41\x83\x43"sv, 2, &shiftJis, HighBytes::kInRuns, 1},
      {"a\x83\x41\x83\x43"sv, 5, &shiftJis, HighBytes::kInRuns, 5},
      {"ab\x83"sv, 3, &shiftJis, HighBytes::kAlone, 3},
      // A half-width katakana (0xB1) is a single byte of its own.
      {"\xB1\xB2\x83\x41"sv, 3, &shiftJis, HighBytes::kAlone, 2},
      // "a" + あ (E3 81 82) + い (E3 81 84), in UTF-8.
      {"a\xE3\x81\x82\xE3\x81\x84"sv, 6, &none, HighBytes::kUtf8, 4},
      {"a\xE3\x81\x82\xE3\x81\x84"sv, 3, &none, HighBytes::kUtf8, 1},
      // "a" + あい in EUC-JP: the run of high bytes is taken whole, or not at all.
      {"a\xA4\xA2\xA4\xA4"sv, 4, &none, HighBytes::kInRuns, 1},
      {"a\xA4\xA2\xA4\xA4"
       "b"sv,
       5, &none, HighBytes::kInRuns, 5},
      // In a single-byte set every byte is a character.
      {"a\xE9\xE8"sv, 2, &none, HighBytes::kAlone, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name) + " within " + std::to_string(c.limit));
    EXPECT_EQ(WholeCharactersWithin(c.name, c.limit, *c.leadBytes, c.highBytes), c.length);
  }
}

}  // namespace
}  // namespace selvane::platform
