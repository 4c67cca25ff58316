#include <gtest/gtest.h>

#include <string>

#include "platform/scripted/scripted_platform.h"
#include "readers/reader_test_support.h"
#include "readers/readers.h"
#include "text/errors.h"
#include "text/held_text.h"
#include "text/messages.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;

using testing::Escaped;
using testing::ScopedLeadBytes;
using testing::TempFolder;
using testing::WriteFile;

const Text kBreak = kNotesBreak;

std::vector<Text> ImportCsvBytes(const Text& bytes) {
  return testing::ReadEntries(ImportCsv, bytes);
}

struct CsvCase {
  Text line;
  std::vector<Text> entries;  // nothing: the line is removed
};

void ExpectEachLine(const std::vector<CsvCase>& cases) {
  for (const CsvCase& c : cases) {
    EXPECT_EQ(ImportCsvBytes(c.line + "\r\n"), c.entries) << Escaped(c.line);
  }
}

TEST(ImportCsvTest, RecordLinesBecomeEntryLines) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  ExpectEachLine({
      {"Name A,a@x", {"Name A: a@x"}},
      {"Name A,a@x,Friend", {"Name A: a@x" + kBreak + "Friend"}},
      {"Name A,a@x,x,y", {"Name A: a@x,x" + kBreak + "y"}},
      {"Name A,a@x,", {"Name A: a@x" + kBreak}},
      {"Name A,a@x,b@y", {"Name A: a@x,b@y"}},  // the last at sign stands after the last comma
      {"Yamada,Taro,a@x", {"Yamada: Taro,a@x"}},
      {"Yamada,Taro,a@x,memo", {"Yamada: Taro,a@x" + kBreak + "memo"}},
      {",a@x", {": a@x"}},
      {"Name A ,a@x", {"Name A : a@x"}},
      {"\"Yamada, Taro\",a@x", {"\"Yamada:  Taro\",a@x"}},
      {"Name A,a@x\x1A", {"Name A: a@x\x1A"}},
  });
}

TEST(ImportCsvTest, OtherLinesAreRemoved) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  ExpectEachLine({
      {"a@x,Name A", {}},  // the only comma stands before no at sign
      {"a@x", {}},
      {"", {}},
      {",,,", {}},
      {"Name,E-mail Address", {}},
      {"\x1A", {}},
  });
}

TEST(ImportCsvTest, SecondBytesOfKanjiAreNoAtSignsOrCommas) {
  // 89 40 is the kanji "院", whose second byte is "@"; 81 2C has "," as its second byte.
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  ExpectEachLine({
      {"Name A,\x89\x40", {}},
      {"Name A,a@x,\x89\x40", {"Name A: a@x" + kBreak + "\x89\x40"}},
      {"Name A,a@x\x81\x2C"
       "b",
       {"Name A: a@x\x81\x2C"
        "b"}},
      // A comma that is a second byte still ends the name when it is the first comma byte.
      {"\x81,Name,a@x", {"\x81: Name,a@x"}},
      {"\x81,Name,a@x,n", {"\x81: Name,a@x" + kBreak + "n"}},
      // In a run of lead bytes every other byte begins a character.
      {"N,\x81\x81@a@x\x81\x81\x81@", {"N: \x81\x81@a@x\x81\x81\x81@"}},
      {"N,\x81\x81\x81@", {}},
      {"N,a@x,\x81\x81\x81,", {"N: a@x" + kBreak + "\x81\x81\x81,"}},
      {"N,a@x,\x81\x81,", {"N: a@x,\x81\x81" + kBreak}},
      {"N,a@x\x81", {"N: a@x\x81"}},  // a lead byte at the end of the line stands alone
  });
}

// The marks are looked for block by block from a line's end: a line of forty bytes with its first
// comma, its at sign and its last comma at every place, a full-width space (whose second byte is
// an at sign) in the notes, all in one source.
TEST(ImportCsvTest, TheMarksAtAnyPlaceOfALine) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  constexpr std::size_t kSize = 40;
  Text source;
  std::vector<Text> expected;
  for (const std::size_t comma : {0, 5, 15, 16, 17, 30}) {
    for (std::size_t at = comma + 1; at + 1 < kSize; ++at) {
      for (const std::size_t last : {kSize, at + 1, kSize - 3, kSize - 1}) {
        if (last <= at)
          continue;
        Text line(kSize, 'x');
        line[comma] = ',';
        line[at] = '@';
        if (last + 2 < kSize)
          line.replace(last + 1, 2, "\x81\x40");
        if (last < kSize)
          line[last] = ',';
        source += line + "\r\n";
        const std::string_view view(line);
        const Text name(view.substr(0, comma));
        expected.push_back(last < kSize
                               ? name + ": " + Text(view.substr(comma + 1, last - comma - 1)) +
                                     kBreak + Text(view.substr(last + 1))
                               : name + ": " + Text(view.substr(comma + 1)));
      }
    }
  }
  EXPECT_EQ(ImportCsvBytes(source), expected);
}

TEST(ImportCsvTest, WithoutLeadBytesEveryAtSignCounts) {
  ScopedLeadBytes none{LeadByteSet()};
  ExpectEachLine({
      {"Name A,\x89\x40", {"Name A: \x89\x40"}},
      {"Name A,a@x,\x89\x40", {"Name A: a@x,\x89\x40"}},
      {"Name A,a@x\x81\x2C"
       "b",
       {"Name A: a@x\x81" + kBreak + "b"}},
  });
}

TEST(ImportCsvTest, KeepsTheOrderWhateverTheLineEnds) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const std::vector<Text> expected = {"A: a@x", "B: b@y" + kBreak + "n", "C: c@z"};
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const Text file =
        Text("head,er\r\nA,a@x") + end + "junk" + end + "B,b@y,n" + end + end + "C,c@z";
    EXPECT_EQ(ImportCsvBytes(file), expected) << Escaped(end);
  }
}

TEST(ImportCsvTest, ANulByteEndsTheSource) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  EXPECT_EQ(ImportCsvBytes("A,a@x\r\nB,b@y\0,tail\r\nC,c@z\r\n"s),
            (std::vector<Text>{"A: a@x", "B: b@y"}));
}

TEST(ImportCsvTest, AMillionLinesToRemove) {
  // Each removal must not shift the rest of the list.
  Text file;
  for (int i = 0; i < 1000000; ++i)
    file += "no record\r\n";
  file += "Last,l@x\r\n";
  EXPECT_EQ(ImportCsvBytes(file), std::vector<Text>{"Last: l@x"});
}

// ---- Files whose first record is a header row: read by their columns

// clang-format off
// 山田, 太郎, 鈴木, 花子
const Text kYamada = "\x8E\x52\x93\x63";
const Text kTaro = "\x91\xBE\x98\x59";
const Text kSuzuki = "\x97\xE9\x96\xD8";
const Text kHanako = "\x89\xD4\x8E\x71";
// 電子メール
const Text kDenshiMail = "\x93\x64\x8E\x71\x83\x81\x81\x5B\x83\x8B";
// アドレス
const Text kAddressKana = "\x83\x41\x83\x68\x83\x8C\x83\x58";
// 取引先
const Text kClient = "\x8E\xE6\x88\xF8\x90\xE6";
// clang-format on

TEST(ImportCsvByColumnsTest, TheExportsOfMailProgramsAndWebMails) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportCsv,
      {
          // Thunderbird in English: a comma at the end of every line.
          {testing::CrLfLines({"First Name,Last Name,Display Name,Nickname,Primary Email,"
                               "Secondary Email,Screen Name,Work Phone,Notes,",
                               "Taro,Yamada,Taro Yamada,taro,taro@example.jp,t@example.com,,"
                               "03-1234,Friend,",
                               "Hanako,Suzuki,,,hanako@example.jp,,,,,"}),
           {"Taro Yamada: taro@example.jp" + kBreak + "Friend",
            "Taro Yamada: t@example.com" + kBreak + "Friend", "Hanako Suzuki: hanako@example.jp"}},
          // Thunderbird in Japanese: 名,姓,表示名,ニックネーム,電子メール,第 2 電子メール,
          // 勤務先電話番号,メモ
          {testing::CrLfLines(
               {"\x96\xBC,\x90\xA9,\x95\x5C\x8E\xA6\x96\xBC,"
                "\x83\x6A\x83\x62\x83\x4E\x83\x6C\x81\x5B\x83\x80," +
                    kDenshiMail + ",\x91\xE6 2 " + kDenshiMail +
                    ",\x8B\xCE\x96\xB1\x90\xE6\x93\x64\x98\x62\x94\xD4\x8D\x86,\x83\x81\x83\x82",
                kTaro + "," + kYamada + ",,,taro@example.jp,,03-1234,",
                kHanako + "," + kSuzuki + ",,,,hanako@example.jp,," + kClient}),
           {kYamada + " " + kTaro + ": taro@example.jp",
            kSuzuki + " " + kHanako + ": hanako@example.jp" + kBreak + kClient}},
          // Outlook in English: every field quoted, notes over several lines.
          {testing::CrLfLines({"\"First Name\",\"Middle Name\",\"Last Name\",\"Title\","
                               "\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\","
                               "\"E-mail 2 Address\",\"Notes\"",
                               "\"John\",\"Q\",\"Doe\",\"\",\"john@example.com\",\"SMTP\","
                               "\"John Doe (john@example.com)\",\"\",\"Line one",
                               "Line \"\"two\"\"\"",
                               "\"Jane\",\"\",\"Roe\",\"Dr.\",\"\",\"\",\"\","
                               "\"jane@example.com\",\"\""}),
           {"John Q Doe: john@example.com" + kBreak + "Line one\\nLine \"two\"",
            "Jane Roe: jane@example.com"}},
          // Outlook in Japanese: "姓","名","ミドル ネーム","電子メール アドレス",
          // "電子メールの種類","電子メール表示名","電子メール 2 アドレス","メモ"
          {testing::CrLfLines(
               {"\"\x90\xA9\",\"\x96\xBC\",\"\x83\x7E\x83\x68\x83\x8B \x83\x6C\x81\x5B\x83\x80\","
                "\"" +
                    kDenshiMail + " " + kAddressKana + "\",\"" + kDenshiMail +
                    "\x82\xCC\x8E\xED\x97\xDE\",\"" + kDenshiMail +
                    "\x95\x5C\x8E\xA6\x96\xBC\",\"" + kDenshiMail + " 2 " + kAddressKana +
                    "\",\"\x83\x81\x83\x82\"",
                "\"" + kYamada + "\",\"" + kTaro + "\",\"\",\"taro@example.jp\",\"SMTP\",\"" +
                    kYamada + " " + kTaro + " (taro@example.jp)\",\"taro@example.ne.jp\",\"" +
                    kClient + "\"",
                "\"" + kSuzuki + "\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""}),
           {kYamada + " " + kTaro + ": taro@example.jp" + kBreak + kClient,
            kYamada + " " + kTaro + ": taro@example.ne.jp" + kBreak + kClient}},
          // Google Contacts, the old export: two addresses in one value are taken as they stand.
          {testing::CrLfLines({"Name,Given Name,Additional Name,Family Name,Yomi Name,Nickname,"
                               "Notes,Group Membership,E-mail 1 - Type,E-mail 1 - Value,"
                               "E-mail 2 - Type,E-mail 2 - Value",
                               "Taro Yamada,Taro,,Yamada,,,memo,* My Contacts,* Home,"
                               "a@example.jp ::: b@example.jp,Work,c@example.com"}),
           {"Taro Yamada: a@example.jp ::: b@example.jp" + kBreak + "memo",
            "Taro Yamada: c@example.com" + kBreak + "memo"}},
          // Google Contacts since 2023.
          {testing::CrLfLines({"First Name,Middle Name,Last Name,Phonetic First Name,Nickname,"
                               "Notes,Labels,E-mail 1 - Label,E-mail 1 - Value",
                               "John,,Doe,,,,* myContacts,* Home,john@example.com"}),
           {"John Doe: john@example.com"}},
          // A spreadsheet's table: 氏名,メールアドレス,備考
          {testing::CrLfLines(
               {"\x8E\x81\x96\xBC,\x83\x81\x81\x5B\x83\x8B" + kAddressKana + ",\x94\xF5\x8D\x6C",
                kYamada + " " + kTaro + ",taro@example.jp," + kClient}),
           {kYamada + " " + kTaro + ": taro@example.jp" + kBreak + kClient}},
      });
}

TEST(ImportCsvByColumnsTest, TheNameFromTheNameColumns) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const Text header = "Display Name,First Name,Middle Name,Last Name,Nickname,E-mail";
  struct Case {
    Text record;
    Text entry;
  };
  const Case cases[] = {
      {"D,F,M,L,N,a@x", "D: a@x"},
      {" D \t,F,M,L,N,a@x", "D: a@x"},
      {"\"Doe, John\",F,M,L,N,a@x", "Doe, John: a@x"},
      // A display name of blanks only is none: given, middle and family, the empty ones left
      // out.
      {" ,F,M,L,N,a@x", "F M L: a@x"},
      {"\x81\x40,F,,L,N,a@x", "F L: a@x"},
      {",, M ,,N,a@x", "M: a@x"},
      // A full-width space at the end is trimmed only where it is a character of its own: not
      // the second byte of 88 81 and the at sign after it.
      {"D\x81\x40 \x81\x40,F,M,L,N,a@x", "D: a@x"},
      {"\x81\x40\x88\x40\x81\x40\t,F,M,L,N,a@x", "\x88\x40: a@x"},
      {"\x88\x81\x40,F,M,L,N,a@x", "\x88\x81\x40: a@x"},
      // Family first where any of them is Japanese.
      {"," + kTaro + ",," + kYamada + ",N,a@x", kYamada + " " + kTaro + ": a@x"},
      {"," + kTaro + ",M," + kYamada + ",,a@x", kYamada + " M " + kTaro + ": a@x"},
      {",Taro,," + kYamada + ",,a@x", kYamada + " Taro: a@x"},
      // Then the nickname, then nothing.
      {",,,,Nick,a@x", "Nick: a@x"},
      {",,,,,a@x", ": a@x"},
      // A line break in a name is a space in the book.
      {"\"Line one\r\nLine two\",,,,,a@x", "Line one Line two: a@x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImportCsvBytes(header + "\r\n" + c.record + "\r\n"), std::vector<Text>{c.entry})
        << Escaped(c.record);
  }
  // Only the first column of a role counts.
  EXPECT_EQ(ImportCsvBytes("Name,Display Name,Notes,Notes,E-mail\r\n,Second,n1,n2,a@x\r\n"),
            std::vector<Text>{": a@x" + kBreak + "n1"});
}

TEST(ImportCsvByColumnsTest, OneEntryPerAddressThatHoldsAnAtSign) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const Text header = "Name,E-mail 1,Phone,E-mail 2,E-mail 3\r\n";
  testing::ExpectEntries(
      ImportCsv,
      {
          {header + "A,a@x,1,b@y,c@z\r\n", {"A: a@x", "A: b@y", "A: c@z"}},
          {header + "B,,1,b@y,\r\n", {"B: b@y"}},
          {header + "C,none,1,,\r\n", {}},
          {header + "D, a@x\t,1,\"\tb@y\r\n\",\"\x81\x40"
                    "c@z\x81\x40\"\r\n",
           {"D: a@x", "D: b@y", "D: c@z"}},
          // 89 40 is 院, whose second byte is no at sign; after 89 89 the at sign is one.
          {header + "E,\x89\x40,1,x\x89\x40y,\x89\x89@z\r\n", {"E: \x89\x89@z"}},
          // Fewer fields than the header: the rest are empty; more: they are passed over.
          {header + "F,f@x\r\n", {"F: f@x"}},
          {header + "G,g@x,1,,,extra@y\r\n", {"G: g@x"}},
          // The header itself gives nothing, and neither does a file of it alone.
          {header, {}},
      });
}

TEST(ImportCsvByColumnsTest, WithoutLeadBytesEveryAtSignCounts) {
  ScopedLeadBytes none{LeadByteSet()};
  EXPECT_EQ(ImportCsvBytes("Name,Phone,E-mail\r\nA,1,\x89\x40\r\n"),
            std::vector<Text>{"A: \x89\x40"});
}

TEST(ImportCsvByColumnsTest, NotesWithTheirLineBreaks) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const Text header = "Name,E-mail,Notes\r\n";
  struct Case {
    Text notes;
    Text written;  // nothing: no notes break
  };
  const Case cases[] = {
      {"memo", "memo"},
      {"\"one\r\ntwo\rthree\nfour\"", "one\\ntwo\\nthree\\nfour"},
      {"\"a\r\n\r\nb\"", "a\\n\\nb"},
      {"\"say \"\"hi\"\", then, bye\"", "say \"hi\", then, bye"},
      {"\"memo\r\n\"", "memo"},
      {"back\\nslash", "back\\nslash"},
      {"", ""},
      {" ", ""},
      {"\"\r\n\"", ""},
  };
  for (const Case& c : cases) {
    const Text entry = c.written.empty() ? "A: a@x" : "A: a@x" + kBreak + c.written;
    EXPECT_EQ(ImportCsvBytes(header + "A,a@x," + c.notes + "\r\n"), std::vector<Text>{entry})
        << Escaped(c.notes);
  }
}

TEST(ImportCsvByColumnsTest, AQuoteThatNeverClosesTakesTheRestOfTheFile) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(ImportCsv,
                         {
                             {"Name,E-mail,Notes\r\nA,a@x,\"open\r\nB,b@y,more\r\n",
                              {"A: a@x" + kBreak + "open\\nB,b@y,more"}},
                             {"Name,E-mail,Notes\r\nA,\"a@x\r\nB,b@y,n\r\n", {"A: a@x B,b@y,n"}},
                         });
}

// A record holds its kept fields up to the bound, and a field of no role not at all; a line read
// by itself is held up to the bound. Past it the run ends.
TEST(ImportCsvTest, WhatARecordHoldsIsBounded) {
  const Text header = "Name,E-mail,Notes,Other\r\n";
  const Text notes(kLargestHeld - 4, 'n');  // with "A" and "a@x", as much as is held
  EXPECT_EQ(ImportCsvBytes(header + "A,a@x,\"" + notes),
            std::vector<Text>{"A: a@x" + kBreak + notes});
  EXPECT_EQ(testing::ErrorOf(ImportCsv, header + "A,a@x,\"" + notes + "n\r\nB,b@y\r\n"),
            messages::kOutOfMemory);
  EXPECT_EQ(testing::ErrorOf(ImportCsv, header + "A,\"a@x" + Text(kLargestHeld, 'x')),
            messages::kOutOfMemory);
  // A field of no role that never closes is the rest of the file, however long.
  EXPECT_EQ(ImportCsvBytes(header + "A,a@x,n,\"" + Text(kLargestHeld + 1, 'o') + "\r\nB,b@y\r\n"),
            std::vector<Text>{"A: a@x" + kBreak + "n"});
  const Text line = "A,a@x," + Text(kLargestHeld - 6, 'x');
  EXPECT_EQ(ImportCsvBytes(line + "\r\nB,b@y\r\n"),
            (std::vector<Text>{"A: a@x" + kBreak + line.substr(6), "B: b@y"}));
  EXPECT_EQ(testing::ErrorOf(ImportCsv, line + "x\r\nB,b@y\r\n"), messages::kOutOfMemory);
}

TEST(ImportCsvByColumnsTest, LineEndsEmptyLinesAndTheEndOfTheText) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const std::vector<Text> expected = {"A: a@x" + kBreak + "one\\ntwo", "B: b@y"};
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const Text file = Text(end) + "Name,E-mail,Notes" + end + "A,a@x,\"one" + end + "two\"" + end +
                      end + end + "B,b@y,";
    EXPECT_EQ(ImportCsvBytes(file), expected) << Escaped(end);
  }
  // A NUL ends the text; 0x1A is a byte like any other.
  EXPECT_EQ(ImportCsvBytes("Name,E-mail,Notes\r\nA,a@x,\x1A\r\nB,b@y,\"n\0\"\r\nC,c@z\r\n"s),
            (std::vector<Text>{"A: a@x" + kBreak + "\x1A", "B: b@y" + kBreak + "n"}));
}

TEST(ImportCsvByColumnsTest, WithoutAHeaderEveryLineIsReadAsBefore) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportCsv,
      {
          // Two plain fields: a name and an address, and the third field of a line the notes.
          {"Name,E-mail Address\r\nName A,a@x,Friend\r\nB,b@y,x,y\r\n",
           {"Name A: a@x" + kBreak + "Friend", "B: b@y,x" + kBreak + "y"}},
          // No address column, or an at sign in the first record.
          {"Name,Phone,Notes\r\nA,a@x,1,n\r\n", {"A: a@x,1" + kBreak + "n"}},
          {"Name,E-mail,Notes,a@x\r\nB,b@y,n,m\r\n",
           {"Name: E-mail,Notes,a@x", "B: b@y,n" + kBreak + "m"}},
          // A quote that opens a first record with no at sign, and a line with one after it.
          {"\"Name,E-mail,Notes\r\nA,a@x,n\r\n", {"A: a@x" + kBreak + "n"}},
          {"\"Name,E-mail\r\nNotes\r\n\"A,a@x,n\r\n", {"\"A: a@x" + kBreak + "n"}},
          {"\r\n\r\nName,E-mail\r\nA,a@x\r\n", {"A: a@x"}},
          // A first line that is no record at all.
          {"Addresses\r\nA,a@x\r\n", {"A: a@x"}},
      });
  // A first record larger than any header row is none: a long line, or lines that a quote keeps
  // together.
  EXPECT_EQ(ImportCsvBytes("Name,Notes,E-mail," + Text(70000, 'x') + "\r\nA,n,a@x\r\n"),
            std::vector<Text>{"A: n,a@x"});
  Text longRecord = "\"Name,E-mail\r\n";
  for (int i = 0; i < 1000; ++i)
    longRecord += Text(100, 'x') + "\r\n";
  EXPECT_EQ(ImportCsvBytes(longRecord + "\",Notes\r\nA,a@x,n\r\n"),
            std::vector<Text>{"A: a@x" + kBreak + "n"});
  // A line larger than any header row ends the search as it comes, the lines before it read
  // again line by line.
  EXPECT_EQ(ImportCsvBytes("\"x\r\nA,a@x\r\n" + Text(70000, 'y') + "\r\nB,b@y\r\n"),
            (std::vector<Text>{"A: a@x", "B: b@y"}));
  // Two quoted fields make a header: the quotes are no longer part of the entry.
  EXPECT_EQ(ImportCsvBytes("\"Name\",\"E-mail Address\"\r\n\"A\",\"a@x\"\r\n"),
            std::vector<Text>{"A: a@x"});
}

// The separator of a header row: the one of comma, semicolon and tab that gives it the most
// fields, a quote opening a field only where that separator has just ended one.
TEST(ImportCsvByColumnsTest, TheSeparatorThatGivesTheHeaderTheMostFields) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportCsv,
      {
          // A spreadsheet's semicolons, every field quoted: at the comma this is one quoted field.
          {testing::CrLfLines({"\"Name\";\"E-mail\";\"Notes\"", "\"A\";\"a@x\";\"one; two\"",
                               "\"B, Jr.\";\"b@y\";\"\""}),
           {"A: a@x" + kBreak + "one; two", "B, Jr.: b@y"}},
          {testing::CrLfLines({"Vorname;Nachname;E-Mail-Adresse;Notizen",
                               "Christian;Baumann;c.baumann@example.de;\"Kunde;", "seit 2019\"",
                               kTaro + ";" + kYamada + ";taro@example.jp;"}),
           {"Christian Baumann: c.baumann@example.de" + kBreak + "Kunde;\\nseit 2019",
            kYamada + " " + kTaro + ": taro@example.jp"}},
          // Tabs, in quotes too; commas and semicolons are bytes of the fields.
          {testing::CrLfLines({"\"First Name\"\t\"Last Name\"\t\"E-mail Address\"\tNotes",
                               "\"Taro\"\tYamada\t\"t@x\"\t\"a, b; c\tand\"",
                               "Jo, Q\t\tj@x;k@y\t"}),
           {"Taro Yamada: t@x" + kBreak + "a, b; c\tand", "Jo, Q: j@x;k@y"}},
          // A tie goes to the comma, then the semicolon: each reading has three fields here.
          {testing::CrLfLines({"Name,E-mail;x,Notes;y", "A,a@x;1,n;2"}), {"A: a@x;1"}},
          {testing::CrLfLines({"Name;E-mail\tx;Notes\ty", "A;a@x\t1;n\t2"}), {"A: a@x\t1"}},
          // The comma opens a quote that the semicolons' reading has inside its last field: the
          // header is the one line that the semicolons give it, and the lines that the comma's
          // reading took after it are read again as records.
          {testing::CrLfLines({"Name;E-mail;Phone,\"x", "A;a@x;1", "B;b@y;2\""}),
           {"A: a@x", "B: b@y"}},
      });
}

// Some exports put a title or a few lines before the header row: the first of the first 16
// records that is a header is the header, and those before it are passed over, while none of them
// holds an at sign.
TEST(ImportCsvByColumnsTest, AHeaderAfterAPreamble) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const Text header = "First Name,Last Name,E-mail";
  const Text record = "Taro,Yamada,t@x";
  const std::vector<Text> byColumns = {"Taro Yamada: t@x"};
  const std::vector<Text> byLines = {"Taro: Yamada,t@x"};
  // n records before the header, with empty lines between them.
  const auto preamble = [](int n) {
    Text lines;
    for (int i = 1; i <= n; ++i)
      lines += "Title " + std::to_string(i) + "\r\n\r\n";
    return lines;
  };
  testing::ExpectEntries(
      ImportCsv,
      {
          {testing::CrLfLines({"Contacts", "Exported 2024-05-01, 10:00", "", header, record}),
           byColumns},
          {testing::CrLfLines({"\"My contacts, 2024\"", "\"Name\";\"Phone\"", header, record}),
           byColumns},
          // A title over two lines at one separator and over one at another: the lines that the
          // record tried did not hold are tried again. (At the comma the title is two fields over
          // two lines, at the semicolon three on the first: so the second line is a record of its
          // own.)
          {testing::CrLfLines(
               {"Export,\"Kunden;Lieferanten;Partner", "2024\"", "Name;E-mail;Notes", "A;a@x;n"}),
           {"A: a@x" + kBreak + "n"}},
          {preamble(15) + testing::CrLfLines({header, record}), byColumns},
          {preamble(16) + testing::CrLfLines({header, record}), byLines},
          // An at sign before the header: every line is read by itself.
          {testing::CrLfLines({"Exported by owner@example.jp", header, record}), byLines},
          {testing::CrLfLines({"Title", "Owner,owner@x,n", "", header, record}),
           {"Owner: owner@x" + kBreak + "n", "Taro: Yamada,t@x"}},
          {testing::CrLfLines({"\"Title", "owner@x\"", header, record}), byLines},
          // 89 40 is 院, whose second byte is no at sign.
          {testing::CrLfLines({"\x89\x40", header, record}), byColumns},
          // A record larger than any header row ends the search too.
          {testing::CrLfLines({Text(70000, 'x'), header, record}), byLines},
      });
}

// A header of two plain fields is read by its columns where the address comes first (its rows
// would give nothing line by line); in the other order it keeps the line reading.
TEST(ImportCsvByColumnsTest, TwoFieldsWithTheAddressFirst) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  // メールアドレス,名前
  const Text mailAddressJa = "\x83\x81\x81\x5B\x83\x8B" + kAddressKana;
  testing::ExpectEntries(
      ImportCsv,
      {
          {testing::CrLfLines({"email,name", "a@x,Taro", "b@y,", ",Nobody"}),
           {"Taro: a@x", ": b@y"}},
          {testing::CrLfLines({"E-mail Address,Name", " a@x ,Taro Yamada,extra"}),
           {"Taro Yamada: a@x"}},
          {testing::CrLfLines({mailAddressJa + ",\x96\xBC\x91\x4F", "a@x," + kYamada}),
           {kYamada + ": a@x"}},
          {testing::CrLfLines({"email;First Name", "a@x;Taro"}), {"Taro: a@x"}},
          {testing::CrLfLines({"Email\tNickname", "a@x\tTaro"}), {"Taro: a@x"}},
          // The other order, or a second field that is no name: read line by line, as before.
          {testing::CrLfLines({"name,email", "Taro,a@x,memo"}), {"Taro: a@x" + kBreak + "memo"}},
          {testing::CrLfLines({"Name,E-mail Address", "Taro,a@x"}), {"Taro: a@x"}},
          {testing::CrLfLines({"email,phone", "a@x,123", "Taro,t@x"}), {"Taro: t@x"}},
          {testing::CrLfLines({"email,notes", "a@x,memo"}), {}},
      });
}

// Outlook in German, with the column that shows each address with its name.
TEST(ImportCsvByColumnsTest, GermanColumnNames) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportCsv,
      {
          {testing::CrLfLines(
               {"\"Anrede\",\"Vorname\",\"Weitere Vornamen\",\"Nachname\",\"Firma\","
                "\"E-Mail-Adresse\",\"E-Mail-Typ\",\"E-Mail: Angezeigter Name\","
                "\"E-Mail 2: Adresse\",\"E-Mail 2: Typ\",\"E-Mail 2: Angezeigter Name\","
                "\"Notizen\"",
                "\"Herr\",\"Christian\",\"Maria\",\"Baumann\",\"Beispiel GmbH\","
                "\"c.baumann@example.de\",\"SMTP\",\"Christian Baumann (c.baumann@example.de)\","
                "\"christian@example.com\",\"SMTP\",\"Christian Baumann (christian@example.com)\","
                "\"Kunde seit 2019",
                "ruft gern an\"",
                "\"\",\"\",\"\",\"Mueller\",\"\",\"\",\"\",\"Mueller (m@example.de)\","
                "\"m@example.de\",\"SMTP\",\"\",\"\""}),
           {"Christian Maria Baumann: c.baumann@example.de" + kBreak +
                "Kunde seit 2019\\nruft gern an",
            "Christian Maria Baumann: christian@example.com" + kBreak +
                "Kunde seit 2019\\nruft gern an",
            "Mueller: m@example.de"}},
      });
}

// A row read by its columns that gives no entry is a contact without an address, unless its
// fields are blank; a file read line by line counts nothing.
TEST(ImportCsvByColumnsTest, CountsTheRowsWithoutAnAddress) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  struct Case {
    Text bytes;
    std::size_t without;
  } const cases[] = {
      {"Name,E-mail Address,Notes\r\nA,a@x,\r\nB,,phone only\r\nC,no address,\r\n", 2},
      {"Name,E-mail Address,Notes\r\n,,\r\n , \t,\r\n\r\n\"\",\"\",\"\"\r\n", 0},
      // 姓 and a full-width space
      {"\x90\xA9,E-mail Address,Notes\r\n\x81\x40,,\r\n\x8ER\x93\x63,,\r\n", 1},
      // A field of no role counts too, though it is not held: a telephone number alone is a
      // contact; blanks, and full-width spaces, are none.
      {"Name,E-mail Address,Phone\r\n,,012-345\r\n", 1},
      {"Name,E-mail Address,Phone\r\n,, \t \r\n,,\"\r\n\"\r\n,,\x81\x40 \x81\x40\r\n", 0},
      {"Name,E-mail Address,Phone\r\n,,\x83\x40\r\n", 1},  // ァ: 40 is its second byte
      {"Name,E-mail 1,E-mail 2\r\nA,,a@x\r\nB,b,c\r\n", 1},
      {"Name,E-mail Address\r\nA,\r\nB,b@x\r\n", 0},  // two plain fields: line by line
      {"Title\r\nName;E-mail;Notes\r\nA;;x\r\n", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::RecordsWithoutAddress(ImportCsv, c.bytes), c.without) << Escaped(c.bytes);
}

// A close that fails is an error, as it is for the readers that go through the line reader.
TEST(ImportCsvTest, AFailedCloseIsAnErrorAfterAllLines) {
  TempFolder folder;
  const Text source = folder / "in.csv";
  WriteFile(source, "A,a@x\r\nB,b@y\r\n");
  platform::ScriptedPlatform system;
  system.FailCall(platform::FileCall::kCloseInput, platform::errors::kDiskFull);
  EntryLines list;
  try {
    ImportCsv(ReaderRun{system, system, source, list});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.message().Flat(), messages::kDiskFull);
  }
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(system.openFiles, 0);
}

TEST(ImportCsvTest, ASourceThatCannotBeOpenedIsAnError) {
  platform::ScriptedPlatform system;
  EntryLines list;
  const Text source = "/nonexistent-folder/in.csv";
  EXPECT_THROW(ImportCsv(ReaderRun{system, system, source, list}), Error);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace selvane
