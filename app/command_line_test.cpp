#include "app/command_line.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

TEST(SplitCommandLineTest, FollowsTheQuoteRules) {
  struct Case {
    Text commandLine;
    std::vector<Text> arguments;
  } const cases[] = {
      {"", {}},
      {"import.exe", {}},
      {"import.exe a.csv", {"a.csv"}},
      {"  import.exe\ta.csv   b.txt  ", {"a.csv", "b.txt"}},
      {"import.exe \"\" a.csv b.txt", {"a.csv", "b.txt"}},  // a lone pair of quotes is skipped
      {"import.exe \"\"\"\" a.csv", {"a.csv"}},
      {"import.exe \"C:\\My Files\\book.csv\"", {"C:\\My Files\\book.csv"}},
      {"import.exe C:\\\"My Files\"\\book.csv", {"C:\\My Files\\book.csv"}},
      {"\"C:\\Program Files\\import.exe\" a.csv", {"a.csv"}},
      {"import.exe a\"\"b", {"ab"}},
      {"import.exe a.csv \"", {"a.csv"}},  // a lone quote at the end is an empty item
      {"import.exe \"open", {"open"}},     // a quoted stretch may run to the end
      {"import.exe \"a b\"c d", {"a bc", "d"}},
      {"import.exe \x83\x5C\x83\x74\x83\x67.csv", {"\x83\x5C\x83\x74\x83\x67.csv"}},
      {"import.exe a b c", {"a", "b", "c"}},
      {"import.exe\x01"
       "a\x1F"
       "b",
       {"a", "b"}},
      {"import.exe " + Text(300, 'x'), {Text(300, 'x')}},  // arguments are never cut
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitCommandLine(c.commandLine), c.arguments) << c.commandLine;
}

TEST(ProgramArgumentsTest, SkipsEmptyArgumentsOfAnArgumentList) {
  EXPECT_EQ(ProgramArguments(std::vector<Text>{"", "a.csv", "", "b"}),
            (std::vector<Text>{"a.csv", "b"}));
  EXPECT_EQ(ProgramArguments(std::vector<Text>{"a b", "\"c\""}),
            (std::vector<Text>{"a b", "\"c\""}));  // already split: quotes are bytes
  EXPECT_EQ(ProgramArguments(Text("x.exe \"\" a.csv")), std::vector<Text>{"a.csv"});
}

}  // namespace
}  // namespace selvane
