#include "text/text.h"

#include <gtest/gtest.h>

#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;

using testing::Escaped;
using testing::ScopedLeadBytes;

TEST(FirstPosTest, FindsTheLeftmostOccurrenceByteForByte) {
  struct Case {
    std::string_view needle;
    std::string_view text;
    Pos expected;
  } const cases[] = {
      {"b", "abc", 2},      {"bc", "abcbc", 2}, {"c", "abc", 3},
      {"abc", "abc", 1},    {"abcd", "abc", 0},                   // longer than the text
      {"", "abc", 0},       {"a", "", 0},       {"A", "abc", 0},  // letter case counts
      {"@", "\x89\x40", 2},  // a match may begin on the second byte of a kanji
      {"\0"sv, "a\0"sv, 2},
  };
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  for (const Case& c : cases) {
    EXPECT_EQ(FirstPos(c.needle, c.text), c.expected) << Escaped(Text(c.text));
  }
}

struct LastCharPosCase {
  std::string_view set;
  Text text;
  Pos withCp932;
  Pos withoutLeadBytes;
};

TEST(LastCharPosTest, PassesOverSecondBytesOfDoubleByteCharacters) {
  const LastCharPosCase cases[] = {
      {"@", "a@b@c", 4, 4},
      {"@", "", 0, 0},
      {"@", "abc", 0, 0},
      {"@", "@", 1, 1},          // the first byte is never a second byte
      {"@", "x\x89\x40", 0, 3},  // kanji 89 40 ends in "@"
      {"@", "@\x89\x40", 1, 3},
      {"@", "\x81\x81\x40", 3, 3},      // a run of two lead bytes: 40 starts a character
      {"@", "\x81\x81\x81\x40", 0, 4},  // a run of three: 40 is the second byte
      {"@", "\x40\x81\x81\x81\x40", 1, 5},
      {",", "a,\x81\x2C,", 5, 5},
      {",", "a,\x81\x2C", 2, 4},
      {".\\:", "C:\\data.csv\\book", 12, 12},
      {".\\", "x.\x95\x5C", 2, 4},  // 95 5C is a kanji whose second byte is the backslash
      {"\0@"sv, "a\0"s, 0, 0},      // a NUL is never found
      {"\x81", "\x81\x81", 0, 2},   // a second byte in the set takes its lead byte along
  };
  for (const LastCharPosCase& c : cases) {
    {
      ScopedLeadBytes cp932(CodePage932LeadBytes());
      EXPECT_EQ(LastCharPos(c.set, c.text), c.withCp932) << "cp932: " << Escaped(c.text);
    }
    {
      ScopedLeadBytes none{LeadByteSet()};
      EXPECT_EQ(LastCharPos(c.set, c.text), c.withoutLeadBytes) << "none: " << Escaped(c.text);
    }
  }
}

TEST(LastCharPosTest, LongRunsOfLeadBytes) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const Text even = Text(200000, '\x81') + "@";
  const Text odd = Text(200001, '\x81') + "@";
  EXPECT_EQ(LastCharPos("@", even), 200001);
  EXPECT_EQ(LastCharPos("@", odd), 0);
  // Many candidates inside one long run, each of them a second byte.
  Text pairs;
  for (int i = 0; i < 100000; ++i)
    pairs += "\x89\x40";
  EXPECT_EQ(LastCharPos("@", "@" + pairs), 1);
}

// Blocks of sixteen bytes and the last block, which overlaps the one before: a CR or a LF at any
// place, looked for from any place, in texts of every length up to three blocks; the bytes
// around them are 0x0C and 0x0E, next to CR's 0x0D, and 0x8D and 0x8A, CR and LF with the top bit.
TEST(FirstLineBreakTest, FindsTheFirstCrOrLfFromAnyPlace) {
  for (std::size_t size = 0; size <= 48; ++size) {
    for (const char lineBreak : {'\r', '\n'}) {
      for (std::size_t at = 0; at <= size; ++at) {
        Text text;
        for (std::size_t i = 0; i < size; ++i)
          text += "\x0C\x0E\x8D\x8A"[i % 4];
        if (at < size)
          text[at] = lineBreak;
        for (std::size_t from = 0; from <= size; ++from) {
          const std::size_t expected = from <= at ? at : size;
          EXPECT_EQ(FirstLineBreak(text, from), expected) << size << " " << at << " " << from;
        }
      }
    }
  }
}

TEST(DeleteRangeTest, RemovesWithinTheText) {
  struct Case {
    Text text;
    Pos index;
    Pos count;
    Text expected;
  } const cases[] = {
      {"abc", 1, 1, "bc"},  {"abc", 3, 1, "ab"},   {"abc", 2, 10, "a"},
      {"abc", 0, 2, "abc"}, {"abc", -1, 2, "abc"}, {"abc", 4, 1, "abc"},
      {"abc", 1, 0, "abc"}, {"abc", 1, -1, "abc"}, {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    Text text = c.text;
    DeleteRange(text, c.index, c.count);
    EXPECT_EQ(text, c.expected) << c.text << " " << c.index << " " << c.count;
  }
}

TEST(InsertAtTest, ClampsTheIndex) {
  struct Case {
    Text piece;
    Text text;
    Pos index;
    Text expected;
  } const cases[] = {
      {":", "ab", 1, ":ab"},  {":", "ab", 2, "a:b"}, {":", "ab", 3, "ab:"}, {":", "ab", 0, ":ab"},
      {":", "ab", -7, ":ab"}, {":", "ab", 9, "ab:"}, {"", "ab", 1, "ab"},   {": ", "", 1, ": "},
  };
  for (const Case& c : cases) {
    Text text = c.text;
    InsertAt(c.piece, text, c.index);
    EXPECT_EQ(text, c.expected) << c.text << " " << c.index;
  }
}

TEST(CopyRangeTest, GivesWhatTheTextHas) {
  struct Case {
    Text text;
    Pos index;
    Pos count;
    Text expected;
  } const cases[] = {
      {"abc", 1, 2, "ab"},  {"abc", 0, 2, "ab"},  // an index below 1 keeps the count
      {"abc", -3, 2, "ab"}, {"abc", 3, 5, "c"},  {"abc", 4, 1, ""},
      {"abc", 2, 0, ""},    {"abc", 2, -1, ""},  {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyRange(c.text, c.index, c.count), c.expected) << c.index << " " << c.count;
  }
}

TEST(TrimSpacesTest, RemovesControlBytesAndSpacesAtBothEnds) {
  struct Case {
    Text text;
    Text expected;
  } const cases[] = {
      {"  a b \t\r\n", "a b"},
      {"\x01\0x\x20"s, "x"},
      {"   ", ""},
      {"", ""},
      {"\x81\x40", "\x81\x40"},  // the full-width blank is no control byte
      {"\x7F"
       "a\x7F",
       "\x7F"
       "a\x7F"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimSpaces(c.text), c.expected) << Escaped(c.text);
}

TEST(AsciiCaseTest, FoldsOnlyLettersAToZ) {
  EXPECT_EQ(UpperAscii("vCard-@[`{z\x82\xA0"), "VCARD-@[`{Z\x82\xA0");
  EXPECT_TRUE(SameTextAscii("Begin:VCard", "BEGIN:vcard"));
  EXPECT_TRUE(SameTextAscii("", ""));
  EXPECT_FALSE(SameTextAscii("vcard", "vcard "));
  EXPECT_FALSE(SameTextAscii("\xE0", "\xC0"));  // no folding beyond ASCII
  EXPECT_FALSE(SameTextAscii("@", "`"));
}

TEST(ReplaceByteTest, KeepsTheLength) {
  Text text = "a,b";
  ReplaceByte(text, 2, ' ');
  EXPECT_EQ(text, "a b");
}

}  // namespace
}  // namespace selvane
