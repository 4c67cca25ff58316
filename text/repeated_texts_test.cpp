#include "text/repeated_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "text/test_support.h"

namespace selvane {
namespace {

// Which of the texts repeat an earlier one, as a string of 0 and 1.
std::string RepeatsOf(const std::vector<Text>& texts) {
  RepeatedTexts repeats;
  repeats.Find(texts.size(), [&texts](std::size_t i) { return std::string_view(texts[i]); });
  std::string marks;
  for (std::size_t i = 0; i < texts.size(); ++i)
    marks += repeats.Repeated(i) ? '1' : '0';
  return marks;
}

TEST(RepeatedTextsTest, MarksEachTextThatAnEarlierOneEquals) {
  testing::ScopedLeadBytes cp932(CodePage932LeadBytes());
  struct Case {
    std::vector<Text> texts;
    std::string repeats;
  } const cases[] = {
      {{}, ""},
      {{"a@x"}, "0"},
      {{"a@x", "b@y", "a@x"}, "001"},
      {{"a@x", "A@X", "a@X"}, "011"},  // ASCII letters in either case
      {{"", "", "a"}, "010"},
      {{"\x82\xA0@x", "\x82\xC0@x", "\x82\xA0@X"}, "001"},  // no other byte is folded
      {{"ab", "a", "abc", "AB"}, "0001"},
      // The second byte of a double-byte character is no letter: ア (83 41) is no ヂ (83 61).
      {{"\x83\x41@x", "\x83\x61@x", "\x83\x61@X", "\x83\x41@X"}, "0011"},
      {{"\x83\x41@x", "\x83\x61@x", "c", "d", "e", "f", "g", "h", "i", "\x83\x61@X"}, "0000000001"},
      // Very many: sorted, the first of equal ones in file order kept.
      {{"k", "j", "i", "h", "g", "f", "e", "d", "c", "b", "a", "K", "a", "B", "k"},
       "000000000001111"},
      {{"x9", "x8", "x7", "x6", "x5", "x4", "x3", "x2", "x1", "X9", "X1", "x10"}, "000000000110"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RepeatsOf(c.texts), c.repeats) << c.repeats;
}

TEST(RepeatedTextsTest, KeepsNoMarkOfAnEarlierUse) {
  RepeatedTexts repeats;
  const std::vector<std::string_view> first = {"a", "a", "a", "a", "a", "a", "a", "a", "a", "a"};
  repeats.Find(first.size(), [&first](std::size_t i) { return first[i]; });
  EXPECT_TRUE(repeats.Repeated(9));
  const std::vector<std::string_view> second = {"a", "b"};
  repeats.Find(second.size(), [&second](std::size_t i) { return second[i]; });
  EXPECT_FALSE(repeats.Repeated(0));
  EXPECT_FALSE(repeats.Repeated(1));
}

}  // namespace
}  // namespace selvane
