#include "text/line_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;
using testing::Escaped;

// Feeds the text to the stage (a LineSplitter or a CrLfLineEnds) in pieces cut at the given
// positions, then finishes it.
template <typename Stage, typename Out>
void FeedInPieces(Stage& stage, std::string_view text, const std::vector<std::size_t>& cuts,
                  Out&& out) {
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    stage.Feed(text.substr(from, cut - from), out);
    from = cut;
  }
  stage.Feed(text.substr(from), out);
  stage.Finish(out);
}

// The lines of the text, fed in pieces cut at the given positions.
std::vector<Text> Split(std::string_view text, const std::vector<std::size_t>& cuts) {
  std::vector<Text> lines;
  LineSplitter splitter;
  FeedInPieces(splitter, text, cuts, [&lines](std::string_view line) { lines.emplace_back(line); });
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

// The text as its lines are saved, each followed by CR LF: what CrLfLineEnds must give.
Text SavedLines(std::string_view text) {
  Text saved;
  for (const Text& line : Split(text, {}))
    saved += line + "\r\n";
  return saved;
}

// The text through CrLfLineEnds, fed in pieces cut at the given positions.
Text WithCrLf(std::string_view text, const std::vector<std::size_t>& cuts) {
  Text out;
  CrLfLineEnds lineEnds;
  FeedInPieces(lineEnds, text, cuts, [&out](std::string_view bytes) { out += bytes; });
  return out;
}

TEST(CrLfLineEndsTest, GivesTheSavedLinesWhereverThePiecesAreCut) {
  const Text texts[] = {
      "a\r\nb\rc\nd", "a\n\rb", "a\r\r\nb\r\n", "\r\n",        "\n",       "\r", "\r\r",
      "\n\n",         "",       "no line end",  "x\0y\r\n\0"s, "\n\r\n\r",
  };
  for (const Text& text : texts) {
    const Text expected = SavedLines(text);
    EXPECT_EQ(WithCrLf(text, {}), expected) << Escaped(text);
    for (std::size_t first = 0; first <= text.size(); ++first) {
      for (std::size_t second = first; second <= text.size(); ++second)
        EXPECT_EQ(WithCrLf(text, {first, second}), expected) << Escaped(text);
    }
  }
}

// Long runs of lines that end in CR LF, which pass in blocks, with a line end to mend here and
// there: anywhere in a block, at its edges, and across the pieces' edges.
TEST(CrLfLineEndsTest, MendsTheLineEndsBetweenLongRuns) {
  std::mt19937 random(20261215);
  const char bytes[] = {'a', 'b', '\x81', '\0', ' '};
  for (int round = 0; round < 200; ++round) {
    Text text;
    while (text.size() < 3000) {
      const std::size_t length = random() % 150;
      for (std::size_t i = 0; i < length; ++i)
        text += bytes[random() % sizeof bytes];
      const std::uint32_t end = random() % 20;
      text += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 ? "\n\r" : "\r\n";
    }
    if (random() % 2 == 0)
      text.pop_back();
    std::vector<std::size_t> cuts;
    for (std::size_t cut = random() % 700; cut < text.size(); cut += 1 + random() % 700)
      cuts.push_back(cut);
    EXPECT_EQ(WithCrLf(text, cuts), SavedLines(text)) << "round " << round;
  }
}

}  // namespace
}  // namespace selvane
