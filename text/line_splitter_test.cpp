#include "text/line_splitter.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;
using testing::Escaped;

// The lines of the text, fed in pieces cut at the given positions.
std::vector<Text> Split(std::string_view text, const std::vector<std::size_t>& cuts) {
  std::vector<Text> lines;
  const auto add = [&lines](std::string_view line) { lines.emplace_back(line); };
  LineSplitter splitter;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    splitter.Feed(text.substr(from, cut - from), add);
    from = cut;
  }
  splitter.Feed(text.substr(from), add);
  splitter.Finish(add);
  return lines;
}

TEST(LineSplitterTest, LineEndsWhereverThePiecesAreCut) {
  struct Case {
    Text text;
    std::vector<Text> lines;
  } const cases[] = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR: two line ends
      {"a\r\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
      {"long line without end", {"long line without end"}},
      {"x\0y\r\n\0"s, {"x\0y"s, "\0"s}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.text, {}), c.lines) << Escaped(c.text);
    // Every way of cutting it in two and in three pieces gives the same lines.
    for (std::size_t first = 0; first <= c.text.size(); ++first) {
      EXPECT_EQ(Split(c.text, {first}), c.lines) << Escaped(c.text) << " cut at " << first;
      for (std::size_t second = first; second <= c.text.size(); ++second)
        EXPECT_EQ(Split(c.text, {first, second}), c.lines) << Escaped(c.text);
    }
  }
}

}  // namespace
}  // namespace selvane
