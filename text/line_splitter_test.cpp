#include "text/line_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "text/errors.h"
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

// The lines of the text joined from the parts that FeedParts gives, fed in pieces cut at the given
// positions; a part that does not end its line must not be empty.
std::vector<Text> JoinedParts(std::string_view text, const std::vector<std::size_t>& cuts) {
  std::vector<Text> lines;
  Text line;
  LineSplitter splitter;
  const auto onPart = [&](std::string_view part, bool ends) {
    EXPECT_TRUE(ends || !part.empty()) << Escaped(Text(text));
    line.append(part);
    if (ends) {
      lines.push_back(line);
      line.clear();
    }
  };
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    splitter.FeedParts(text.substr(from, cut - from), onPart);
    from = cut;
  }
  splitter.FeedParts(text.substr(from), onPart);
  splitter.FinishParts(onPart);
  EXPECT_EQ(line, "") << "a part left without its line's end";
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
    EXPECT_EQ(JoinedParts(c.text, {}), c.lines) << Escaped(c.text);
    // Every way of cutting it in two and in three pieces gives the same lines, whole or in parts.
    for (std::size_t first = 0; first <= c.text.size(); ++first) {
      EXPECT_EQ(Split(c.text, {first}), c.lines) << Escaped(c.text) << " cut at " << first;
      for (std::size_t second = first; second <= c.text.size(); ++second) {
        EXPECT_EQ(Split(c.text, {first, second}), c.lines) << Escaped(c.text);
        EXPECT_EQ(JoinedParts(c.text, {first, second}), c.lines) << Escaped(c.text);
      }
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

// The lines of a file holding the bytes, as the previous book takes them; the CSV reader takes
// them in parts, which must join to the same lines.
std::vector<Text> FileLinesOf(const Text& bytes, NulBytes nulBytes) {
  testing::TempFolder folder;
  testing::WriteFile(folder / "in", bytes);
  platform::ScriptedPlatform system;
  std::vector<Text> lines;
  ReadLinesOfFile(system, folder / "in", nulBytes,
                  [&lines](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(system.openFiles, 0);
  std::vector<Text> joined(1);
  FileLines(system, folder / "in").ReadParts(nulBytes, [&joined](std::string_view part, bool ends) {
    joined.back().append(part);
    if (ends)
      joined.emplace_back();
  });
  joined.pop_back();
  EXPECT_EQ(joined, lines) << Escaped(bytes.substr(0, 40));
  EXPECT_EQ(system.openFiles, 0);
  return lines;
}

TEST(FileLinesTest, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    Text bytes;
    std::vector<Text> lines;
  } const cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"\n\n", {"", ""}},
      {"a\x1A\r\n", {"a\x1A"}},
      // Lines across the pieces read, and longer than the largest.
      {Text(300000, 'x') + "\r\n" + Text(65535, 'y') + "\r", {Text(300000, 'x'), Text(65535, 'y')}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileLinesOf(c.bytes, NulBytes::kEndText), c.lines) << Escaped(c.bytes.substr(0, 40));
}

TEST(FileLinesTest, NulEndsTheTextOrIsKept) {
  const Text bytes("a\0b\r\nc\0\r\nd", 10);
  EXPECT_EQ(FileLinesOf(bytes, NulBytes::kEndText), std::vector<Text>{"a"});
  EXPECT_EQ(FileLinesOf(bytes, NulBytes::kKeep), (std::vector<Text>{"a\0b"s, "c\0"s, "d"}));
}

TEST(FileLinesTest, AFileThatCannotBeOpenedOrReadIsAnError) {
  testing::TempFolder folder;
  testing::WriteFile(folder / "in", "x");
  platform::ScriptedPlatform system;
  const auto ignore = [](std::string_view) {};
  try {
    ReadLinesOfFile(system, folder / "absent", NulBytes::kEndText, ignore);
    FAIL() << "no error";
  } catch (const Error& error) {
    // ﾌｧｲﾙ <path> は開けません
    EXPECT_EQ(error.message().Flat(), "\xCC\xA7\xB2\xD9 " + (folder / "absent") +
                                          " \x82\xCD\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1");
  }
  system.FailCall(platform::FileCall::kRead, 23);
  EXPECT_THROW(ReadLinesOfFile(system, folder / "in", NulBytes::kEndText, ignore), Error);
  EXPECT_EQ(system.openFiles, 0);
}

}  // namespace
}  // namespace selvane
