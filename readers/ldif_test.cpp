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
using testing::TempFolder;
using testing::WriteFile;

const Text kEof = "\x1A";

// 山田 太郎 and 鈴木 花子 in code page 932; the sources give them in base64 of their UTF-8.
const Text kYamadaTaro = "\x8E\x52\x93\x63 \x91\xBE\x98\x59";
const Text kYamada = "\x8E\x52\x93\x63";
const Text kTaro = "\x91\xBE\x98\x59";
const Text kSuzukiHanako = "\x97\xE9\x96\xD8 \x89\xD4\x8E\x71";

TEST(ImportLdifTest, EachDnLineGivesNameAndAddress) {
  testing::ExpectEntries(ImportLdif,
                         {
                             {"dn: cn=Name A,mail=a@x\r\n"
                              "cn: Name A\r\n"
                              "mail: a@x\r\n"
                              "\r\n"
                              "dn: cn=Name B,mail=b@y\r\n"
                              "mail: b@y\r\n",
                              {"Name A: a@x", "Name B: b@y"}},
                             {"dn: cn=Name A,mail=a@x,o=Org\r\n", {"Name A: a@x,o=Org"}},
                             {"dn: cn=Name A,o=Org,mail=a@x\r\n", {"Name A,o=Org: a@x"}},
                             {"dn: o=Org,cn=Name A,mail=a@x\r\n", {"Name A: a@x"}},
                             {"dn: cn=A,cn=B,mail=a@x\r\n", {"A,cn=B: a@x"}},
                             {"dn: cn=,mail=a@x\r\n", {": a@x"}},
                             {"dn: cn=Name A,mail=a@x,mail=b@y\r\n", {"Name A: a@x,mail=b@y"}},
                             {"dn: cn=\x8E\x52\x93\x63,mail=a@x\r\n",
                              {"\x8E\x52\x93\x63: a@x"}},  // 山田, as it stands
                         });
}

TEST(ImportLdifTest, OtherLinesArePassedOver) {
  testing::ExpectEntries(ImportLdif, {
                                         {"", {}},
                                         {"dn:: Y249TmFtZSBB\r\n", {}},  // "cn=Name A"
                                         {" dn: cn=Name A,mail=a@x\r\n", {}},
                                         {"cn: Name A\r\nmail: a@x\r\n", {}},
                                     });
}

TEST(ImportLdifTest, TheLineReaderDecidesWhereTheInputEnds) {
  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn: cn=A,mail=a@x\r\ndn: cn=B,mail=b@y", {"A: a@x", "B: b@y"}},
          {"dn: cn=A,mail=a@x\rdn: cn=B,mail=b@y\r", {"A: a@x", "B: b@y"}},
          {"dn: cn=A,mail=a@x\r\n" + kEof + "dn: cn=B,mail=b@y\r\n", {"A: a@x"}},
          // Without any CR in the file, LF ends the lines.
          {"dn: cn=A,mail=a@x\ncn: A\ndn: cn=B,mail=b@y\n", {"A: a@x", "B: b@y"}},
          {"version: 1\ndn: cn=A,mail=a@x\n", {"A: a@x"}},
          // With one CR, LF alone ends no line, and one inside an entry becomes a space.
          {"dn: cn=A,mail=a@x\ncn: A\ndn: cn=B,mail=b@y\r\n", {"A: a@x cn: A dn: cn=B,mail=b@y"}},
          {"version: 1\ndn: cn=A,mail=a@x\r\n", {}},
      });
}

// Thunderbird's export: LF line ends, every value that is not plain ASCII in base64, long lines
// folded, mailing lists and contacts without an address among the contacts.
TEST(ImportLdifTest, AThunderbirdExport) {
  const Text source =
      "dn: cn=Contact A,mail=a@example.jp\n"
      "objectclass: top\n"
      "objectclass: person\n"
      "objectclass: organizationalPerson\n"
      "objectclass: inetOrgPerson\n"
      "objectclass: mozillaAbPersonAlpha\n"
      "givenName: Contact\n"
      "sn: A\n"
      "cn: Contact A\n"
      "mail: a@example.jp\n"
      "mozillaSecondEmail: a2@example.com\n"
      "modifytimestamp: 0Z\n"
      "\n"
      // cn=山田 太郎,mail=taro@example.jp, folded in the middle of the base64
      "dn:: Y2495bGx55SwIOWkqumDjixtYWlsPXRh\n"
      " cm9AZXhhbXBsZS5qcA==\n"
      "objectclass: top\n"
      "givenName:: 5aSq6YOO\n"
      "sn:: 5bGx55Sw\n"
      "cn:: 5bGx55SwIOWkqumDjg==\n"
      "mail: taro@example.jp\n"
      "description:: 6ZW344GE6Kqs5piO44Gu44GC44KL6YCj57Wh5YWI44Gn44GZ44CCVGh1bmRlcmJpcm\n"
      " Qg44GvIDc2IOaWh+Wtl+OBp+aKmOOCiui/lOOBl+OBvuOBmeOAgg==\n"
      "modifytimestamp: 0Z\n"
      "\n"
      "dn: cn=Friends\n"
      "objectclass: top\n"
      "objectclass: groupOfNames\n"
      "cn: Friends\n"
      "member: cn=Contact A,mail=a@example.jp\n"
      "member: cn=Taro,mail=taro@example.jp\n"
      "\n"
      // cn=鈴木 花子: a contact without an address
      "dn:: Y2496Yi05pyoIOiKseWtkA==\n"
      "objectclass: top\n"
      "cn:: 6Yi05pyoIOiKseWtkA==\n"
      "telephoneNumber: 03-1234-5678\n"
      "\n";
  testing::ExpectEntries(ImportLdif, {{source,
                                       {"Contact A: a@example.jp", "Contact A: a2@example.com",
                                        kYamadaTaro + ": taro@example.jp"}}});
}

// Rule by rule.

TEST(ImportLdifTest, ALineThatBeginsWithASpaceContinuesTheLineBefore) {
  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn: cn=Name A,ma\r\n il=a@x\r\n", {"Name A: a@x"}},
          {"dn: cn=Name A,mail=a@x\n o=Org\n", {"Name A: a@xo=Org"}},
          // Only the first space goes.
          {"dn: cn=x\ncn: Name\n  A\nmail: a@\n ex\n ample.jp\n", {"Name A: a@example.jp"}},
          {"dn: cn=x\nc\n n: A\nmail: a@x\n", {"A: a@x"}},
          // A folded value of an attribute that is not read takes no other line with it.
          {"dn: cn=A,mail=a@x\ndescription:: QUJD\n REVG\nmail: b@y\n", {"A: a@x", "A: b@y"}},
          // Comment lines, continued or not, are passed over.
          {"# dn: cn=C,mail=c@z\ndn: cn=A,mail=a@x\n", {"A: a@x"}},
          {"dn: cn=A,mail=a@x\n# comment\n mail: c@z\nmail: b@y\n", {"A: a@x", "A: b@y"}},
          // An empty line ends a record and continues nothing; a line that begins with a space
          // after it is a line of its own, and one of no attribute.
          {"dn: cn=A,mail=a@x\n\n mail: b@y\n", {"A: a@x"}},
          {"dn: cn=A\n\n mail: b@y\n", {}},
          {" mail: a@x\ndn: cn=A,mail=a@x\n", {"A: a@x"}},
      });
}

// A line of an attribute that makes no entry is passed over piece by piece, however long it is;
// one that makes entries, and the values of a record, are held up to the bound: past it the run
// ends. Whether the reader takes a line is told from its joined start.
TEST(ImportLdifTest, WhatARecordHoldsIsBounded) {
  Text photo = "jpegPhoto:: ";
  while (photo.size() < kLargestHeld + 1)
    photo += "/9j/4AAQSkZJRgABAQ\r\n ";
  photo += "QUJD";
  const Text longer(300, 'x');
  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn: cn=A,mail=a@x\r\n" + photo + "\r\nmail: b@y\r\n", {"A: a@x", "A: b@y"}},
          {"description: " + Text(kLargestHeld, 'd') + "\r\ndn: cn=A,mail=a@x\r\n", {"A: a@x"}},
          {"# " + Text(kLargestHeld, 'c') + "\r\ndn: cn=A,mail=a@x\r\n", {"A: a@x"}},
          // The start that tells, joined: a name that its continuation ends, and options.
          {"dn: cn=A\r\nma\r\n il: " + longer + "@x\r\n", {"A: " + longer + "@x"}},
          {"dn: cn=A\r\nmail;" + longer + ": a@x\r\nmailx" + longer + ": b@y\r\n", {"A: a@x"}},
          {"mail: " + longer + "\r\ndn: cn=A,mail=a@x\r\n", {"A: a@x"}},
      });
  const Text outOfMemory = messages::kOutOfMemory;
  Text mails = "dn: cn=A\r\n";
  for (std::size_t i = 0; i < kLargestHeld / 40; ++i)
    mails += "mail: a\r\n";
  for (const Text& bytes : {"dn: cn=A\r\nmail: " + Text(kLargestHeld, 'm') + "\r\n",
                            "dn: cn=A\r\ncn: " + Text(kLargestHeld / 2, 'c') +
                                "\r\nmail: " + Text(kLargestHeld / 2, 'm') + "\r\n",
                            "dn: " + Text(kLargestHeld, 'd') + "\r\n", mails}) {
    EXPECT_EQ(testing::ErrorOf(ImportLdif, bytes), outOfMemory);
  }
}

// Only the first non-empty cn, givenName and sn of a record count: a later one is passed over
// however long it is, and one before the first non-empty one is held as any value.
TEST(ImportLdifTest, ANameAfterTheFirstOfItsAttributeIsNeverHeld) {
  const Text folded = testing::FoldedPastTheBound('c');
  const Text huge(kLargestHeld + 1, 'c');
  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn: uid=1\r\ncn: A\r\ncn;lang-ja: " + folded + "\r\nmail: a@x\r\n", {"A: a@x"}},
          {"dn: uid=1\r\ncn: A\r\nCN: " + huge + "\r\nmail: a@x\r\n", {"A: a@x"}},
          {"dn: uid=1\r\ncn:\r\ncn: \r\ncn: B\r\ncn: " + huge + "\r\nmail: a@x\r\n", {"B: a@x"}},
          {"dn: uid=1\r\ncn:: \r\ncn:: QQ==\r\ncn:: " + huge + "\r\nmail: a@x\r\n", {"A: a@x"}},
          {"dn: uid=1\r\ngivenName: Taro\r\nsn: Yamada\r\ngivenName: " + folded +
               "\r\nsn: " + huge + "\r\nmail: t@x\r\n",
           {"Taro Yamada: t@x"}},
          // A new record takes its names afresh.
          {"dn: uid=1\r\ncn: A\r\nmail: a@x\r\ndn: uid=2\r\ncn: B\r\nmail: b@y\r\n",
           {"A: a@x", "B: b@y"}},
      });
  const Text outOfMemory = messages::kOutOfMemory;
  for (const Text& bytes : {"dn: uid=1\r\ncn: \r\ncn: " + huge + "\r\nmail: a@x\r\n",
                            "dn: uid=1\r\nsn: S\r\ngivenName: " + folded + "\r\nmail: a@x\r\n"}) {
    EXPECT_EQ(testing::ErrorOf(ImportLdif, bytes), outOfMemory);
  }
}

TEST(ImportLdifTest, ARecordRunsFromItsDnLineToAnEmptyLineTheNextDnLineOrTheEnd) {
  testing::ExpectEntries(
      ImportLdif, {
                      {"DN: cn=Name A,mail=a@x\r\n", {"Name A: a@x"}},
                      {"Dn: cn=Name A,mail=a@x\r\n", {"Name A: a@x"}},
                      {"dn:cn=Name A,mail=a@x\r\n", {"Name A: a@x"}},
                      {"dn:   cn=Name A,mail=a@x\r\n", {"Name A: a@x"}},
                      // The entries are made when the record ends: a name after the address counts.
                      {"dn: cn=x\nmail: a@x\ncn: Anna\n", {"Anna: a@x"}},
                      // A dn line ends the record before it.
                      {"dn: cn=x\nmail: a@x\ndn: cn=y\nmail: b@y\ncn: B\n", {"x: a@x", "B: b@y"}},
                      // Attribute lines outside a record belong to none.
                      {"version: 1\ncn: X\nmail: x@y\ndn: cn=A\nmail: a@x\n", {"A: a@x"}},
                      {"dn: cn=A\nmail: a@x\n\ncn: B\nmail: b@y\n", {"A: a@x"}},
                      // A dn with options is no dn line.
                      {"dn;lang-ja: cn=A,mail=a@x\n", {}},
                      {"dnx: cn=A,mail=a@x\n", {}},
                  });
}

TEST(ImportLdifTest, ABase64ValueIsDecodedAndItsUtf8Converted) {
  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn:: Y2495bGx55SwIOWkqumDjixtYWlsPXRhcm9AZXhhbXBsZS5qcA==\n",
           {kYamadaTaro + ": taro@example.jp"}},
          {"dn: cn=x\ncn:: 5bGx55Sw\nmail:: YUBleGFtcGxlLmpw\n", {kYamada + ": a@example.jp"}},
          // Whitespace and the padding may be missing; ASCII stays ASCII.
          {"dn: cn=x\ncn::VGFybw\nmail:: YUBl eGFt cGxl Lmpw\n", {"Taro: a@example.jp"}},
          // Bytes that are no UTF-8 are taken as they stand: 山田 in code page 932.
          {"dn: cn=x\ncn:: jlKTYw==\nmail: a@x\n", {kYamada + ": a@x"}},
          // No valid base64: the value is absent.
          {"dn: cn=x\ncn:: 5bGx5\nsn: B\nmail: a@x\n", {"B: a@x"}},
          {"dn: cn=x\nmail:: YUBl*eA==\nmail: b@y\n", {"x: b@y"}},
          {"dn:: Y249QSxtYWlsPWFAeA=\nmail: b@y\n", {": b@y"}},  // cn=A,mail=a@x
          // A URL names a file that is never read.
          {"dn: cn=x\nmail:< file:///etc/passwd\nmail: b@y\n", {"x: b@y"}},
      });
}

// Characters without a form are counted, as in a converted source; where no converter is given
// the decoded bytes are taken as they stand.
TEST(ImportLdifTest, CharactersWithoutAFormAreCounted) {
  TempFolder folder;
  const Text source = folder / "in.ldif";
  // cn=Café,mail=cafe@x; Café
  WriteFile(source, "dn:: Y249Q2Fmw6ksbWFpbD1jYWZlQHg=\ncn:: Q2Fmw6k=\n");
  platform::ScriptedPlatform system;
  {
    EntryLines list;
    AnsiEncoder utf8Values(system);
    ImportLdif(ReaderRun{system, system, source, list, LineEnds::kLf, &utf8Values});
    EXPECT_EQ(testing::LinesOf(list), std::vector<Text>{"Caf?: cafe@x"});
    EXPECT_EQ(utf8Values.lost(), 2u);  // in the dn and in the cn, as a whole-file conversion
  }
  {
    EntryLines list;
    ImportLdif(ReaderRun{system, system, source, list, LineEnds::kLf});
    EXPECT_EQ(testing::LinesOf(list), std::vector<Text>{"Caf\xC3\xA9: cafe@x"});
  }
}

TEST(ImportLdifTest, WithoutNameAndAddressInTheDnTheAttributesGiveTheEntry) {
  testing::ExpectEntries(
      ImportLdif,
      {
          // What the dn alone gave before: no address, no entry.
          {"dn: cn=Friends\r\n", {}},
          {"dn: cn=Name A, mail=a@x\r\n", {}},
          {"dn: mail=a@x,cn=Name A\r\n", {}},
          {"dn: uid=x,mail=a@x\r\n", {}},
          {"dn: mail=a@x\r\n", {}},
          {"dn: CN=Name A,MAIL=a@x\r\n", {}},
          {"dn: cn=Name A,mail=\r\n", {}},
          {"dn: \r\n", {}},
          // A mailing list, and a contact with a telephone number only.
          {"dn: cn=Friends\nobjectclass: groupOfNames\ncn: Friends\nmember: cn=A,mail=a@x\n", {}},
          {"dn: cn=B\ncn: B\ntelephoneNumber: 1\n", {}},
          // The name: the first cn that is not empty, ...
          {"dn: cn=Name A, mail=a@x\ncn:\ncn: Anna\ncn: Other\nmail: a@x\n", {"Anna: a@x"}},
          // ... else the given name and surname, the surname first in a Japanese name, ...
          {"dn: cn=x,mail=\ngivenName: Taro\nsn: Yamada\nmail: t@x\n", {"Taro Yamada: t@x"}},
          {"dn: uid=t\ngivenName:: 5aSq6YOO\nsn:: 5bGx55Sw\nmail: t@x\n", {kYamadaTaro + ": t@x"}},
          {"dn: uid=t\ngivenName: Taro\nsn:: 5bGx55Sw\nmail: t@x\n", {kYamada + " Taro: t@x"}},
          {"dn: uid=t\nsn: Yamada\nmail: t@x\n", {"Yamada: t@x"}},
          {"dn: uid=t\ngivenName: Taro\nsn:\nmail: t@x\n", {"Taro: t@x"}},
          // ... else the dn's cn, in any letter case, up to the next comma, ...
          {"dn: cn=Name A, mail=a@x\nmail: a@x\n", {"Name A: a@x"}},
          {"dn: CN=Name A,MAIL=a@x\nmail: a@x\n", {"Name A: a@x"}},
          {"dn: ou=people, cn=Name A,o=Org\nmail: a@x\n", {"Name A: a@x"}},
          {"dn: uid=acn=B\nmail: a@x\n", {": a@x"}},
          // ... else empty.
          {"dn: uid=taro,ou=people\nmail: taro@x\n", {": taro@x"}},
          // The address: the first mail that is not empty, else the first second address.
          {"dn: cn=A\nmail:\nmail: a@x\n", {"A: a@x"}},
          {"dn: cn=A\nmozillaSecondEmail: a2@x\n", {"A: a2@x"}},
          {"dn: cn=A,mail=\nmail: b@y\n", {"A: b@y"}},
      });
}

TEST(ImportLdifTest, EachFurtherAddressGivesAnEntry) {
  // A thousand addresses, then each again in another letter case: only the first thousand.
  Text many = "dn: cn=M\n";
  std::vector<Text> manyEntries;
  for (int i = 0; i < 1000; ++i) {
    many += "mail: a" + std::to_string(i) + "@x\n";
    manyEntries.push_back("M: a" + std::to_string(i) + "@x");
  }
  for (int i = 999; i >= 0; --i)
    many += "mozillaSecondEmail: A" + std::to_string(i) + "@X\n";

  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn: cn=A,mail=a@x\nmail: a@x\nmozillaSecondEmail: a2@y\n", {"A: a@x", "A: a2@y"}},
          // An LDAP server's export: two mail values.
          {"dn: uid=taro,ou=people,dc=example,dc=jp\ncn: Taro\nmail: taro@example.jp\n"
           "mail: t@example.jp\n",
           {"Taro: taro@example.jp", "Taro: t@example.jp"}},
          // Every mail value, then every second address, each in file order.
          {"dn: cn=A\nmozillaSecondEmail: s@x\nmail: m1@x\nmozillaSecondEmail: t@x\nmail: m2@x\n",
           {"A: m1@x", "A: m2@x", "A: s@x", "A: t@x"}},
          // An address already taken, in any letter case, gives nothing; the dn's address is
          // compared up to its first comma.
          {"dn: cn=A,mail=a@x\nmail: A@X\nmozillaSecondEmail: a@x\n", {"A: a@x"}},
          {"dn: cn=A,mail=a@x,o=Org\nmail: a@x\nmail: a@x,o=Org\n",
           {"A: a@x,o=Org", "A: a@x,o=Org"}},
          {"dn: cn=A\nmail: b@y\nmail: B@y\nmozillaSecondEmail: b@Y\nmail: c@z\n",
           {"A: b@y", "A: c@z"}},
          // Empty values give nothing.
          {"dn: cn=A,mail=a@x\nmail:\nmail: \nmozillaSecondEmail:\n", {"A: a@x"}},
          {many, manyEntries},
      });
}

TEST(ImportLdifTest, AttributeNamesInAnyLetterCaseAndWithOptions) {
  testing::ExpectEntries(
      ImportLdif,
      {
          {"dn: cn=x\nCN: Anna\nMAIL: a@x\nMail: b@y\nMOZILLASECONDEMAIL: c@z\n",
           {"Anna: a@x", "Anna: b@y", "Anna: c@z"}},
          {"dn: uid=t\ngivenname: Taro\nSN: Yamada\nmail: t@x\n", {"Taro Yamada: t@x"}},
          {"dn: uid=t\ncn;lang-ja:: 5bGx55Sw\ncn: Yamada\nmail;type=work: t@x\n",
           {kYamada + ": t@x"}},
          // Change records' lines are passed over; no entry carries notes.
          {"version: 1\ndn: cn=A,mail=a@x\nchangetype: add\ndescription: note\n-\nmail: b@y\n",
           {"A: a@x", "A: b@y"}},
          // Other names are other attributes.
          {"dn: cn=A\nmailx: a@x\nmail-alias: b@y\nxmail: c@z\nmozillaSecondEmails: d@x\n", {}},
      });
}

// An error ends the reading: the records read to their end keep their entries, the one being
// read gives none.
// A record that gives no entry is a contact without an address: a telephone number alone, a
// mailing list.
TEST(ImportLdifTest, CountsTheRecordsWithoutAnAddress) {
  struct Case {
    Text bytes;
    std::size_t without;
  } const cases[] = {
      {"dn: cn=A,mail=a@x\r\n\r\ndn: cn=B\r\ncn: B\r\ntelephoneNumber: 012\r\n\r\n"
       "dn: cn=List\r\nobjectclass: groupOfNames\r\n",
       2},
      {"dn: cn=A\r\nmozillaSecondEmail: a@x\r\n", 0},
      {"version: 1\r\n# no record\r\n", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::RecordsWithoutAddress(ImportLdif, c.bytes), c.without) << Escaped(c.bytes);
}

TEST(ImportLdifTest, AFailedReadKeepsTheEntriesSoFarAndClosesTheFile) {
  TempFolder folder;
  const Text source = folder / "in.ldif";
  WriteFile(source, "dn: cn=A,mail=a@x\r\n\r\ndn: cn=B,mail=b@y\r\n");
  platform::ScriptedPlatform system;
  system.FailCall(platform::FileCall::kRead, platform::errors::kAccessDenied, 2);
  EntryLines list;
  try {
    ImportLdif(ReaderRun{system, system, source, list});
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.message().Flat(), messages::kFileAccessDenied);
  }
  EXPECT_EQ(testing::LinesOf(list), std::vector<Text>{"A: a@x"});
  EXPECT_EQ(system.openFiles, 0);
}

}  // namespace
}  // namespace selvane
