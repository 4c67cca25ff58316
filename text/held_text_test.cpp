#include "text/held_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

// The message that the call raises, empty where it raises none.
template <typename Call>
Text ErrorOf(const Call& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.message().Flat();
  }
  return {};
}

TEST(HeldTextTest, MayHoldUpToTheBoundAndNoByteMore) {
  const Text outOfMemory = messages::kOutOfMemory;
  const struct {
    std::size_t held;
    std::size_t more;
    bool allowed;
  } cases[] = {
      {0, 0, true},
      {0, kLargestHeld, true},
      {kLargestHeld - 1, 1, true},
      {kLargestHeld, 0, true},
      {kLargestHeld, 1, false},
      {0, kLargestHeld + 1, false},
      {1, kLargestHeld, false},
      {kLargestHeld + 1, 0, false},
      {0, static_cast<std::size_t>(-1), false},  // no sum wraps around
      {kLargestHeld / 2 + 1, static_cast<std::size_t>(-1) - kLargestHeld / 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { HoldMore(c.held, c.more); }), c.allowed ? "" : outOfMemory)
        << c.held << " + " << c.more;
  }
}

TEST(HeldTextTest, AppendsWhatTheBoundAllowsAndNothingElse) {
  Text text(kLargestHeld - 3, 'x');
  AppendHeld(text, "abc");
  EXPECT_EQ(text.size(), kLargestHeld);
  EXPECT_EQ(text.substr(text.size() - 4), "xabc");
  EXPECT_EQ(ErrorOf([&] { AppendHeld(text, "d"); }), messages::kOutOfMemory);
  EXPECT_EQ(text.size(), kLargestHeld);  // nothing of it was appended
  AppendHeld(text, "");
  EXPECT_EQ(text.size(), kLargestHeld);
}

// Appends the pieces to a line, with `unsettled` bytes kept back from the question, and gives
// the text held and the starts that `uses` was asked about.
struct Gathered {
  Text text;
  bool passedOver;
  std::vector<Text> asked;
};

Gathered Gather(const std::vector<Text>& pieces, bool use, std::size_t unsettled = 0) {
  GatheredLine line;
  line.Start();
  std::vector<Text> asked;
  for (const Text& piece : pieces) {
    line.Append(piece, unsettled, [&](std::string_view start) {
      asked.emplace_back(start);
      return use;
    });
  }
  return {Text(line.text()), line.passedOver(), asked};
}

TEST(GatheredLineTest, AsksOnceWhenEnoughIsHeldAndPassesOverWhatIsNotUsed) {
  const std::size_t deciding = GatheredLine::kDecidingBytes;
  const Text start(deciding - 1, 's');
  // Short lines are held whole, and nothing is asked.
  EXPECT_EQ(Gather({"ab", "c"}, false).text, "abc");
  EXPECT_TRUE(Gather({"ab", "c"}, false).asked.empty());
  EXPECT_FALSE(Gather({"ab", "c"}, false).passedOver);

  // Once enough is held, the start is asked about, once.
  const Gathered used = Gather({start, "xy", "z"}, true);
  EXPECT_EQ(used.text, start + "xyz");
  EXPECT_EQ(used.asked, std::vector<Text>{start + "xy"});
  EXPECT_FALSE(used.passedOver);

  const Gathered passed = Gather({start, "xy", "z"}, false);
  EXPECT_EQ(passed.text, "");
  EXPECT_TRUE(passed.passedOver);
  EXPECT_EQ(passed.asked.size(), 1u);

  // The unsettled bytes at the end are kept out of the question.
  const Gathered unsettled = Gather({start, "x", "=="}, true, 2);
  EXPECT_EQ(unsettled.asked, std::vector<Text>{start + "x"});
}

TEST(GatheredLineTest, TakesBackItsLastByteAndStartsAfresh) {
  GatheredLine line;
  const auto use = [](std::string_view) { return true; };
  line.Start();
  line.Append("ab=", 1, use);
  line.PopBack();
  line.Append("c", 0, use);
  EXPECT_EQ(line.text(), "abc");
  line.Start();
  line.Append(Text(GatheredLine::kDecidingBytes, 'x'), 0, [](std::string_view) { return false; });
  EXPECT_TRUE(line.passedOver());
  line.PopBack();  // nothing is held to take back
  line.Append("more", 0, use);
  EXPECT_EQ(line.text(), "");
  line.Start();
  EXPECT_FALSE(line.passedOver());
  line.Append("new", 0, use);
  EXPECT_EQ(line.text(), "new");
}

TEST(GatheredLineTest, HoldsALineUpToTheBound) {
  GatheredLine line;
  line.Start();
  const auto use = [](std::string_view) { return true; };
  line.Append(Text(kLargestHeld, 'x'), 0, use);
  EXPECT_EQ(line.text().size(), kLargestHeld);
  EXPECT_EQ(ErrorOf([&] { line.Append("y", 0, use); }), messages::kOutOfMemory);
}

}  // namespace
}  // namespace selvane
