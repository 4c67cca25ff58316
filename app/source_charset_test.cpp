// Sources in other character sets: when they are converted, what the book then holds, and what
// the user is asked and told.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/scenario.h"

namespace selvane {
namespace {

using namespace std::literals;

using platform::BoxAnswer;
using testing::Added;
using testing::Escaped;
using testing::kDone;
using testing::ReadFile;
using testing::WriteFile;

// UTF-8 から変換しました．
const Text kFromUtf8 =
    "UTF-8 \x82\xA9\x82\xE7\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44";
// UTF-16LE から変換しました．
const Text kFromUtf16Le =
    "UTF-16LE \x82\xA9\x82\xE7\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44";
// 変換できない 1 文字は ? にしました．
const Text kOneLost =
    "\x95\xCF\x8A\xB7\x82\xC5\x82\xAB\x82\xC8\x82\xA2 1 \x95\xB6\x8E\x9A\x82\xCD ? \x82\xC9\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD\x81\x44";
// このファイルは UTF-8 で書かれているようです．変換して取り込みますか?
const Text kQuestion =
    "\x82\xB1\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xCD UTF-8 \x82\xC5\x8F\x91\x82\xA9\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xE6\x82"
    "\xA4\x82\xC5\x82\xB7\x81\x44\x95\xCF\x8A\xB7\x82\xB5\x82\xC4\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD"
    "\x82\xDC\x82\xB7\x82\xA9?";
// ニックネームを名前欄に付加しますか?
const Text kNicknameQuestion =
    "\x83j\x83"
    "b\x83N\x83l\x81[\x83\x80\x82\xF0\x96\xBC\x91O\x97\x93\x82\xC9\x95t\x89\xC1\x82\xB5\x82\xDC\x82"
    "\xB7\x82\xA9?";

// 山田 and 田中 in UTF-8 and in code page 932.
const Text kYamadaUtf8 = "\xE5\xB1\xB1\xE7\x94\xB0";
const Text kTanakaUtf8 = "\xE7\x94\xB0\xE4\xB8\xAD";
const Text kYamada = "\x8E\x52\x93\x63";
const Text kTanaka = "\x93\x63\x92\x86";

const Text kHeader = "GROUP Import202603070905";
const Text kBreak = "\t0\t\t\t\t\t";

// The text in UTF-16 LE, from its UTF-8 (ASCII and the two names only).
Text Utf16Le(std::u16string_view text) {
  Text bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

class SourceCharsetTest : public testing::ScenarioTest {
 protected:
  // Converts the source (named with the extension) into a new book; the exit status.
  int Convert(const Text& extension, const Text& bytes, std::vector<Text> options = {}) {
    source = folder / ("in" + extension);
    book = folder / "AddressBook";
    WriteFile(source, bytes);
    options.push_back(source);
    options.push_back(book);
    return Start(options);
  }

  Text source;
  Text book;
};

TEST_F(SourceCharsetTest, AMarkedSourceIsConvertedWithoutAQuestion) {
  struct Case {
    const char* what;
    Text extension;
    Text bytes;
    Text book;
    std::size_t added;
    Text report;
  } const cases[] = {
      {"a spreadsheet's CSV UTF-8, LF line ends", ".csv",
       "\xEF\xBB\xBFName,E-mail\n" + kYamadaUtf8 + ",yamada@x\n", kYamada + ": yamada@x\r\n", 1,
       kFromUtf8},
      // Its zero bytes no longer end the CSV text.
      {"UTF-16 LE", ".csv",
       "\xFF\xFE" + Utf16Le(u"\u5C71\u7530,yamada@x\r\n\u7530\u4E2D,tanaka@y,\u301C\r\n"),
       kHeader + "\r\n" + kYamada + ": yamada@x\r\n" + kTanaka + ": tanaka@y" + kBreak +
           "\x81\x60\r\nEND GROUP\r\n",
       2, kFromUtf16Le},
      {"UTF-16 BE vCard", ".vcf",
       "\xFE\xFF\0B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\x5C\x71\x75\x30\0\n\0E\0M\0A\0I\0L\0:\0a\0@\0x\0\n\0E\0N\0D\0:\0V\0C\0A\0R\0D\0\n"s,
       kYamada + ": a@x\r\n", 1,
       "UTF-16BE \x82\xA9\x82\xE7\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44"},
      {"a character the code page lacks", ".csv", "\xEF\xBB\xBF\xC3\xA9,a@x\r\n", "?: a@x\r\n", 1,
       kFromUtf8 + "\r\n" + kOneLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptedPlatform fresh;
    fresh.leadByteRanges = system.leadByteRanges;
    const Text path = folder / ("in" + c.extension);
    const Text target = folder / c.what;
    WriteFile(path, c.bytes);
    fresh.commandLine = std::vector<Text>{path, target};
    EXPECT_EQ(RunProgram(fresh), kExitConverted);
    EXPECT_EQ(Escaped(ReadFile(target)), Escaped(c.book));
    ASSERT_EQ(fresh.boxes.size(), 1u);  // no question, only the completion message
    EXPECT_EQ(fresh.boxes[0].message.Flat(), kDone + Added(c.added) + "\r\n" + c.report);
  }
}

// A vCard 4.0 from a phone: UTF-8 without a mark, LF line ends.
const Text kPhoneVCard =
    "BEGIN:VCARD\nVERSION:4.0\nFN:" + kYamadaUtf8 + "\nEMAIL;TYPE=home:yamada@x\nEND:VCARD\n";

TEST_F(SourceCharsetTest, UnmarkedUtf8IsConvertedOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* what;
    std::optional<BoxAnswer> answer;  // nothing: nobody at hand to ask
    Text book;
  } const cases[] = {
      {"yes", BoxAnswer::kYes, kYamada + ": yamada@x\r\n"},
      // The bytes as they stand, in lines that end in LF, as the file holds no CR.
      {"no", BoxAnswer::kNo, kYamadaUtf8 + ": yamada@x\r\n"},
      {"closed", BoxAnswer::kClosed, kYamadaUtf8 + ": yamada@x\r\n"},
      {"nobody at hand", std::nullopt, kYamadaUtf8 + ": yamada@x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptedPlatform fresh;
    fresh.leadByteRanges = system.leadByteRanges;
    if (c.answer)
      fresh.QueueAnswer(*c.answer);
    fresh.userAtHand = c.answer.has_value();
    const Text path = folder / "phone.vcf";
    const Text target = folder / c.what;
    WriteFile(path, kPhoneVCard);
    fresh.commandLine = std::vector<Text>{path, target};
    EXPECT_EQ(RunProgram(fresh), kExitConverted);
    EXPECT_EQ(Escaped(ReadFile(target)), Escaped(c.book));
    std::vector<Text> messages;
    for (const platform::MessageBoxSettings& box : fresh.boxes)
      messages.push_back(box.message.Flat());
    const Text done =
        kDone + Added(1) + (c.answer == BoxAnswer::kYes ? "\r\n" + kFromUtf8 : Text());
    if (c.answer) {
      EXPECT_EQ(messages, (std::vector<Text>{kQuestion, done}));
      EXPECT_EQ(fresh.boxes[0].enterAnswer, BoxAnswer::kYes);
      EXPECT_TRUE(fresh.notes.empty());
    } else {
      EXPECT_EQ(messages, (std::vector<Text>{done}));
      ASSERT_EQ(fresh.notes.size(), 1u);
      EXPECT_NE(fresh.notes[0].Flat().find("--charset=utf-8"), Text::npos);
    }
    EXPECT_TRUE(fresh.unexpected.empty());
  }
}

TEST_F(SourceCharsetTest, TheOptionDecidesInAdvance) {
  EXPECT_EQ(Convert(".vcf", kPhoneVCard, {"--charset=UTF-8"}), kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped(kYamada + ": yamada@x\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kDone + Added(1) + "\r\n" + kFromUtf8}));

  system.boxes.clear();
  EXPECT_EQ(Convert(".csv", Utf16Le(u"\u5C71\u7530,y@x\r\n"), {"--charset=utf-16le"}),
            kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped(kYamada + ": y@x\r\n" + kYamada + ": yamada@x\r\n"));

  // cp932: the bytes as they stand, without a question.
  std::remove(book.c_str());
  system.boxes.clear();
  EXPECT_EQ(Convert(".csv", kYamadaUtf8 + ",y@x\r\n", {"--charset=sjis"}), kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped(kYamadaUtf8 + ": y@x\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kDone + Added(1)}));
}

// EUC-JP as Windows writes it, NEC's ① included, is converted; a byte that opens no character
// of it is read as in UTF-8: that byte is one "?", counted, and the rest is converted.
TEST_F(SourceCharsetTest, EucJpWithABadByteIsConvertedAroundIt) {
  // 山 and 田 in EUC-JP (BB B3, C5 C4) with ① (AD A1) and a byte FF between, then the address.
  EXPECT_EQ(Convert(".csv", "\xBB\xB3\xAD\xA1\xFF\xC5\xC4,yamada@x\r\n", {"--charset=euc-jp"}),
            kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped("\x8E\x52\x87\x40?\x93\x63: yamada@x\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kDone + Added(1) + "\r\nEUC-JP" + kFromUtf8.substr(5) +
                                           "\r\n" + kOneLost}));
}

TEST_F(SourceCharsetTest, AnUnknownCharacterSetIsAnErrorAndNothingIsWritten) {
  EXPECT_EQ(Convert(".csv", "A,a@x\r\n", {"--charset=bogus"}), kExitErrorShown);
  EXPECT_EQ(Messages(), (std::vector<Text>{"\x95\xB6\x8E\x9A\xBA\xB0\xC4\xDE bogus \x82\xC9\x82\xCD"
                                           "\x91\xCE\x89\x9E\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82"
                                           "\xB9\x82\xF1."}));
  EXPECT_FALSE(testing::Exists(book));
}

TEST_F(SourceCharsetTest, TheOptionIsNotCountedAsAFile) {
  // With the option and one file, the address book is asked for.
  WriteFile(folder / "in.csv", "A,a@x\r\n");
  system.QueueSaveDialog(folder / "book");
  EXPECT_EQ(Start({"--charset=utf-8", folder / "in.csv"}), kExitConverted);
  EXPECT_EQ(ReadFile(folder / "book"), "A: a@x\r\n");
  // Three files and the option do nothing, as three files do.
  EXPECT_EQ(Start({folder / "in.csv", "--charset=utf-8", folder / "b", folder / "c"}),
            kExitNothingConverted);
}

TEST_F(SourceCharsetTest, ACodePage932SourceGoesThroughAsItStands) {
  // 表 (95 5C) and 院 (89 40): second bytes that are a backslash and an at sign in ASCII.
  const Text csv = "\x95\x5C\x89\x40,a@x\r\n" + kYamada + ",b@y,\x8E\x52\r\nlone\nLF,c@z\r\n";
  EXPECT_EQ(Convert(".csv", csv), kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)),
            Escaped(kHeader + "\r\n\x95\x5C\x89\x40: a@x\r\n" + kYamada + ": b@y" + kBreak +
                    "\x8E\x52\r\nLF: c@z\r\nEND GROUP\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kDone + Added(3)}));
}

// A look at the source that fails is the run's failure, with the message the reader gives for
// that failure, and nothing is written: never the bytes of a source the look could not see.
TEST_F(SourceCharsetTest, AFailedLookIsTheRunsFailure) {
  const Text utf8Csv = "\xEF\xBB\xBF" + kYamadaUtf8 + ",yamada@x\r\n";
  const Text utf8Card =
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\r\nEMAIL:a@x\r\nEND:VCARD\r\n";
  // ﾌｧｲﾙ <path> は開けません. ｽﾄﾘｰﾑからの読み込みｴﾗｰ. I/O ｴﾗｰ (32) ﾌｧｲﾙへのｱｸｾｽが拒否されました.
  const auto cannotOpen = [](const Text& path) {
    return "\xCC\xA7\xB2\xD9 " + path + " \x82\xCD\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.";
  };
  const Text readError =
      "\xBD\xC4\xD8\xB0\xD1\x82\xA9\x82\xE7\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\xB4\xD7\xB0.";
  const Text denied =
      "\xCC\xA7\xB2\xD9\x82\xD6\x82\xCC\xB1\xB8\xBE\xBD\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82"
      "\xDC\x82\xB5\x82\xBD.";
  struct Case {
    const char* what;
    Text extension;
    Text bytes;
    platform::FileCall call;
    int code;
    std::function<Text(const Text&)> message;
  } const cases[] = {
      {"open, .csv", ".csv", utf8Csv, platform::FileCall::kOpenForReading, 32, cannotOpen},
      {"read, .csv", ".csv", utf8Csv, platform::FileCall::kRead, 5,
       [&](const Text&) { return readError; }},
      {"open, .vcf", ".vcf", utf8Card, platform::FileCall::kOpenForReading, 32,
       [](const Text&) { return Text("I/O \xB4\xD7\xB0 (32)"); }},
      {"read, .vcf", ".vcf", utf8Card, platform::FileCall::kRead, 5,
       [&](const Text&) { return denied; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptedPlatform fresh;
    fresh.leadByteRanges = system.leadByteRanges;
    const Text path = folder / ("in" + c.extension);
    const Text target = folder / "book";
    WriteFile(path, c.bytes);
    WriteFile(target, "old\r\n");
    fresh.commandLine = std::vector<Text>{path, target};
    fresh.FailCall(c.call, c.code);  // the first: the look's
    EXPECT_EQ(RunProgram(fresh), kExitErrorShown);
    ASSERT_EQ(fresh.boxes.size(), 1u);
    EXPECT_EQ(Escaped(fresh.boxes[0].message.Flat()), Escaped(c.message(path)));
    EXPECT_EQ(ReadFile(target), "old\r\n");
    EXPECT_FALSE(testing::Exists(folder / "book.bak"));
    EXPECT_EQ(fresh.openFiles, 0);
  }
}

// Whether LF alone ends the lines is decided by the whole text: a CR anywhere before a 0x1A
// keeps a LF inside its line, even far beyond the bytes that settle the character set.
TEST_F(SourceCharsetTest, OneCrAnywhereKeepsLfInsideTheLines) {
  Text ldif;
  while (ldif.size() < 600 * 1024)
    ldif += "dn: cn=" + kYamada + ",mail=a@x\n";
  const std::size_t records = ldif.size() / ("dn: cn=" + kYamada + ",mail=a@x\n").size();
  struct Case {
    const char* what;
    Text tail;
    std::size_t entries;
  } const cases[] = {
      {"no CR", "", records},
      {"a CR at the end", "\r\n", 1},
      {"a CR after the end of the text", "\x1A\r\n", records},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(book.c_str());
    EXPECT_EQ(Convert(".ldif", ldif + c.tail), kExitConverted);
    const Text written = ReadFile(book);
    const auto lines = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
    EXPECT_EQ(lines, c.entries == 1 ? 1 : c.entries + 2);  // two or more are grouped
  }
}

TEST_F(SourceCharsetTest, AnAndroidVCardDeclaresUtf8InQuotedPrintable) {
  const Text card =
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0\r\n"
      "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=94=B0=0D=0A=E4=B8=AD\r\n"
      "EMAIL;HOME:yamada@x\r\nEND:VCARD\r\n";
  system.QueueAnswer(BoxAnswer::kYes);
  EXPECT_EQ(Convert(".vcf", card), kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)),
            Escaped(kYamada + ": yamada@x" + kBreak + "\x93\x63\\n\x92\x86\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kQuestion, kDone + Added(1) + "\r\n" + kFromUtf8}));

  // Not converted: the decoded UTF-8 bytes as they stand.
  std::remove(book.c_str());
  system.boxes.clear();
  system.QueueAnswer(BoxAnswer::kNo);
  EXPECT_EQ(Convert(".vcf", card), kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)),
            Escaped(kYamadaUtf8 + ": yamada@x" + kBreak + "\xE7\x94\xB0\\n\xE4\xB8\xAD\r\n"));
}

// LDIF's base64 values are UTF-8 whatever the file is: they are converted in a file of the code
// page too, and the completion message speaks of no conversion of the file, only of characters
// without a form.
TEST_F(SourceCharsetTest, LdifBase64ValuesAreConvertedInAnyFile) {
  // cn=Café,mail=cafe@x
  EXPECT_EQ(Convert(".ldif", "dn:: Y249Q2Fmw6ksbWFpbD1jYWZlQHg=\r\n"), kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped("Caf?: cafe@x\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kDone + Added(1) + "\r\n" + kOneLost}));

  // A file in UTF-8, converted: its base64 value (山田) is decoded and converted once.
  std::remove(book.c_str());
  system.boxes.clear();
  system.QueueAnswer(BoxAnswer::kYes);
  EXPECT_EQ(
      Convert(".ldif", "dn: cn=x\ndescription: " + kTanakaUtf8 + "\ncn:: 5bGx55Sw\nmail: y@x\n"),
      kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped(kYamada + ": y@x\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kQuestion, kDone + Added(1) + "\r\n" + kFromUtf8}));
}

// A vCard's base64 value is converted once decoded: from UTF-8 where its line says CHARSET=UTF-8,
// in any file (that line also makes the file look like UTF-8); without a CHARSET, as the file
// is. Its characters without a form are counted with the file's.
TEST_F(SourceCharsetTest, VCardBase64ValuesAreConvertedOnceDecoded) {
  // FN: Café in UTF-8; the file read as it stands, as the user answers.
  const Text card =
      "BEGIN:VCARD\r\nFN;CHARSET=UTF-8;ENCODING=B:Q2Fmw6k=\r\nEMAIL:c@x\r\n"
      "END:VCARD\r\n";
  system.QueueAnswer(BoxAnswer::kNo);
  EXPECT_EQ(Convert(".vcf", card), kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped("Caf?: c@x\r\n"));
  EXPECT_EQ(Messages(), (std::vector<Text>{kQuestion, kDone + Added(1) + "\r\n" + kOneLost}));

  // UTF-16 LE with its mark: FN is 山田 in UTF-16 LE, NOTE "é" in UTF-16 LE; the note of the
  // file itself loses one more (é).
  std::remove(book.c_str());
  system.boxes.clear();
  EXPECT_EQ(Convert(".vcf", "\xFF\xFE" + Utf16Le(u"BEGIN:VCARD\r\nFN;ENCODING=b:cVwwdQ==\r\n"
                                                 u"NOTE;ENCODING=b:6QA=\r\nEMAIL:y@x\r\n"
                                                 u"NOTE:\u00E9\r\nEND:VCARD\r\n")),
            kExitConverted);
  EXPECT_EQ(Escaped(ReadFile(book)), Escaped(kYamada + ": y@x" + kBreak + "?\r\n"));
  Text twoLost = kOneLost;
  twoLost.replace(twoLost.find('1'), 1, "2");
  EXPECT_EQ(Messages(),
            (std::vector<Text>{kDone + Added(1) + "\r\n" + kFromUtf16Le + "\r\n" + twoLost}));
}

TEST_F(SourceCharsetTest, TheCharsetQuestionComesBeforeTheNicknameQuestion) {
  system.QueueAnswer(BoxAnswer::kYes);
  system.QueueAnswer(BoxAnswer::kYes);
  EXPECT_EQ(Convert(".adr", "yamada@x\t" + kYamadaUtf8 + "\t\t" + kTanakaUtf8 + "\n"),
            kExitConverted);
  EXPECT_EQ(Messages(), (std::vector<Text>{kQuestion, kNicknameQuestion,
                                           kDone + Added(1) + "\r\n" + kFromUtf8}));
  EXPECT_EQ(Escaped(ReadFile(book)),
            Escaped(kYamada + " (" + kTanaka + "): yamada@x" + kBreak + "\\n\\n\r\n"));
}

}  // namespace
}  // namespace selvane
