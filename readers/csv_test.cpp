#include <gtest/gtest.h>

#include "platform/scripted/scripted_platform.h"
#include "readers/reader_test_support.h"
#include "readers/readers.h"
#include "text/errors.h"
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

TEST(ImportCsvTest, ASourceThatCannotBeOpenedIsAnError) {
  platform::ScriptedPlatform system;
  TStringList list;
  const Text source = "/nonexistent-folder/in.csv";
  EXPECT_THROW(ImportCsv(ReaderRun{system, system, source, list}), Error);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace selvane
