#include "text/entry_lines.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace selvane {
namespace {

using namespace std::literals;

std::vector<Text> Lines(const EntryLines& lines) {
  std::vector<Text> all;
  for (std::size_t i = 0; i < lines.Count(); ++i)
    all.emplace_back(lines[i]);
  return all;
}

TEST(EntryLinesTest, TheSavedTextEndsEveryLineInCrLf) {
  EntryLines lines;
  EXPECT_EQ(lines.SavedText(), "");
  lines.Add("a");
  lines.Add("");
  lines.Add("\0"s);
  lines.Add("a");  // duplicates are kept
  EXPECT_EQ(lines.SavedText(), "a\r\n\r\n\0\r\na\r\n"s);
  EXPECT_EQ(Lines(lines), (std::vector<Text>{"a", "", "\0"s, "a"}));
  EXPECT_THROW(lines[4], std::out_of_range);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0u);
  EXPECT_EQ(lines.SavedText(), "");
}

// A line break inside a line would split it in the saved text: it becomes a space.
TEST(EntryLinesTest, ALineHoldsNoLineBreak) {
  EntryLines lines;
  lines.Add("a\rb\nc\r\n");
  lines.Add("\n\x95\x5C\r");  // 表 (95 5C) is no line break, nor is its second byte
  EXPECT_EQ(lines.SavedText(), "a b c  \r\n \x95\x5C \r\n");
  EXPECT_EQ(Lines(lines), (std::vector<Text>{"a b c  ", " \x95\x5C "}));
}

TEST(EntryLinesTest, EachAddedLineIsToldOf) {
  EntryLines lines;
  std::vector<std::size_t> counts;
  lines.OnAdd = [&] {
    counts.push_back(lines.Count());
    if (lines.Count() == 2)
      lines.Clear();  // as the new book takes the lines out
  };
  lines.Add("a");
  lines.Add("b");
  lines.Add("c");
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 1}));
  EXPECT_EQ(lines.SavedText(), "c\r\n");
}

}  // namespace
}  // namespace selvane
