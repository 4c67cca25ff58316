#include "readers/vcard.h"

#include <gtest/gtest.h>

#include "platform/scripted/scripted_platform.h"
#include "readers/reader_test_support.h"
#include "readers/readers.h"
#include "text/errors.h"
#include "text/messages.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using testing::Escaped;
using testing::ScopedLeadBytes;
using testing::TempFolder;
using testing::WriteFile;

const Text kBreak = kNotesBreak;

struct TextCase {
  Text in;
  Text out;
};

TEST(DecodeQuotedPrintableTest, EqualsSignAndTwoBytesGiveOneByte) {
  const TextCase cases[] = {
      {"", ""},
      {"=41", "A"},
      {"line1=0D=0Aline2", "line1\r\nline2"},
      {"=e9=E9", "\xE9\xE9"},
      {"ENCODING=QUOTED-PRINTABLE", "ENCODING OTED-PRINTABLE"},  // "=QU" is no byte
      {"Ta=", "Ta "},                                            // a soft line break
      {"=4", "\x04"},
      {"ab=4", "ab\x04"},  // the last bytes of a longer line
      {"=41=", "A "},
      {"=4G", " "},
      {"==41", " 1"},
      {"a=3D=3D", "a=="},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << Escaped(c.in);
  }
}

TEST(VCardValueTest, TakesTheTrimmedTextAfterTheFirstColon) {
  const TextCase cases[] = {
      {"FN:Taro", "Taro"},
      {"FN;CHARSET=SHIFT_JIS: \x91\xBE\x98\x59 \t", "\x91\xBE\x98\x59"},
      {"NOTE:a:b", "a:b"},
      {"FN", "FN"},  // without a colon the whole line
      {"FN:", ""},
      {"NOTE;ENCODING=QUOTED-PRINTABLE:line1=0D=0Aline2", "line1\r\nline2"},
      {"FN;ENCODING=QUOTED-PRINTABLE:Ta=", "Ta"},
      {"EMAIL:quoted-printable=40x", "quoted-printable@x"},  // the word anywhere, any case
      {"NOTE;QUOTED-PRINTABLE=3Aa:b", "a:b"},                // decoded before the colon is sought
      {"NOTE:a=3Db", "a=3Db"},                               // no decoding without the word
      {"NOTE;QQUOTED-PRINTABLE:a=3Db", "a=b"},               // a broken match starts again at once
      {"NOTE;QUOTED-QUOTED-PRINTABLE:a=3Db", "a=b"},
      {"NOTE;QUOTED-PRINTABL:a=3Db", "a=3Db"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(VCardValue(c.in), c.out) << Escaped(c.in);
}

TEST(VCardValueTest, PrefixAndValueIgnoreLetterCase) {
  EXPECT_TRUE(LineStartsWith("EMAIL", "email;pref:a@x"));
  EXPECT_TRUE(LineStartsWith("FN", "Fn"));
  EXPECT_FALSE(LineStartsWith("FN", "F"));
  EXPECT_FALSE(LineStartsWith("FN", ""));
  EXPECT_FALSE(LineStartsWith("EMAIL", " EMAIL:a@x"));
  EXPECT_TRUE(ValueIs("VCARD", "begin: vCard \t"));
  EXPECT_FALSE(ValueIs("VCARD", "BEGIN:VCARD2"));
}

TEST(EscapeLineBreaksTest, EveryLineBreakBecomesBackslashN) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  const TextCase cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"a\r\nb", "a\\nb"},
      {"a\rb", "a\\nb"},
      {"a\nb", "a\\nb"},
      {"a\n\rb", "a\\n\\nb"},
      {"a\r\r\nb", "a\\n\\nb"},
      {"a\n\n\nb", "a\\n\\n\\nb"},
      {"\x82\xA0\nb", "\x82\xA0\\nb"},
      {"\\n", "\\n"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(EscapeLineBreaks(c.in), c.out) << Escaped(c.in);
}

TEST(EscapeLineBreaksTest, ASecondByteIsNeverALineBreak) {
  struct Case {
    Text in;
    Text withLeadBytes;
    Text withoutLeadBytes;
  } const cases[] = {
      {"\x81\n", "\x81\n", "\x81\\n"},
      {"\x81\r\n", "\x81\r\\n", "\x81\\n"},  // the LF alone is a line break of its own
      {"\x81\x81\n", "\x81\x81\\n", "\x81\x81\\n"},
      {"\x81\x81\x81\n", "\x81\x81\x81\n", "\x81\x81\x81\\n"},
      {"a\x81", "a\x81", "a\x81"},
  };
  for (const Case& c : cases) {
    {
      ScopedLeadBytes cp932(CodePage932LeadBytes());
      EXPECT_EQ(EscapeLineBreaks(c.in), c.withLeadBytes) << Escaped(c.in);
    }
    ScopedLeadBytes none{LeadByteSet()};
    EXPECT_EQ(EscapeLineBreaks(c.in), c.withoutLeadBytes) << Escaped(c.in);
  }
}

TEST(ImportVCardTest, EachEmailLineGivesAnEntryLine) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          {testing::CrLfLines(
               {"BEGIN:VCARD", "FN:Taro", "EMAIL;INTERNET:a@x", "EMAIL;INTERNET:b@y", "END:VCARD"}),
           {"Taro: a@x", "Taro: b@y"}},
          {testing::CrLfLines({"BEGIN:VCARD", "EMAIL:a@x", "FN:Taro", "EMAIL:b@y", "END:VCARD"}),
           {"NoName: a@x", "Taro: b@y"}},
          {testing::CrLfLines(
               {"BEGIN:VCARD", "FN:Taro", "NOTE:memo", "EMAIL:a@x", "NOTE:late", "END:VCARD"}),
           {"Taro: a@x" + kBreak + "memo"}},
          {testing::CrLfLines({"BEGIN:VCARD", "FN:Taro",
                               "NOTE;ENCODING=QUOTED-PRINTABLE:line1=0D=0Aline2", "EMAIL:a@x",
                               "END:VCARD"}),
           {"Taro: a@x" + kBreak + "line1\\nline2"}},
          {testing::CrLfLines({"BEGIN:VCARD", "NOTE:a\nb", "EMAIL:a@x", "END:VCARD"}),
           {"NoName: a@x" + kBreak + "a\\nb"}},
          {testing::CrLfLines(
               {"BEGIN:VCARD", "FN;ENCODING=QUOTED-PRINTABLE:Ta=", "ro", "EMAIL:a@x", "END:VCARD"}),
           {"Ta: a@x"}},
          {testing::CrLfLines({"begin:vcard", "fn:Taro", "email:a@x", "end:vcard"}), {"Taro: a@x"}},
          {testing::CrLfLines({"BEGIN:VCARD", "FN:Taro", "EMAIL:", "END:VCARD"}), {"Taro: "}},
          {testing::CrLfLines({"BEGIN:VCARD", "FN;CHARSET=SHIFT_JIS:\x91\xBE\x98\x59", "EMAILX:a@x",
                               "EMAIL;PREF;INTERNET:b@y", "END:VCARD"}),
           {"\x91\xBE\x98\x59: a@x", "\x91\xBE\x98\x59: b@y"}},
      });
}

TEST(ImportVCardTest, OnlyLinesInsideACardCount) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          {testing::CrLfLines(
               {"FN:Out", "EMAIL:out@x", "BEGIN:VCARD", "EMAIL:a@x", "END:VCARD", "EMAIL:late@x"}),
           {"NoName: a@x"}},
          {testing::CrLfLines({"BEGIN:VCARD", "FN:A", "NOTE:n", "EMAIL:a@x", "END:VCARD",
                               "BEGIN:VCARD", "EMAIL:b@y", "END:VCARD"}),
           {"A: a@x" + kBreak + "n", "NoName: b@y"}},
          {testing::CrLfLines({"BEGIN:VCARD", "FN:A", "BEGIN:VCARD", "EMAIL:a@x", "END:VCARD"}),
           {"A: a@x"}},
          {testing::CrLfLines({" BEGIN: vcard ", "EMAIL:a@x", "BEGIN: vcard ", "EMAIL:b@y",
                               " END:VCARD", "item1.EMAIL:c@z", "EMAIL:d@w"}),
           {"NoName: b@y", "NoName: d@w"}},
          {testing::CrLfLines({"BEGIN:VCARD2", "EMAIL:a@x"}), {}},
          {testing::CrLfLines({"BEGIN:VCARD", "FN:A", "EMAIL:a@x"}),
           {"A: a@x"}},  // cut off by the end
      });
}

TEST(ImportVCardTest, TheLineReaderDecidesWhereTheInputEnds) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          {"", {}},
          // Without any CR in the file, LF ends the lines.
          {"BEGIN:VCARD\nFN:Taro\nEMAIL:a@x\nEND:VCARD\n", {"Taro: a@x"}},
          // With one CR, a LF alone is part of the line.
          {"BEGIN:VCARD\nFN:Taro\nEMAIL:a@x\nEND:VCARD\r\n", {}},
          {"BEGIN:VCARD\r\nEMAIL:a@x\nFN:Taro\r\nEND:VCARD\r\n", {"NoName: a@x FN:Taro"}},
          {"BEGIN:VCARD\rEMAIL:a@x\rEND:VCARD", {"NoName: a@x"}},
          {testing::CrLfLines({"BEGIN:VCARD", "EMAIL:a@x"}) + "\x1A" +
               testing::CrLfLines({"EMAIL:b@y", "END:VCARD"}),
           {"NoName: a@x"}},
      });
}

TEST(ImportVCardTest, AFailedCloseIsAnErrorAfterAllLines) {
  TempFolder folder;
  const Text source = folder / "in.vcf";
  WriteFile(source, testing::CrLfLines({"BEGIN:VCARD", "EMAIL:a@x", "END:VCARD"}));
  platform::ScriptedPlatform system;
  system.FailCall(platform::FileCall::kCloseInput, platform::errors::kDiskFull);
  TStringList list;
  try {
    ImportVCard(ReaderRun{system, system, source, list});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.message().Flat(), messages::kDiskFull);
  }
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(system.openFiles, 0);
}

}  // namespace
}  // namespace selvane
