/*
 * Checks the reader of tab-separated address lines at three levels: the field cutter alone, the
 * import over a scripted platform, and the whole program run. Input is given as bytes and the
 * answer to the nickname question is queued beforehand, since the import asks before it opens its
 * source. The import tests compare the entries and the boxes shown; the run tests compare the
 * finished book, or what stays on disk after a failure.
 */
#include "readers/adr.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/scenario.h"
#include "platform/scripted/scripted_platform.h"
#include "readers/reader_test_support.h"
#include "readers/readers.h"
#include "text/errors.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using platform::BoxAnswer;
using platform::FileCall;
using testing::Escaped;
using testing::Exists;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Held as a Text so that string literals can be joined to it with +.
const Text kBreak = kNotesBreak;
// Ctrl+Z: the input ends at this byte, and whatever follows it is not read.
const Text kEof = "\x1A";
// ニックネームを名前欄に付加しますか?
const Text kQuestion =
    "\x83j\x83"
    "b\x83N\x83l\x81[\x83\x80\x82\xF0\x96\xBC\x91O\x97\x93\x82\xC9\x95t\x89\xC1\x82\xB5"
    "\x82\xDC\x82\xB7\x82\xA9?";

// "a\t" and "a" give the same result, so a caller cannot tell an empty last field from a missing
// one. The case with \x81\x40 is a double-byte space: trail bytes in Shift_JIS start at 0x40, so a
// search for the byte 0x09 cannot cut a character in two.
TEST(TakeTabFieldTest, CutsAtTheFirstTab) {
  struct Case {
    Text line;
    Text field;
    Text rest;
  } const cases[] = {
      {"a\tb", "a", "b"},
      {"\tb", "", "b"},
      {"a\t", "a", ""},
      {"a", "a", ""},
      {"", "", ""},
      {"a\t\tb\tc", "a", "\tb\tc"},
      {"\x81\x40\tb", "\x81\x40", "b"},
  };
  for (const Case& c : cases) {
    // A fresh view for each case, because the call moves it on; the text it points into stays in
    // the case table.
    std::string_view rest = c.line;
    EXPECT_EQ(TakeTabField(rest), c.field) << Escaped(c.line);
    EXPECT_EQ(rest, c.rest) << Escaped(c.line);
  }
}

struct AdrResult {
  std::vector<Text> entries;
  std::vector<platform::MessageBoxSettings> boxes;
};

// The answer must be queued before the import starts, as the question is its first step. One
// answer is enough for any number of records.
AdrResult ImportAdrBytes(const Text& bytes, BoxAnswer answer) {
  platform::ScriptedPlatform system;
  system.QueueAnswer(answer);
  std::vector<Text> entries = testing::ReadEntries(ImportAdr, bytes, system);
  return {std::move(entries), system.boxes};
}

// Empty input is enough here: the question does not depend on the file holding a record.
TEST(ImportAdrTest, AsksOnceWhetherTheNicknameGoesIntoTheName) {
  const AdrResult result = ImportAdrBytes("", BoxAnswer::kYes);
  ASSERT_EQ(result.boxes.size(), 1u);
  const platform::MessageBoxSettings& box = result.boxes[0];
  EXPECT_EQ(box.message.Flat(), kQuestion);
  EXPECT_EQ(box.caption.Flat(), "\x8F\xEE\x95\xF1");  // 情報
  EXPECT_EQ(box.icon, platform::BoxIcon::kInformation);
  ASSERT_EQ(box.buttons.size(), 2u);
  EXPECT_EQ(box.buttons[0].answer, BoxAnswer::kYes);
  EXPECT_EQ(box.buttons[1].answer, BoxAnswer::kNo);
  EXPECT_EQ(box.enterAnswer, BoxAnswer::kYes);
  EXPECT_EQ(box.escapeAnswer, BoxAnswer::kNo);
  EXPECT_TRUE(result.entries.empty());
}

TEST(ImportAdrTest, TheAnswerSelectsTheLayout) {
  // Given twice in a row below, to show that the single queued answer applies to the second record
  // as well.
  const Text record = "a@x\tName A\tx3\tNick\tx5\tx6\r\n";
  const Text plain = "Name A: a@x" + kBreak + "x3\\nx5\\nx6";
  struct Case {
    BoxAnswer answer;
    Text entry;
  } const cases[] = {
      {BoxAnswer::kYes, "Name A (Nick): a@x" + kBreak + "x3\\nx5\\nx6"},
      {BoxAnswer::kNo, plain},
      {BoxAnswer::kClosed, plain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImportAdrBytes(record + record, c.answer).entries,
              (std::vector<Text>{c.entry, c.entry}))
        << static_cast<int>(c.answer);
  }
}

// What follows the address decides whether a line is a record. After the address is cut from
// "a@x\t\t", one tab is left, so it is a record with an empty name; after "a@x\t" nothing is left
// and the line is passed over. An empty address does not matter: "\tName A" is still a record.
TEST(ImportAdrTest, RecordsAreCutIntoSixFields) {
  struct Case {
    Text line;
    Text plain;     // nothing: the line is passed over
    Text nickname;  // in the layout with the nickname
  } const cases[] = {
      {"a@x\tName A", "Name A: a@x" + kBreak + "\\n\\n", "Name A (): a@x" + kBreak + "\\n\\n"},
      {"a@x\tName A\tx3\tNick\tx5\tx6\tx7\tx8", "Name A: a@x" + kBreak + "x3\\nx5\\nx6",
       "Name A (Nick): a@x" + kBreak + "x3\\nx5\\nx6"},
      {"\tName A", "Name A: " + kBreak + "\\n\\n", "Name A (): " + kBreak + "\\n\\n"},
      {"a@x\t\t", ": a@x" + kBreak + "\\n\\n", " (): a@x" + kBreak + "\\n\\n"},
      {"a@x\t Name A \t", " Name A : a@x" + kBreak + "\\n\\n",
       " Name A  (): a@x" + kBreak + "\\n\\n"},
      {"a@x\tName A\t\t\t\tx6", "Name A: a@x" + kBreak + "\\n\\nx6",
       "Name A (): a@x" + kBreak + "\\n\\nx6"},
      {"a@x\tName A" + kEof, "Name A: a@x" + kBreak + "\\n\\n",
       "Name A (): a@x" + kBreak + "\\n\\n"},
      {"Heading", "", ""},
      {"", "", ""},
      {"a@x\t", "", ""},
      {"\t", "", ""},
  };
  for (const Case& c : cases) {
    // An empty text can stand for "no entry" because even a record with empty fields yields at
    // least the ": " after the name.
    const auto expected = [](const Text& entry) {
      return entry.empty() ? std::vector<Text>{} : std::vector<Text>{entry};
    };
    EXPECT_EQ(ImportAdrBytes(c.line + "\r\n", BoxAnswer::kNo).entries, expected(c.plain))
        << Escaped(c.line);
    EXPECT_EQ(ImportAdrBytes(c.line + "\r\n", BoxAnswer::kYes).entries, expected(c.nickname))
        << Escaped(c.line);
  }
}

// The second record is the shorter one, so a nickname or notes kept from the first would show in
// it. The line without a tab between them adds no entry.
TEST(ImportAdrTest, NoFieldPassesToTheNextRecord) {
  EXPECT_EQ(
      ImportAdrBytes("a@x\tA\tx3\tN\tx5\tx6\r\nskip me\r\nb@y\tB\r\n", BoxAnswer::kYes).entries,
      (std::vector<Text>{"A (N): a@x" + kBreak + "x3\\nx5\\nx6", "B (): b@y" + kBreak + "\\n\\n"}));
}

// In the last case the single line is cut into a@x, A, "n LF b@y", B and m. B thus lands in the
// nickname's place and, with the answer No, is missing from the entry.
TEST(ImportAdrTest, TheLineReaderDecidesWhereTheInputEnds) {
  struct Case {
    Text bytes;
    std::vector<Text> entries;
  } const cases[] = {
      {"a@x\tA\rb@y\tB", {"A: a@x" + kBreak + "\\n\\n", "B: b@y" + kBreak + "\\n\\n"}},
      {"a@x\tA\r\n" + kEof + "b@y\tB\r\n", {"A: a@x" + kBreak + "\\n\\n"}},
      // Without any CR in the file, LF ends the lines.
      {"a@x\tA\tn\nb@y\tB\tm\n", {"A: a@x" + kBreak + "n\\n\\n", "B: b@y" + kBreak + "m\\n\\n"}},
      // With one CR, LF alone ends no line: the fields run across the lines, each LF in an
      // entry a space.
      {"a@x\tA\tn\nb@y\tB\tm\r\n", {"A: a@x" + kBreak + "n b@y\\nm\\n"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImportAdrBytes(c.bytes, BoxAnswer::kNo).entries, c.entries) << Escaped(c.bytes);
  }
}

// Through the whole run: the question, the book and what an error leaves.
class AdrRunTest : public testing::ScenarioTest {
 public:
  // The base class is constructed first, so its folder already exists here.
  AdrRunTest() { source = folder / "in.adr"; }

  Text source;
};

TEST_F(AdrRunTest, TheAnsweredLayoutReachesTheBook) {
  WriteFile(source, "a@x\tName A\tx3\tNick\r\nb@y\tName B\r\n");
  struct Case {
    BoxAnswer answer;
    Text book;
  } const cases[] = {
      {BoxAnswer::kYes, "GROUP Import202603070905\r\nName A (Nick): a@x" + kBreak +
                            "x3\\n\\n\r\nName B (): b@y" + kBreak + "\\n\\n\r\nEND GROUP\r\n"},
      {BoxAnswer::kClosed, "GROUP Import202603070905\r\nName A: a@x" + kBreak +
                               "x3\\n\\n\r\nName B: b@y" + kBreak + "\\n\\n\r\nEND GROUP\r\n"},
  };
  for (const Case& c : cases) {
    // Named after the answer, so that the second run does not meet the book written by the first.
    const Text book = folder / ("book" + std::to_string(static_cast<int>(c.answer)));
    system.QueueAnswer(c.answer);
    EXPECT_EQ(Start({source, book}), kExitConverted);
    EXPECT_EQ(ReadFile(book), c.book) << static_cast<int>(c.answer);
  }
}

TEST(AdrRunFailureTest, AFailingSourceLeavesTheBookAsItWas) {
  // ﾌｧｲﾙが見つかりません. and ﾌｧｲﾙへのｱｸｾｽが拒否されました.
  const Text notFound =
      "\xCC\xA7\xB2\xD9\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1.";
  const Text denied =
      "\xCC\xA7\xB2\xD9\x82\xD6\x82\xCC\xB1\xB8\xBE\xBD\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82"
      "\xDC\x82\xB5\x82\xBD.";
  // Before the reader, the run opens the source once, reads it to its end (two reads) and
  // closes it to see its character set; the reader's calls come after those.
  struct Case {
    FileCall call;
    int code;
    // Counts the calls of this kind over the whole run, from 1. Two reads are spent on the
    // character set, so the third is the reader's first; likewise the second open and the second
    // close are the reader's.
    int nth;
    Text message;
  } const cases[] = {
      {FileCall::kOpenForReading, platform::errors::kFileNotFound, 2, notFound},  // gone since
      {FileCall::kRead, platform::errors::kAccessDenied, 3, denied},
      {FileCall::kCloseInput, platform::errors::kAccessDenied, 2, denied},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that the list of names at the end holds nothing from the case
    // before.
    TempFolder folder;
    const Text source = folder / "in.adr";
    const Text book = folder / "AddressBook";
    WriteFile(source, "a@x\tName A\r\n");
    // An existing book with content no import would write: any change to it shows.
    WriteFile(book, "old\r\n");
    platform::ScriptedPlatform system;
    system.FailCall(c.call, c.code, c.nth);
    // Needed even where the source cannot be opened, as the question comes before the reader's
    // open.
    system.QueueAnswer(BoxAnswer::kYes);
    system.commandLine = std::vector<Text>{source, book};

    EXPECT_EQ(RunProgram(system), kExitErrorShown);
    // The question comes first, whether or not the file can be read.
    std::vector<Text> messages;
    for (const platform::MessageBoxSettings& box : system.boxes)
      messages.push_back(box.message.Flat());
    EXPECT_EQ(messages, (std::vector<Text>{kQuestion, c.message}));
    EXPECT_EQ(ReadFile(book), "old\r\n");
    // Nothing besides the two files may remain, such as a half-written book under another name.
    EXPECT_EQ(folder.Names(), (std::vector<Text>{"AddressBook", "in.adr"}));
    // Holds for the failing close too: the file must not count as open afterwards.
    EXPECT_EQ(system.openFiles, 0);
  }
}

}  // namespace
}  // namespace selvane
