#include <gtest/gtest.h>

#include "platform/scripted/scripted_platform.h"
#include "readers/reader_test_support.h"
#include "readers/readers.h"
#include "text/errors.h"
#include "text/held_text.h"
#include "text/messages.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using testing::Escaped;
using testing::ScopedLeadBytes;
using testing::TempFolder;
using testing::WriteFile;

const Text kLabel = messages::kLabelFullWidth;      // 電子メール アドレス :
const Text kHalfLabel = messages::kLabelHalfWidth;  // 電子ﾒｰﾙ ｱﾄﾞﾚｽ :

// For tests that build the source in a loop and want to name the varied line, not the whole
// source, when a check fails.
std::vector<Text> ImportListingBytes(const Text& bytes) {
  return testing::ReadEntries(ImportTextListing, bytes);
}

// The address is trimmed, but the name is kept as it stands, trailing space included. No empty
// line is needed between blocks: the line that ends the addresses moves into the label position
// and then becomes the next name.
TEST(ImportTextListingTest, AddressesBelowALabelTakeTheNameAboveIt) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportTextListing,
      {
          {testing::CrLfLines(
               {"Name A", kLabel, "  a@x\t", "b@y", "", "Name B", kHalfLabel, "c@z", "Phone 123"}),
           {"Name A: a@x", "Name A: b@y", "Name B: c@z"}},
          {testing::CrLfLines({"Name A ", kLabel, "a@x"}), {"Name A : a@x"}},
          {testing::CrLfLines({"", kLabel, "a@x"}), {": a@x"}},
          {testing::CrLfLines({"Name A", kLabel, " mail a@x (home) "}),
           {"Name A: mail a@x (home)"}},
          {testing::CrLfLines({"Heading", "", "Name A", kLabel, "a@x", "Name B", kLabel, "b@y"}),
           {"Name A: a@x", "Name B: b@y"}},
          // The file ends right after an address, with or without a line end.
          {testing::CrLfLines({"Name A", kLabel}) + "a@x", {"Name A: a@x"}},
      });
}

TEST(ImportTextListingTest, OnlyTheExactLabelCounts) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  // The label is 21 bytes, so the first 20 are everything before the colon: 10 for the first word,
  // a space, 8 for the second word, a space.
  const Text fullWidthColon = kLabel.substr(0, 20) + "\x81\x46";  // "：" in place of ":"
  // Both cuts fall after the third character: 6 bytes in the full-width label, but 5 in the
  // half-width one, where the third character takes a single byte.
  const Text mixed = kLabel.substr(0, 6) + kHalfLabel.substr(5);  // 電子メ then ｰﾙ ｱﾄﾞﾚｽ :
  // The Text around the last element is needed: the list's type is deduced, so its elements must
  // all have one type.
  for (const Text& notALabel : {kLabel + " ", kLabel + "\t", " " + kLabel, fullWidthColon, mixed,
                                Text("Email Address :")}) {
    EXPECT_EQ(ImportListingBytes(testing::CrLfLines({"Name A", notALabel, "a@x"})),
              std::vector<Text>{})
        << Escaped(notALabel);
  }
}

TEST(ImportTextListingTest, TheFirstLineWithoutAnAtSignEndsTheAddresses) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportTextListing,
      {
          {testing::CrLfLines({"Name A", kLabel, "", "a@x"}), {}},
          {testing::CrLfLines({"Name A", kLabel, "a@x", "(private)", "b@y"}), {"Name A: a@x"}},
          // 院 is 89 40: its second byte is no at sign.
          {testing::CrLfLines({"Name A", kLabel, "a@x", "\x89\x40", "b@y"}), {"Name A: a@x"}},
          {testing::CrLfLines({"Name A", kLabel, "\x89\x40@x"}), {"Name A: \x89\x40@x"}},
      });
}

// The bytes 89 40 now hold an at sign, so that line becomes an address itself and no longer ends
// the block; b@y below it is taken too.
TEST(ImportTextListingTest, WithoutLeadBytesEveryAtSignCounts) {
  ScopedLeadBytes none{LeadByteSet()};
  testing::ExpectEntries(ImportTextListing,
                         {
                             {testing::CrLfLines({"Name A", kLabel, "a@x", "\x89\x40", "b@y"}),
                              {"Name A: a@x", "Name A: \x89\x40", "Name A: b@y"}},
                         });
}

// In the last case the block under the first label ends at the second label. The window then holds
// the first label as name and the second as label, so b@y gets a label for its name.
TEST(ImportTextListingTest, TheWindowMovesOnByOneLine) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportTextListing,
      {
          {"", {}},
          {testing::CrLfLines({"Name A"}), {}},
          {testing::CrLfLines({"Name A", kLabel}), {}},
          {testing::CrLfLines({kLabel, "a@x", "b@y"}),
           {}},  // the first line is never taken for a label
          {testing::CrLfLines({"Name A", kLabel, kLabel, "a@x"}), {kLabel + ": a@x"}},
          {testing::CrLfLines({"Name A", kLabel, "a@x", kLabel, "b@y"}),
           {"Name A: a@x", kLabel + ": b@y"}},
      });
}

// In the second source the single CR stops LF from ending lines, so everything is one line, taken
// as the name, and no address follows.
TEST(ImportTextListingTest, TheLineReaderDecidesWhereTheInputEnds) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportTextListing,
      {
          // Without any CR, LF ends the lines.
          {"Name A\n" + kLabel + "\na@x\n", {"Name A: a@x"}},
          {"Name A\n" + kLabel + "\na@x\r\n", {}},
          {"Name A\r\n" + kLabel + "\r\na@x\nb\r\n", {"Name A: a@x b"}},
          {"Name A\r" + kLabel + "\ra@x\r", {"Name A: a@x"}},
          {testing::CrLfLines({"Name A", kLabel, "a@x"}) + "\x1A" + testing::CrLfLines({"b@y"}),
           {"Name A: a@x"}},
      });
}

// Thunderbird's tab-separated export, with its header row in the first line.
const Text kTabHeader =
    "First Name\tLast Name\tDisplay Name\tNickname\tPrimary Email\tSecondary Email\tNotes\t";
// A Text, so that the string literals in the expected entries can be joined to it with +.
const Text kBreak = kNotesBreak;

TEST(ImportTextListingTest, ATableWithAHeaderRowIsReadByItsColumns) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportTextListing,
      {
          {testing::CrLfLines({kTabHeader,
                               "Taro\tYamada\tTaro Yamada\t\ttaro@x\tt@y\t\"He said \"\"hi\"\"",
                               "bye, then\"\t", "Hanako\tSuzuki\t\t\thanako@x\t\t\t"}),
           {"Taro Yamada: taro@x" + kBreak + "He said \"hi\"\\nbye, then",
            "Taro Yamada: t@y" + kBreak + "He said \"hi\"\\nbye, then", "Hanako Suzuki: hanako@x"}},
          // Commas are no separators here.
          {testing::CrLfLines({kTabHeader, "A,B\t\tC,D\t\ta@x,b@y\t\t"}), {"C,D: a@x,b@y"}},
          // Lines as the listing has them: a LF alone ends them only in a file without a CR, and
          // is a line break of the notes elsewhere; 0x1A ends the input.
          {kTabHeader + "\nA\t\t\t\ta@x\t\tone\ntwo\"\n", {"A: a@x" + kBreak + "one"}},
          {kTabHeader + "\r\nA\t\t\t\ta@x\t\tone\ntwo\r\n", {"A: a@x" + kBreak + "one\\ntwo"}},
          {testing::CrLfLines({kTabHeader, "A\t\t\t\ta@x\t\t\"open"}) + "\x1A" +
               testing::CrLfLines({"B\t\t\t\tb@y\t\t"}),
           {"A: a@x" + kBreak + "open"}},
          // The column names of every language that the CSV reader knows.
          {testing::CrLfLines(
               {"Vorname\tNachname\tE-Mail-Adresse\tE-Mail: Angezeigter Name\tNotizen",
                "Christian\tBaumann\tc@example.de\tChristian (c@example.de)\tKunde"}),
           {"Christian Baumann: c@example.de" + kBreak + "Kunde"}},
      });
}

// A record of the table holds its kept fields up to the bound, and a field of no role not at all,
// however long its line. Past the bound the run ends.
TEST(ImportTextListingTest, WhatARecordOfATableHoldsIsBounded) {
  const Text header = "Name\tE-mail\tNotes\tOther\r\n";
  EXPECT_EQ(
      ImportListingBytes(header + "A\ta@x\tn\t" + Text(kLargestHeld + 1, 'o') + "\r\nB\tb@y\r\n"),
      (std::vector<Text>{"A: a@x" + kBreak + "n", "B: b@y"}));
  const Text notes(kLargestHeld - 4, 'n');  // with "A" and "a@x", as much as is held
  EXPECT_EQ(ImportListingBytes(header + "A\ta@x\t" + notes + "\r\nB\tb@y\r\n"),
            (std::vector<Text>{"A: a@x" + kBreak + notes, "B: b@y"}));
  EXPECT_EQ(testing::ErrorOf(ImportTextListing, header + "A\ta@x\t" + notes + "n\r\nB\tb@y\r\n"),
            messages::kOutOfMemory);
  // A line comes in parts where it crosses the line reader's buffer's boundary: a doubled quote,
  // or the line end, on either side of it reads as in one piece.
  const Text start = header + "A\ta@x\t\"";
  for (std::size_t at = 65536 - 3; at <= 65536 + 3; ++at) {
    const Text filler(at - start.size(), 'n');
    EXPECT_EQ(ImportListingBytes(start + filler + "\"\"q\"\r\nB\tb@y\r\n"),
              (std::vector<Text>{"A: a@x" + kBreak + filler + "\"q", "B: b@y"}))
        << at;
    EXPECT_EQ(ImportListingBytes(start + filler + "\"\r\n\r\nB\tb@y\r\n"),
              (std::vector<Text>{"A: a@x" + kBreak + filler, "B: b@y"}))
        << at;
  }
}

TEST(ImportTextListingTest, AnyOtherFirstLineIsTheNameOfAListing) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportTextListing,
      {
          // Two plain fields, commas, an at sign, a quote left open, no address column.
          {testing::CrLfLines({"Name\tE-mail Address", kLabel, "a@x"}),
           {"Name\tE-mail Address: a@x"}},
          {testing::CrLfLines({"Name,Notes,E-mail", kLabel, "a@x"}), {"Name,Notes,E-mail: a@x"}},
          {testing::CrLfLines({"Name\tNotes\tE-mail\tme@x", kLabel, "a@x"}),
           {"Name\tNotes\tE-mail\tme@x: a@x"}},
          {testing::CrLfLines({"\"Name\tNotes\tE-mail", kLabel, "a@x\"\tb"}),
           {"\"Name\tNotes\tE-mail: a@x\"\tb"}},
          {testing::CrLfLines({"Name\tPhone\tNotes", kLabel, "a@x"}), {"Name\tPhone\tNotes: a@x"}},
          // The header must be the first line, with tabs, and of three fields or a quoted one:
          // what the CSV reader looks for beyond that is not looked for here.
          {testing::CrLfLines({"", kTabHeader, "A\t\t\t\ta@x\t\t"}), {}},
          {testing::CrLfLines({"Title", kTabHeader, "A\t\t\t\ta@x\t\t"}), {}},
          {testing::CrLfLines({"Name;E-mail;Notes", kLabel, "a@x"}), {"Name;E-mail;Notes: a@x"}},
          {testing::CrLfLines({"email\tname", kLabel, "a@x"}), {"email\tname: a@x"}},
      });
}

TEST(ImportTextListingTest, AFailedReadKeepsTheLinesSoFarAndClosesTheFile) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  TempFolder folder;
  const Text source = folder / "in.txt";
  WriteFile(source, testing::CrLfLines({"Name A", kLabel, "a@x", "b@y"}));
  platform::ScriptedPlatform system;
  system.FailCall(platform::FileCall::kRead, 23, 2);
  // Kept outside the try block, since the entries added before the error are checked after it.
  EntryLines list;
  try {
    // The default line ends, kCr, suit this CR LF source.
    ImportTextListing(ReaderRun{system, system, source, list});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.message().Flat(), "I/O \xB4\xD7\xB0 (23)");
  }
  // An ASSERT, because list[1] below needs two entries. Having b@y here shows that each address is
  // added as soon as its line is read, before the reader asks for more input.
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[1], "Name A: b@y");
  // The error skips the Close at the end of ImportTextListing, so the file has to be closed
  // without it.
  EXPECT_EQ(system.openFiles, 0);
}

}  // namespace
}  // namespace selvane
