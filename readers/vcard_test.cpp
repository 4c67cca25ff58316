#include "readers/vcard.h"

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
           {"Taro: a@x", "Taro: b@y"}},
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
           {"Taro: a@x"}},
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
          // The first line has no line before it to continue; " END:VCARD" continues the EMAIL
          // line, so the card goes on to the end.
          {testing::CrLfLines({" BEGIN: vcard ", "EMAIL:a@x", "BEGIN: vcard ", "EMAIL:b@y",
                               " END:VCARD", "item1.EMAIL:c@z", "EMAIL:d@w"}),
           {"NoName: b@yEND:VCARD", "NoName: c@z", "NoName: d@w"}},
          {testing::CrLfLines({"BEGIN:VCARD2", "EMAIL:a@x"}), {}},
          {testing::CrLfLines({"BEGIN:VCARD", "FN:A", "EMAIL:a@x"}),
           {"A: a@x"}},  // cut off by the end
      });
}

// The lines of one card, each followed by CR LF.
Text Card(const std::vector<Text>& lines) {
  std::vector<Text> card = {"BEGIN:VCARD"};
  card.insert(card.end(), lines.begin(), lines.end());
  card.push_back("END:VCARD");
  return testing::CrLfLines(card);
}

TEST(ImportVCardTest, TheNameAndNoteOfAnAddressMayStandAfterIt) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          // Thunderbird's vCard 4.0.
          {Card({"VERSION:4.0", "EMAIL;PREF=1:a@example.jp", "FN:Contact A", "N:A;Contact;;;"}),
           {"Contact A: a@example.jp"}},
          // Gmail: the note after every address.
          {Card({"VERSION:3.0", "FN:Taro", "EMAIL;TYPE=INTERNET:a@x", "EMAIL;TYPE=INTERNET:b@y",
                 "item2.EMAIL:c@z", "NOTE:memo"}),
           {"Taro: a@x" + kBreak + "memo", "Taro: b@y" + kBreak + "memo",
            "Taro: c@z" + kBreak + "memo"}},
          // The name and note in effect at an address; the card's first ones for an address
          // that has none before it.
          {Card({"EMAIL:a@x", "FN:A", "EMAIL:b@y", "FN:B", "NOTE:n1", "EMAIL:c@z", "NOTE:n2",
                 "EMAIL:d@w"}),
           {"A: a@x" + kBreak + "n1", "A: b@y" + kBreak + "n1", "B: c@z" + kBreak + "n1",
            "B: d@w" + kBreak + "n2"}},
          // Empty values count as none.
          {Card({"FN:Taro", "FN:", "NOTE: ", "EMAIL:a@x", "NOTE:", "NOTE:late"}),
           {"Taro: a@x" + kBreak + "late"}},
          {Card({"FN:", "NOTE:", "EMAIL:a@x"}), {"NoName: a@x"}},
          // A card cut off by the end of the input still gives its entries.
          {testing::CrLfLines({"BEGIN:VCARD", "EMAIL:a@x", "FN:Late", "NOTE:n"}),
           {"Late: a@x" + kBreak + "n"}},
          // A later card's name and note never reach an earlier card, nor the other way round.
          {Card({"EMAIL:a@x"}) + Card({"EMAIL:b@y", "FN:B", "NOTE:n"}) + Card({"EMAIL:c@z"}),
           {"NoName: a@x", "B: b@y" + kBreak + "n", "NoName: c@z"}},
      });
}

TEST(ImportVCardTest, WithoutAFormattedNameTheNameIsMadeFromN) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          {Card({"N:Doe;John;;Mr.;", "EMAIL:a@x"}), {"John Doe: a@x"}},
          {Card({"N:Doe;John;Quincy;Mr.;Jr.", "EMAIL:a@x"}), {"John Quincy Doe: a@x"}},
          // A name in the code page's own characters: family name first.
          // 山田 太郎
          {Card({"N;CHARSET=SHIFT_JIS:\x8E\x52\x93\x63;\x91\xBE\x98\x59;;;",
                 "SOUND;X-IRMC-N;CHARSET=SHIFT_JIS:\xD4\xCF\xC0\xDE;\xC0\xDB\xB3;;;",
                 "EMAIL;INTERNET:a@x"}),
           {"\x8E\x52\x93\x63 \x91\xBE\x98\x59: a@x"}},
          {Card({"N:\xD4\xCF\xC0\xDE;\xC0\xDB\xB3;Jiro", "EMAIL:a@x"}),  // ﾔﾏﾀﾞ ﾀﾛｳ, half-width
           {"\xD4\xCF\xC0\xDE Jiro \xC0\xDB\xB3: a@x"}},
          {Card({"N:;Cher;;;", "EMAIL:a@x"}), {"Cher: a@x"}},
          {Card({"N: Doe ;  ;;;", "EMAIL:a@x"}), {"Doe: a@x"}},
          {Card({"N:Doe", "EMAIL:a@x"}), {"Doe: a@x"}},
          {Card({"N:Doe\\;Smith;John\\, Jr.", "EMAIL:a@x"}), {"John, Jr. Doe;Smith: a@x"}},
          {Card({"item1.n:Doe;John", "EMAIL:a@x"}), {"John Doe: a@x"}},
          // After the address, and with an empty FN.
          {Card({"FN:", "EMAIL:a@x", "N:Doe;John"}), {"John Doe: a@x"}},
          // An FN anywhere in the card wins.
          {Card({"N:Doe;John", "EMAIL:a@x", "FN:Johnny"}), {"Johnny: a@x"}},
          // Only the card's first N line counts.
          {Card({"N:;;;;", "N:Doe;John", "EMAIL:a@x"}), {"NoName: a@x"}},
          // No N lines: other names that begin with N, and an N line cut short.
          {Card({"NOTE;X:Doe;John", "NICKNAME:Nick", "NAME:Doe", "N", "EMAIL:a@x"}),
           {"NoName: a@x" + kBreak + "Doe;John"}},
      });
}

TEST(ImportVCardTest, AFoldedLineContinuesTheLineBeforeIt) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          // Evolution: an address folded in its middle, a note over three lines.
          {Card({"VERSION:3.0", "FN:John", "  Doe", "EMAIL;TYPE=WORK:john.", " doe@example.com",
                 "NOTE:This is a lo", " ng note with\t", "\t  two blanks"}),
           {"John Doe: john.doe@example.com" + kBreak + "This is a long note with\t  two blanks"}},
          // The property name itself may be folded, and so may the card's end.
          {Card({"EM", " AIL:a@x", "END:VCA", " RD", "EMAIL:b@y"}), {"NoName: a@x"}},
          // A folded line is never a line of its own.
          {Card({"FN:Taro", " EMAIL:b@y", "EMAIL:a@x"}), {"TaroEMAIL:b@y: a@x"}},
          {"BEGIN:VCARD\nFN:Ta\n ro\nEMAIL:a@x\n \nEND:VCARD\n", {"Taro: a@x"}},
      });
}

TEST(ImportVCardTest, AQuotedPrintableLineGoesOnAfterASoftLineBreak) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          {Card({"VERSION:2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:This is the NOTE field=0D=0A=",
                 "second line=0D=0A=", "=", "third", "EMAIL:a@x"}),
           {"NoName: a@x" + kBreak + "This is the NOTE field\\nsecond line\\nthird"}},
          // The next line is joined whole, before any unfolding; a fold may follow.
          {Card({"FN;QUOTED-PRINTABLE:Ta=", " ro", "NOTE;quoted-printable:a=", "b", " c",
                 "EMAIL:a@x"}),
           {"Ta ro: a@x" + kBreak + "abc"}},
          // Only a line that mentions quoted-printable; the equals sign at the end of the input
          // stays a soft line break.
          {Card({"FN:Ta=", "ro", "EMAIL:a@x"}), {"Ta=: a@x"}},
          {testing::CrLfLines({"BEGIN:VCARD", "EMAIL:a@x", "NOTE;QUOTED-PRINTABLE:n="}),
           {"NoName: a@x" + kBreak + "n"}},
      });
}

TEST(ImportVCardTest, AGroupNameBeforeThePropertyIsPassedOver) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          // The iPhone.
          {"BEGIN:VCARD\nVERSION:3.0\nN:Yamada;Taro;;;\nFN:Taro Yamada\n"
           "item1.EMAIL;type=INTERNET;type=pref:taro@example.jp\n"
           "item1.X-ABLabel:_$!<Other>!$_\nNOTE:first line\\nsecond\\, with comma\nEND:VCARD\n",
           {"Taro Yamada: taro@example.jp" + kBreak + "first line\\nsecond, with comma"}},
          {Card({"item2.FN:Name", "a-b.NOTE:n", "Item-3.email:a@x"}), {"Name: a@x" + kBreak + "n"}},
          // No group names.
          {Card({".EMAIL:a@x", "item_1.EMAIL:b@y", "a..EMAIL:c@z", "a.b.EMAIL:d@w",
                 "\x95\x5C.EMAIL:e@v", "x.END:VCARD", "EMAIL:f@u"}),
           {"NoName: f@u"}},
          // A name that counts by itself stays what it was.
          {Card({"FN:Name", "EMAIL-2.FN:a@x"}), {"Name: a@x"}},
      });
}

// A line of a property that the reader does not take is passed over piece by piece, however long
// it is and however it goes on (folded, or after a soft line break); it ends where it ended
// before. Whether the reader takes a line is told from its unfolded start.
TEST(ImportVCardTest, ALineThatTheReaderDoesNotTakeIsNeverHeld) {
  const Text photo(kLargestHeld + 1, 'Q');
  Text foldedPhoto = "PHOTO;ENCODING=b:";
  const Text fold = " " + Text(76, 'Q') + "\r\n";
  while (foldedPhoto.size() < kLargestHeld + 1)
    foldedPhoto += fold;
  foldedPhoto.resize(foldedPhoto.size() - 2);  // Card ends the last fold
  const Text longer(300, 'x');
  testing::ExpectEntries(
      ImportVCard,
      {
          {Card({"FN:A", "PHOTO;ENCODING=b:" + photo, "EMAIL:a@x"}), {"A: a@x"}},
          {Card({"FN:A", foldedPhoto, "EMAIL:a@x"}), {"A: a@x"}},
          {photo + "\r\n" + Card({"EMAIL:a@x"}), {"NoName: a@x"}},
          // A soft line break takes the next line along, whatever it holds.
          {Card({"X-A;QUOTED-PRINTABLE:" + longer + "=", "EMAIL:b@y", "EMAIL:a@x"}),
           {"NoName: a@x"}},
          {Card({"X-A:" + longer + "=", "EMAIL:b@y"}), {"NoName: b@y"}},
          {Card({"X-A;QUOTED-PRINTABLE:" + longer + "==", "", "=", "EMAIL:b@y", "EMAIL:a@x"}),
           {"NoName: a@x"}},
          // The start that tells: unfolded, after a group name however long.
          {Card({"EMA", " IL:" + longer, "X:" + longer, " EMAIL:b@y"}), {"NoName: " + longer}},
          {Card({longer + ".EMAIL:a@x", longer + "." + longer}), {"NoName: a@x"}},
          {Card({"EMAIL:a@x", "END:" + longer, "EN", " D:VCARD", "EMAIL:b@y"}), {"NoName: a@x"}},
          {"BEG\r\n IN:VCARD " + longer + "\r\nEMAIL:a@x\r\n", {}},
          {"BEG\r\n IN:     \t" + Text(300, ' ') + "VCARD\r\nEMAIL:a@x\r\n", {"NoName: a@x"}},
      });
  // The word that makes a soft line break, and the '=' bytes at the end, on either side of the
  // line reader's buffer's boundary: the line goes on all the same.
  const Text start = "BEGIN:VCARD\r\nX-A:";
  for (std::size_t at = 65536 - 20; at <= 65536 + 2; ++at) {
    const Text word = start + Text(at - start.size(), 'x') + "QUOTED-PRINTABLE=";
    const Text equals = start + "QUOTED-PRINTABLE" + Text(at - start.size() - 16, 'x') + "====";
    for (const Text& line : {word, equals}) {
      EXPECT_EQ(testing::ReadEntries(ImportVCard, line + "\r\nEMAIL:b@y\r\nEMAIL:a@x\r\n"),
                std::vector<Text>{"NoName: a@x"})
          << at;
    }
  }
}

// Only the card's first N line counts, even an empty one: a later one is passed over however long
// it is.
TEST(ImportVCardTest, AnNLineAfterTheFirstIsNeverHeld) {
  const Text folded = "N;LANGUAGE=ja:" + testing::FoldedPastTheBound('n');
  const Text huge(kLargestHeld + 1, 'n');
  testing::ExpectEntries(
      ImportVCard,
      {
          {Card({"N:Doe;John", folded, "EMAIL:a@x"}), {"John Doe: a@x"}},
          {Card({"N:Doe;John", "item1.N:" + huge, "EMAIL:a@x"}), {"John Doe: a@x"}},
          {Card({"N:", "N:" + huge, "EMAIL:a@x"}), {"NoName: a@x"}},
          // A new card takes its N line afresh.
          {Card({"N:Doe;John", "EMAIL:a@x"}) + Card({"N:Roe;Jane", "N:" + huge, "EMAIL:b@y"}),
           {"John Doe: a@x", "Jane Roe: b@y"}},
      });
  for (const Text& bytes :
       {Card({"FN:A", "N:" + huge, "EMAIL:a@x"}), Card({"FN:A", folded, "EMAIL:a@x"})}) {
    EXPECT_EQ(testing::ErrorOf(ImportVCard, bytes), Text(messages::kOutOfMemory));
  }
}

// A card holds its names, notes and addresses, and a line that the reader takes, up to the bound:
// past it the run ends.
TEST(ImportVCardTest, WhatACardHoldsIsBounded) {
  const Text outOfMemory = messages::kOutOfMemory;
  // The longest line held, whose value is short.
  const Text blanks(kLargestHeld - 6, ' ');
  EXPECT_EQ(testing::ReadEntries(ImportVCard, Card({"NOTE:n" + blanks, "EMAIL:a@x"})),
            std::vector<Text>{"NoName: a@x" + kBreak + "n"});
  EXPECT_EQ(testing::ErrorOf(ImportVCard, Card({"NOTE:n " + blanks, "EMAIL:a@x"})), outOfMemory);
  EXPECT_EQ(testing::ErrorOf(ImportVCard, Card({"NOTE:n" + blanks, " x", "EMAIL:a@x"})),
            outOfMemory);
  // The values of a card, and its addresses, however short.
  const Text note(kLargestHeld - 1024, 'n');
  EXPECT_EQ(testing::ReadEntries(ImportVCard, Card({"NOTE:" + note, "EMAIL:a@x"})),
            std::vector<Text>{"NoName: a@x" + kBreak + note});
  Text emails = "BEGIN:VCARD\r\n";
  for (std::size_t i = 0; i < kLargestHeld / 50; ++i)
    emails += "EMAIL:\r\n";
  const Text half(kLargestHeld / 2, 'n');
  for (const Text& bytes : {Card({"NOTE:" + note + Text(1024, 'n'), "EMAIL:a@x"}),
                            Card({"EMAIL:a@x", "NOTE:" + half, "FN:" + half}),
                            Card({"NOTE:" + half, "NOTE:" + half, "EMAIL:a@x"}), emails}) {
    EXPECT_EQ(testing::ErrorOf(ImportVCard, bytes), outOfMemory);
  }
  // Outside a card, only a line that may begin one is held.
  EXPECT_EQ(testing::ReadEntries(ImportVCard, "EMAIL:" + blanks + "xx\r\n" + Card({"EMAIL:a@x"})),
            std::vector<Text>{"NoName: a@x"});
  EXPECT_EQ(testing::ErrorOf(ImportVCard, "BEGIN:" + blanks + "xx\r\n" + Card({"EMAIL:a@x"})),
            outOfMemory);
}

TEST(ImportVCardTest, BackslashEscapesInValuesAreUndone) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          {Card({"FN:Mr. John Richter\\, James Doe Sr.", "EMAIL:a@x"}),
           {"Mr. John Richter, James Doe Sr.: a@x"}},
          {Card({"FN:a\\;b\\:c\\\\d", "NOTE:e\\;f\\:g\\\\h\\,i", "EMAIL:j\\,k\\;l\\:m\\\\n"}),
           {"a;b:c\\d: j,k;l:m\\n" + kBreak + "e;f:g\\h,i"}},
          // A line break: "\n" in the notes, a space in a name or an address.
          {Card({"FN:Ta\\nro\\N", "NOTE:one\\ntwo\\Nthree=0D=0A", "EMAIL:\\na@x\\N"}),
           {"Ta ro: a@x" + kBreak + "one\\ntwo\\nthree=0D=0A"}},
          {Card({"NOTE;QUOTED-PRINTABLE:one=0D=0Atwo\\nthree=5C,", "EMAIL:a@x"}),
           {"NoName: a@x" + kBreak + "one\\ntwo\\nthree,"}},
          // Any other backslash stays, and so does one that ends the value.
          {Card({"FN:a\\b\\", "NOTE:\\t\\ \\", "EMAIL:a@x\\"}),
           {"a\\b\\: a@x\\" + kBreak + "\\t\\ \\"}},
          // An escaped line break alone is no name.
          {Card({"FN:Taro", "FN:\\n", "EMAIL:a@x"}), {"Taro: a@x"}},
      });
}

TEST(ImportVCardTest, ASecondByteIsNeverABackslash) {
  // 表 95 5C, ソ 83 5C, 能 94 5C
  const Text kOmote = "\x95\x5C";
  const Text kSo = "\x83\x5C";
  const Text kNo = "\x94\x5C";
  const std::vector<testing::SourceCase> cases = {
      {Card({"FN:" + kOmote + ",\\," + kSo + "n", "NOTE:" + kSo + "n" + kNo + "\\\\" + kNo,
             "EMAIL:a@x"}),
       {kOmote + ",," + kSo + "n: a@x" + kBreak + kSo + "n" + kNo + "\\" + kNo}},
      {Card({"N:" + kNo + ";" + kOmote + "\\;" + kSo + ";", "EMAIL:a@x"}),
       {kNo + " " + kOmote + ";" + kSo + ": a@x"}},
      // A semicolon is never a second byte: after a stray lead byte, and in UTF-8 read as it
      // stands (郎 E9 83 8E ends in a lead byte of the code page), it still separates.
      {Card({"N:\x81;x", "EMAIL:a@x"}), {"\x81 x: a@x"}},
      {Card({"N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0;=E5=A4=AA=E9=83=8E;;;",
             "EMAIL:a@x"}),
       {"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E: a@x"}},
  };
  {
    ScopedLeadBytes cp932(CodePage932LeadBytes());
    testing::ExpectEntries(ImportVCard, cases);
  }
  // Without lead bytes every 0x5C is a backslash.
  ScopedLeadBytes none{LeadByteSet()};
  testing::ExpectEntries(ImportVCard,
                         {{Card({"FN:" + kOmote + ",\\,", "EMAIL:a@x"}), {"\x95,,: a@x"}}});
}

// The entry lines of a source that was converted from that character set (UTF-8 by default)
// before the reader got it; `lost`, where given, the characters that its values lost.
std::vector<Text> ReadConverted(const Text& bytes, SourceCharset charset = SourceCharset::kUtf8,
                                std::size_t* lost = nullptr) {
  TempFolder folder;
  const Text source = folder / "source";
  WriteFile(source, bytes);
  platform::ScriptedPlatform system;
  AnsiEncoder utf8Values(system);
  EntryLines list;
  ImportVCard(ReaderRun{system, system, source, list, LineEnds::kCr, &utf8Values, charset});
  if (lost != nullptr)
    *lost = utf8Values.lost();
  return testing::LinesOf(list);
}

TEST(ImportVCardTest, AndroidUtf8IsJoinedAndDecodedBeforeItIsConverted) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  // 山田 太郎, with 田 (E7 94 B0) and 中 (E4 B8 AD) cut by soft line breaks in the note.
  const Text card =
      Card({"VERSION:2.1",
            "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0;=E5=A4=AA=E9=83=8E;;;",
            "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=94=", "=B0=0D=0A=E4=",
            "=B8=AD\\, =E7=94=B0", "EMAIL;HOME:yamada@x"});
  EXPECT_EQ(ReadConverted(card), std::vector<Text>{"\x8E\x52\x93\x63 \x91\xBE\x98\x59: yamada@x" +
                                                   kBreak + "\x93\x63\\n\x92\x86, \x93\x63"});
}

// 山田 太郎 in code page 932, and the base64 of what the cards give of it.
const Text kYamadaTaro = "\x8E\x52\x93\x63 \x91\xBE\x98\x59";
const Text kYamada = "\x8E\x52\x93\x63";
const Text kYamadaTaroShiftJis = "jlKTYyCRvphZ";
const Text kYamadaTaroUtf8 = "5bGx55SwIOWkqumDjg==";

// The Windows Address Book (Outlook Express) writes vCard 2.1 values in base64 of their code
// page, Japanese phones and vCard 3.0 writers in base64 of their UTF-8.
TEST(ImportVCardTest, ABase64ValueIsDecoded) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          // vCard 2.1: FN, N, NOTE and EMAIL, CHARSET=SHIFT_JIS taken as it stands.
          {Card({"VERSION:2.1", "FN;ENCODING=BASE64;CHARSET=SHIFT_JIS:" + kYamadaTaroShiftJis,
                 "NOTE;ENCODING=BASE64;CHARSET=SHIFT_JIS:MY1zltoNCjKNc5ba",  // 1行目 CR LF 2行目
                 "EMAIL;PREF;INTERNET;ENCODING=BASE64:dGFyb0BleGFtcGxlLmpw"}),
           {kYamadaTaro + ": taro@example.jp" + kBreak + "1\x8D\x73\x96\xDA\\n2\x8D\x73\x96\xDA"}},
          {Card({"N;CHARSET=SHIFT_JIS;ENCODING=BASE64:jlKTYzuRvphZOzs7",
                 "EMAIL:a@x"}),  // 山田;太郎;;;
           {kYamadaTaro + ": a@x"}},
          // vCard 3.0: ENCODING=b, any letter case; UTF-8 is converted in a file of the code page.
          {Card({"VERSION:3.0", "FN;ENCODING=B;CHARSET=UTF-8:" + kYamadaTaroUtf8,
                 "item1.EMAIL;TYPE=INTERNET;encoding=b:YUB4"}),
           {kYamadaTaro + ": a@x"}},
          {Card({"n;Encoding=B;charset=utf-8:5bGx55SwO+WkqumDjjs7Ow==", "email;ENCODING=B:YUB4"}),
           {kYamadaTaro + ": a@x"}},
          // A bare BASE64, as vCard 2.1 allows; no padding; whitespace and folds inside.
          {Card({"FN;CHARSET=SHIFT_JIS;BASE64:jlKT YyCR vphZ", "NOTE;base64:", "  bGluZTEN",
                 "  CmxpbmUy", "", "EMAIL;ENCODING=BASE64:dGFyb0Bl", " eGFtcGxlLmpw"}),
           {kYamadaTaro + ": taro@example.jp" + kBreak + "line1\\nline2"}},
          {Card({"FN;ENCODING=B:VGFybw", "EMAIL:a@x"}), {"Taro: a@x"}},
          // Decoded first, then unescaped and trimmed: "  Taro  " and "a\,b".
          {Card({"FN;ENCODING=B:ICBUYXJvICA=", "NOTE;ENCODING=B:YVwsYg==", "EMAIL:a@x"}),
           {"Taro: a@x" + kBreak + "a,b"}},
          // Without a CHARSET, and with another one, the bytes as they stand: here UTF-8 and
          // ISO-8859-1 (Café).
          {Card({"FN;ENCODING=B:" + kYamadaTaroUtf8, "EMAIL:a@x"}),
           {"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E: a@x"}},
          {Card({"FN;ENCODING=B;CHARSET=ISO-8859-1:Q2Fm6Q==", "EMAIL:a@x"}), {"Caf\xE9: a@x"}},
          // Two character sets named: UTF-8 wins wherever it stands.
          {Card({"FN;CHARSET=ISO-8859-1;ENCODING=B;CHARSET=UTF-8:" + kYamadaTaroUtf8, "EMAIL:a@x"}),
           {kYamadaTaro + ": a@x"}},
          {Card({"FN;CHARSET=UTF-8;ENCODING=B;CHARSET=ISO-8859-1:" + kYamadaTaroUtf8, "EMAIL:a@x"}),
           {kYamadaTaro + ": a@x"}},
          // A CHARSET=UTF-8 value that is no UTF-8 is taken as it stands, as LDIF's are.
          {Card({"FN;ENCODING=B;CHARSET=UTF-8:" + kYamadaTaroShiftJis, "EMAIL:a@x"}),
           {kYamadaTaro + ": a@x"}},
          // A value that does not decode is absent: no entry, no name, no note.
          {Card({"FN:Taro", "FN;ENCODING=B:VGFy*", "NOTE;ENCODING=B:bm90ZQ==",
                 "NOTE;ENCODING=BASE64:a", "EMAIL;ENCODING=b:YUB4!", "EMAIL;ENCODING=b:YUB4"}),
           {"Taro: a@x" + kBreak + "note"}},
          {Card({"N;ENCODING=BASE64:%%;%%", "FN;ENCODING=B:=", "EMAIL:a@x"}), {"NoName: a@x"}},
          {Card({"EMAIL;ENCODING=B:YUB4=", "EMAIL;ENCODING=B", "EMAIL;ENCODING=B:"}),
           {"NoName: "}},  // the empty text is base64 of nothing
                           // Only the parameters say base64: not a value that looks like it, nor a
                           // word in it.
          {Card({"FN:ENCODING=B", "EMAIL:YUB4", "EMAIL;X-ENCODING=B:YUB5",
                 "EMAIL;ENCODING=BASE6:YUB6"}),
           {"ENCODING=B: YUB4", "ENCODING=B: YUB5", "ENCODING=B: YUB6"}},
          // A line that mentions quoted-printable is read as it was, its "=B" decoded as such.
          {Card({"NOTE;ENCODING=B;QUOTED-PRINTABLE:=41", "EMAIL:a@x"}),
           {"NoName: a@x" + kBreak + "A"}},
          // PHOTO, LOGO, SOUND and KEY are passed over as before.
          {Card({"PHOTO;ENCODING=BASE64;TYPE=JPEG:", " /9j/4AAQSkZJRgABAQ==", "",
                 "LOGO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=", "EMAIL:a@x"}),
           {"NoName: a@x"}},
      });
}

// The parameters are found wherever the head's end and the marker fall among the line's bytes;
// a marker after the first colon is part of the value.
TEST(ImportVCardTest, ABase64MarkerCountsOnlyBeforeTheFirstColon) {
  std::vector<testing::SourceCase> cases;
  for (std::size_t pad = 0; pad <= 40; ++pad) {
    const Text parameter = ";X-" + Text(pad, 'x');
    cases.push_back({Card({"EMAIL" + parameter + ";ENCODING=b:YUB4"}), {"NoName: a@x"}});
    cases.push_back({Card({"EMAIL" + parameter + ":Bb;ENCODING=b"}), {"NoName: Bb;ENCODING=b"}});
    cases.push_back({Card({"EMAIL" + parameter + ";BASE64"}), {}});  // no colon: all of it base64
    cases.push_back({Card({"EMAIL" + parameter}), {"NoName: EMAIL" + parameter}});
  }
  testing::ExpectEntries(ImportVCard, cases);
}

// Without a CHARSET a base64 value is in the source's own character set: converted as the
// source is, its characters without a form counted. A CHARSET=UTF-8 value is converted in any
// source; one of another set stands as it is.
TEST(ImportVCardTest, ABase64ValueIsConvertedAsItsCharsetSays) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  struct Case {
    const char* what;
    SourceCharset charset;
    Text line;
    Text name;
    std::size_t lost;
  } const cases[] = {
      {"UTF-8", SourceCharset::kUtf8, "FN;ENCODING=b:" + kYamadaTaroUtf8, kYamadaTaro, 0},
      {"UTF-16 LE", SourceCharset::kUtf16Le, "FN;ENCODING=b:cVwwdQ==", kYamada, 0},
      {"UTF-16 BE", SourceCharset::kUtf16Be, "FN;ENCODING=b:XHF1MA==", kYamada, 0},
      {"UTF-16 LE, two characters without a form", SourceCharset::kUtf16Le,
       "FN;ENCODING=b:QwBhAGYA6QCsIA==", "Caf??", 2},  // Café€
      {"UTF-8 bytes that are no UTF-8", SourceCharset::kUtf8,
       "FN;ENCODING=b:" + kYamadaTaroShiftJis, "?R?c ???Y", 5},
      {"CHARSET=UTF-8 in a UTF-16 source", SourceCharset::kUtf16Le,
       "FN;ENCODING=b;CHARSET=UTF-8:Q2Fmw6k=", "Caf?", 1},
      {"CHARSET=SHIFT_JIS in a UTF-8 source", SourceCharset::kUtf8,
       "FN;ENCODING=b;CHARSET=SHIFT_JIS:" + kYamadaTaroShiftJis, kYamadaTaro, 0},
      {"CHARSET=UTF-8 in a source read as it stands", SourceCharset::kAnsi,
       "FN;ENCODING=b;CHARSET=UTF-8:Q2Fmw6k=", "Caf?", 1},
  };
  for (const Case& c : cases) {
    std::size_t lost = 0;
    EXPECT_EQ(ReadConverted(Card({c.line, "EMAIL:a@x"}), c.charset, &lost),
              std::vector<Text>{c.name + ": a@x"})
        << c.what;
    EXPECT_EQ(lost, c.lost) << c.what;
  }
  EXPECT_EQ(ReadConverted(Card({"FN;ENCODING=b:u7PFxA==", "EMAIL:a@x"}), SourceCharset::kEucJp),
            std::vector<Text>{kYamada + ": a@x"});
}

// The Windows Address Book writes each address twice, as the preferred one and as itself.
TEST(ImportVCardTest, ACardGivesAnAddressOnce) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  Text many = "BEGIN:VCARD\r\nFN:M\r\n";
  std::vector<Text> manyEntries;
  for (int i = 0; i < 1000; ++i) {
    many += "EMAIL:a" + std::to_string(i) + "@x\r\n";
    manyEntries.push_back("M: a" + std::to_string(i) + "@x");
  }
  for (int i = 999; i >= 0; --i)
    many += "EMAIL:A" + std::to_string(i) + "@X\r\n";
  many += "END:VCARD\r\n";

  testing::ExpectEntries(
      ImportVCard,
      {
          {Card({"VERSION:2.1", "FN;ENCODING=BASE64;CHARSET=SHIFT_JIS:" + kYamadaTaroShiftJis,
                 "EMAIL;PREF;INTERNET:taro@example.jp", "EMAIL;INTERNET:taro@example.jp"}),
           {kYamadaTaro + ": taro@example.jp"}},
          // ASCII letters in either case, after decoding, unescaping and trimming; the first of
          // them gives the entry, with the name and note in effect there.
          {Card({"EMAIL:a@x", "FN:A", "NOTE:n", "EMAIL: A@X ", "EMAIL;ENCODING=b:YUB4", "EMAIL:b@y",
                 "EMAIL:b\\@y", "EMAIL:a@x\\n"}),
           {"A: a@x" + kBreak + "n", "A: b@y" + kBreak + "n", "A: b\\@y" + kBreak + "n"}},
          // Other bytes are compared as they are: ａ (82 81) and Ａ (82 60) differ.
          {Card({"EMAIL:\x82\x81@x", "EMAIL:\x82\x60@x", "EMAIL:\x82\x81@X"}),
           {"NoName: \x82\x81@x", "NoName: \x82\x60@x"}},
          {Card({"FN:T", "EMAIL:", "EMAIL: "}), {"T: "}},
          // Each card gives its own.
          {Card({"FN:A", "EMAIL:a@x"}) + Card({"FN:B", "EMAIL:a@x", "EMAIL:A@x"}),
           {"A: a@x", "B: a@x"}},
          {many, manyEntries},
      });
}

// A CR LF export with an empty line written as a bare LF between two cards.
TEST(ImportVCardTest, TheLineFeedsALineBeginsWithArePassedOver) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  testing::ExpectEntries(
      ImportVCard,
      {
          {Card({"FN:A", "EMAIL:a@x"}) + "\n" + Card({"FN:B", "EMAIL:b@y"}), {"A: a@x", "B: b@y"}},
          {"\n\n" + Card({"FN:A", "EMAIL:a@x"}) + "\n\n\n" + Card({"FN:B", "EMAIL:b@y"}) + "\n",
           {"A: a@x", "B: b@y"}},
          // Inside a card, before a property, a fold and a soft line break's next line.
          {"BEGIN:VCARD\r\n\nFN:Ta\r\n\n ro\r\n\nNOTE;QUOTED-PRINTABLE:a=\r\n\nb\r\n\nEMAIL:a@x\r\n"
           "\nEND:VCARD\r\n",
           {"Taro: a@x" + kBreak + "ab"}},
          // A LF anywhere else stays in its line: a note's line break; one that ends a line is
          // trimmed away.
          {Card({"NOTE:a\nb\n", "EMAIL:a@x\n"}), {"NoName: a@x" + kBreak + "a\\nb"}},
          {"BEGIN:VCARD\r\nFN:A\nEMAIL:a@x\r\nEND:VCARD\r\n", {}},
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

// A card that gives no entry is a contact without an address; one whose EMAIL gives an entry,
// however empty, is not.
TEST(ImportVCardTest, CountsTheCardsWithoutAnAddress) {
  struct Case {
    Text bytes;
    std::size_t without;
  } const cases[] = {
      {Card({"FN:A", "EMAIL:a@x"}) + Card({"FN:B", "TEL:012"}) + Card({"FN:C"}), 2},
      {Card({"FN:A", "EMAIL:"}), 0},
      {Card({"FN:A", "EMAIL;ENCODING=b:***"}), 1},  // a value that does not decode is none
      {"BEGIN:VCARD\r\nFN:A\r\n", 1},               // cut off by the end of the file
      {"FN:A\r\nEND:VCARD\r\n", 0},                 // no card begins
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::RecordsWithoutAddress(ImportVCard, c.bytes), c.without) << Escaped(c.bytes);
}

TEST(ImportVCardTest, AFailedCloseIsAnErrorAfterAllLines) {
  TempFolder folder;
  const Text source = folder / "in.vcf";
  WriteFile(source, testing::CrLfLines({"BEGIN:VCARD", "EMAIL:a@x", "END:VCARD"}));
  platform::ScriptedPlatform system;
  system.FailCall(platform::FileCall::kCloseInput, platform::errors::kDiskFull);
  EntryLines list;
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
