// The addresses of entry lines and book lines, and what a run learns of them.
#include "app/book_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/test_support.h"
#include "text/text.h"

namespace selvane {
namespace {

using namespace std::literals;
using testing::Escaped;

TEST(AddressOfLineTest, TheTextAfterTheFirstColonAndSpaceUpToTheNotes) {
  struct Case {
    std::string_view line;
    std::optional<std::string_view> address;
  } const cases[] = {
      {"Taro: taro@example.jp", "taro@example.jp"},
      {"Taro: taro@example.jp\t0\t\t\t\t\tnotes\\nmore", "taro@example.jp"},
      {"\x8ER\x93\x63 \x91\xBE\x98Y: yamada@x", "yamada@x"},  // 山田 太郎
      {"a: b: c@x", "b: c@x"},                                // the first ": " only
      {"Taro: ", ""},                                         // an empty address is one
      {": a@x", "a@x"},
      {"Taro:taro@x", std::nullopt},
      {"no address", std::nullopt},
      {"", std::nullopt},
      {"GROUP Import202701020930", std::nullopt},
      {"GROUP Sales: s@x", "s@x"},  // an entry may be named so: a book's group lines have none
      {"END GROUP", std::nullopt},
      {"END GROUPS: a@x", "a@x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.line));
    EXPECT_EQ(AddressOfLine(c.line), c.address);
  }
}

// The addresses of lines in pieces are those of the whole lines, wherever the pieces are cut and
// whatever ends the lines: each text is cut at every place, and into pieces of every size. A
// book's group header and end have none.
TEST(LineAddressesTest, FindsWhatAddressOfLineFinds) {
  const Text texts[] = {
      "A: a@x\r\nB: b@y\t0\t\t\t\t\tnote: x\r\nGROUP Import202701020930\r\nC: c@z\r\nEND "
      "GROUP\r\n",
      "no address\nA:a@x\nB: \nC: c:: d\tnotes\tmore\rD: 0123456789abcdefghij@example.jp\n\n",
      "\x8ER\x93\x63 \x91\xBE\x98Y: yamada@x\r\r\nGROUP Friends: a@x\nE: e@x",
      "Long name of a person that takes more than sixteen bytes: an.address.of.some.length@x\tn",
      ":: :\t: \t:\r: ",
  };
  for (const Text& text : texts) {
    SCOPED_TRACE(Escaped(text));
    std::vector<Text> expected;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
      const std::string_view line = std::string_view(text).substr(start, end - start);
      if (const std::optional<std::string_view> address = AddressOfLine(line);
          address && !line.starts_with("GROUP ") && line != "END GROUP")
        expected.emplace_back(*address);
      start = end + 1;
    }
    for (std::size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize) {
      for (std::size_t firstCut = 0; firstCut < pieceSize; ++firstCut) {
        std::vector<Text> found;
        const auto onAddress = [&found](std::string_view address) { found.emplace_back(address); };
        LineAddresses lines;
        for (std::size_t at = 0; at < text.size();) {
          const std::size_t size = at == 0 && firstCut > 0 ? firstCut : pieceSize;
          lines.Feed(std::string_view(text).substr(at, size), onAddress);
          at += size;
        }
        lines.Finish(onAddress);
        ASSERT_EQ(found, expected) << "pieces of " << pieceSize << ", the first " << firstCut;
      }
    }
  }
}

// A line longer than the bound has no address, however its pieces come, and no more of it is
// held; the lines after it have theirs.
TEST(LineAddressesTest, ALineOverTheBoundHasNoAddress) {
  constexpr std::size_t kBound = 24;
  const Text atBound = "At: " + Text(kBound - 6, 'b') + "@x";      // kBound bytes
  const Text overBound = "Over: " + Text(kBound - 7, 'c') + "@x";  // one more
  const Text text = "A: a@x\r\n" + atBound + "\r\n" + overBound + "\r\nB: b@y\n" + overBound +
                    "\n" + overBound + "\rC: c@z\r\n" + overBound;
  const std::vector<Text> expected = {"a@x", atBound.substr(4), "b@y", "c@z"};
  for (std::size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize) {
    std::vector<Text> found;
    const auto onAddress = [&found](std::string_view address) { found.emplace_back(address); };
    LineAddresses lines(kBound);
    for (std::size_t at = 0; at < text.size(); at += pieceSize)
      lines.Feed(std::string_view(text).substr(at, pieceSize), onAddress);
    lines.Finish(onAddress);
    ASSERT_EQ(found, expected) << "pieces of " << pieceSize;
  }
}

// The count of the entries whose address a line of the book has, the book taken in pieces.
std::size_t AlsoInBook(const std::vector<Text>& entries, const Text& book, std::size_t piece = 7) {
  BookAddressCount count;
  for (const Text& entry : entries)
    count.AddEntry(entry);
  for (std::size_t at = 0; at < book.size(); at += piece)
    count.TakeBook(std::string_view(book).substr(at, piece));
  return count.Finish();
}

TEST(BookAddressCountTest, CountsTheEntriesThatTheBookHas) {
  const std::vector<Text> entries = {"A: one@x", "B: ONE@X", "C: two@x",
                                     "D: three@x\t0\t\t\t\t\tnote", "E: four@x"};
  const Text book =
      "GROUP Import202612311200\r\nOld: One@x\r\nOld again: one@X\r\nOld: three@x\r\nEND "
      "GROUP\r\nOther: two@y\nOther: four@x2\rOther: 4four@x";
  // one@x for A and B (once, though two lines have it), three@x for D.
  for (const std::size_t piece : {1u, 5u, 1000u})
    EXPECT_EQ(AlsoInBook(entries, book, piece), 3u) << piece;
  EXPECT_EQ(AlsoInBook(entries, ""), 0u);
  // An entry named "GROUP ..." has its address; the book's group header has none.
  EXPECT_EQ(AlsoInBook({"GROUP Sales: s@x", "B: t@x"}, "Old: s@x\r\nGROUP Sales: t@x\r\n"), 1u);
  EXPECT_EQ(AlsoInBook({}, book), 0u);
}

// However often the entries repeat an address, each of them counts.
TEST(BookAddressCountTest, CountsEveryRepetitionOfAnAddress) {
  for (const std::size_t repeats : {1u, 254u, 255u, 256u, 1000u}) {
    SCOPED_TRACE(repeats);
    std::vector<Text> entries;
    for (std::size_t i = 0; i < repeats; ++i)
      entries.push_back("N" + std::to_string(i) + ": same@x");
    entries.push_back("Z: other@x");
    EXPECT_EQ(AlsoInBook(entries, "Old: SAME@x\r\nOld: same@x\r\n"), repeats);
  }
}

TEST(KnownAddressesTest, SkipsWhatTheBookOrAnEarlierEntryHas) {
  KnownAddresses known;
  known.TakeBook("GROUP Import202612311200\r\nOld: Known@Exa");
  known.TakeBook("mple.JP\t0\t\t\t\t\tnote\r\nEND GROUP");
  known.FinishBook();
  struct Case {
    std::string_view entry;
    bool admitted;
  } const cases[] = {
      {"A: known@example.jp", false},
      {"B: new@example.jp", true},
      {"C: NEW@EXAMPLE.JP", false},
      {"D: new@example.jp ", true},
      {"E: ", true},
      {"F: ", false},
      {"G: knownexample.jp", true},
      {"GROUP Sales: s@x", true},  // an entry named so has its address
      {"H: s@x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.entry));
    EXPECT_EQ(known.Admit(c.entry), c.admitted);
  }
}

// Only ASCII letters meet their other case: the bytes around them, those of the other half of
// the code page and the second bytes of double-byte characters are compared as they are.
// Lengths around the eight bytes taken at a time.
TEST(KnownAddressesTest, OnlyAsciiLettersAreComparedInEitherCase) {
  testing::ScopedLeadBytes cp932(CodePage932LeadBytes());
  struct Case {
    Text a;
    Text b;
    bool same;
  } const cases[] = {
      {"abcdefghijklmnopqrstuvwxyz@x", "ABCDEFGHIJKLMNOPQRSTUVWXYZ@X", true},
      {"a@x", "A@X", true},
      {"abcdefg", "ABCDEFG", true},
      {"abcdefgh", "ABCDEFGH", true},
      {"abcdefghi", "ABCDEFGHi", true},
      {"abcdefghijklmno@", "abcdefghijklmnO@", true},
      {"abcdefghijklmnop@", "ABCDEFGHIJKLMNOP@", true},
      {"abcdefghijklmnopqrstuvwxyz0123456789@x", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@X", true},
      {"`@x", "@@x", false},  // 0x60 and 0x40
      {"{@x", "[@x", false},  // 0x7B and 0x5B
      {"\xE1@x", "\xC1@x", false},
      {"\x82\x81@x", "\x82\x61@x", false},  // ａ (82 81) is no a
      {"\x82\x81@x", "\x82\x81@X", true},
      {"\x83\x41@x", "\x83\x61@x", false},  // ア (83 41) is no ヂ (83 61)
      {"\x93\x63@y", "\x93\x43@y", false},  // 田 (93 63) is no 鼎 (93 43)
      {"\x83\x61@x", "\x83\x61@X", true},
      {"\x83\x61\x83\x61@example.jp", "\x83\x61\x83\x41@example.jp", false},
      {"abcdefghijklmnop\x83\x61@x", "ABCDEFGHIJKLMNOP\x83\x61@X", true},
      {"abcdefghijklmnop\x83\x61@x", "ABCDEFGHIJKLMNOP\x83\x41@X", false},
      {"\x83\x83\x61", "\x83\x83\x41", true},  // 83 83 is ャ: the a after it is a letter
      // A character across two words of eight bytes, and the padded last ones of a long address.
      {"abcdefg\x83\x61"
       "bcdefgh@x",
       "ABCDEFG\x83\x61"
       "BCDEFGH@X",
       true},
      {"abcdefg\x83\x61"
       "bcdefgh@x",
       "ABCDEFG\x83\x41"
       "BCDEFGH@X",
       false},
      {"\x8E\x52xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxa", "\x8E\x52XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXA", true},
      {"\x8E\x52xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxa", "\x8E\x52xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxb", false},
      {"\x83\x41"
       "abc",
       "\x83\x41"
       "abc\0"s,
       false},
      {"abc", "abcd", false},
      {"abcdefgh", "abcdefgh\0"s, false},
      {"abcdefghijklmnopq", "abcdefghijklmnopr", false},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456788", false},
      {"xbcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456789", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    KnownAddresses known;
    EXPECT_TRUE(known.Admit("A: " + c.a));
    EXPECT_EQ(known.Admit("B: " + c.b), !c.same);
  }
}

// The table grows as the addresses come: each is known once it has been given, never before.
TEST(KnownAddressesTest, KnowsManyAddresses) {
  KnownAddresses known;
  constexpr int kAddresses = 200000;
  for (int i = 0; i < kAddresses; ++i)
    ASSERT_TRUE(known.Admit("N: a" + std::to_string(i) + "@x")) << i;
  for (int i = 0; i < kAddresses; i += 7)
    ASSERT_FALSE(known.Admit("N: A" + std::to_string(i) + "@X")) << i;
}

}  // namespace
}  // namespace selvane
