/*
 * Checks how TStringList splits bytes into lines, edits them and writes them back with CR LF, and
 * how it loads and saves files. The tests in memory compare the lines as well as the joined text,
 * because the list keeps one text and the end offset of each line, and the two must agree after an
 * edit. The file tests run on real files in a TempFolder through a ScriptedPlatform, which can
 * make a chosen call fail and counts the open files.
 */
#include "text/string_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/scripted/scripted_platform.h"
#include "text/errors.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;

using testing::Escaped;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Copies the lines, since operator[] gives views and a later edit of the list could leave those
// dangling.
std::vector<Text> Lines(const TStringList& list) {
  std::vector<Text> lines;
  for (std::size_t i = 0; i < list.Count(); ++i)
    lines.emplace_back(list[i]);
  return lines;
}

// A CR pairs only with a LF directly behind it: in "a\r\r\nb" the first CR ends "a" and the CR LF
// ends an empty line. The byte 1A is ordinary content and does not end the text.
TEST(StringListTest, SplitsAtEveryKindOfLineEnd) {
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
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.bytes, NulBytes::kEndText);
    EXPECT_EQ(Lines(list), c.lines) << Escaped(c.bytes);
  }
}

TEST(StringListTest, NulEndsTheTextOrIsKept) {
  // The length is given because the literal holds NULs: without it the text would stop after "a"
  // and both modes would give the same line.
  const Text bytes("a\0b\r\nc\0\r\nd", 10);
  TStringList list;
  list.SetText(bytes, NulBytes::kEndText);
  EXPECT_EQ(Lines(list), std::vector<Text>{"a"});
  list.SetText(bytes, NulBytes::kKeep);
  EXPECT_EQ(Lines(list), (std::vector<Text>{"a\0b"s, "c\0"s, "d"}));
}

TEST(StringListTest, TextEndsEveryLineInCrLf) {
  TStringList list;
  EXPECT_EQ(list.GetText(), "");
  list.Add("a");
  list.Add("");
  list.Add("\0"s);
  EXPECT_EQ(list.GetText(), "a\r\n\r\n\0\r\n"s);
}

// A line break inside a line would split it in the saved text: it becomes a space.
TEST(StringListTest, ALineHoldsNoLineBreak) {
  TStringList list;
  // Each byte is replaced by itself, so the CR LF at the end leaves two spaces, not one.
  list.Add("a\rb\nc\r\n");
  list.Insert(0, "\n\x95\x5C\r");  // 表 (95 5C) is no line break, nor is its second byte
  EXPECT_EQ(list.GetText(), " \x95\x5C \r\na b c  \r\n");
  EXPECT_EQ(Lines(list), (std::vector<Text>{" \x95\x5C ", "a b c  "}));
}

TEST(StringListTest, EditsKeepOrderAndDuplicates) {
  TStringList list;
  list.Add("b");
  list.Add("b");
  list.Insert(0, "a");
  list.Add("c");
  // The list is a, b, b, c here; index 2 is the second "b", and the first one stays.
  list.Delete(2);
  TStringList more;
  more.Add("a");
  list.AddStrings(more);
  EXPECT_EQ(Lines(list), (std::vector<Text>{"a", "b", "c", "a"}));
  list.Truncate(2);
  EXPECT_EQ(Lines(list), (std::vector<Text>{"a", "b"}));
  // Lines of other lengths in the middle: every line and the text stay in step.
  list.Insert(1, "long line");
  // The index equals Count() here, which is still a valid place: the line goes to the end.
  list.Insert(3, "");
  list.Insert(9, "end");  // past the end: added
  EXPECT_EQ(Lines(list), (std::vector<Text>{"a", "long line", "b", "", "end"}));
  list.Delete(1);
  EXPECT_EQ(list.GetText(), "a\r\nb\r\n\r\nend\r\n");
  // Four lines are left, so 4 is the first index out of range.
  EXPECT_THROW(list[4], std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.GetText(), "");
}

TEST(StringListTest, LoadsAFileAndNamesItWhenItCannot) {
  TempFolder folder;
  platform::ScriptedPlatform system;
  WriteFile(folder / "in", "x\r\ny\nz"s);
  TStringList list;
  // This line must be gone after the load, which replaces and does not append.
  list.Add("stale");
  list.LoadFromFile(system, folder / "in");
  EXPECT_EQ(Lines(list), (std::vector<Text>{"x", "y", "z"}));

  try {
    list.LoadFromFile(system, folder / "absent");
    FAIL() << "no error";
  } catch (const Error& error) {
    // ﾌｧｲﾙ <path> は開けません
    EXPECT_EQ(error.message().Flat(), "\xCC\xA7\xB2\xD9 " + (folder / "absent") +
                                          " \x82\xCD\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1");
  }
  // Covers both loads: the one that succeeded and the one that could not open its file.
  EXPECT_EQ(system.openFiles, 0);
}

TEST(StringListTest, ReadFailureIsAnErrorAndClosesTheFile) {
  TempFolder folder;
  platform::ScriptedPlatform system;
  WriteFile(folder / "in", "x");
  // The open still succeeds and the read fails, so the count below shows that the file is closed
  // on the error path too.
  system.FailCall(platform::FileCall::kRead, 23);
  TStringList list;
  EXPECT_THROW(list.LoadFromFile(system, folder / "in"), Error);
  EXPECT_EQ(system.openFiles, 0);
}

TEST(StringListTest, SaveWritesTheWholeTextAndKeepsTheBackup) {
  TempFolder folder;
  platform::ScriptedPlatform system;
  TStringList list;
  list.Add("one");
  list.SaveToFile(system, folder / "book");
  EXPECT_EQ(ReadFile(folder / "book"), "one\r\n");

  // The backup name is already taken, so the save has to replace that file; afterwards it holds
  // "one", the text from before this save.
  WriteFile(folder / "book.bak", "older backup");
  list.Add("two");
  list.SaveToFile(system, folder / "book", folder / "book.bak");
  EXPECT_EQ(ReadFile(folder / "book"), "one\r\ntwo\r\n");
  EXPECT_EQ(ReadFile(folder / "book.bak"), "one\r\n");
  EXPECT_EQ(folder.Names(), (std::vector<Text>{"book", "book.bak"}));  // no file left behind
}

TEST(StringListTest, AnEmptyListSavesAnEmptyFile) {
  TempFolder folder;
  platform::ScriptedPlatform system;
  WriteFile(folder / "book", "previous");
  // No lines means a file of zero bytes, not a missing file, and the previous content still goes
  // to the backup.
  TStringList().SaveToFile(system, folder / "book", folder / "book.bak");
  EXPECT_EQ(ReadFile(folder / "book"), "");
  EXPECT_EQ(ReadFile(folder / "book.bak"), "previous");
}

}  // namespace
}  // namespace selvane
