// The conversion run: what the address book, its backup and the messages hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>

#include <chrono>

#include "platform/posix/posix_files.h"
#endif

#include "app/new_book.h"
#include "app/scenario.h"
#include "text/held_text.h"
#include "text/messages.h"

namespace selvane {
namespace {

using namespace std::literals;

using platform::FileCall;
using platform::ReplaceStep;
using testing::Added;
using testing::Escaped;
using testing::Exists;
using testing::kDone;
using testing::kNothingFound;
using testing::ReadFile;
using testing::WriteFile;

// インポートしたアドレス帳はSelvaneアドレス帳に追加されました．
const Text kAdded =
    "\x83"
    "C\x83\x93\x83|\x81[\x83g\x82\xB5\x82\xBD\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCD"
    "Selvane\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xC9\x92\xC7\x89\xC1\x82\xB3\x82\xEA\x82\xDC"
    "\x82\xB5\x82\xBD\x81\x44";

// The completion message naming the backup file: 前のSelvaneアドレス帳は <name>
// として保存しました．, then the count of the entries added.
Text DoneWithBackup(const Text& backupName, std::size_t added) {
  // The literals are split before "A" because a hexadecimal escape takes in each hex digit that
  // follows it: "\x83A" would be read as one escape, not as two bytes.
  return kDone + "\r\n" + kAdded + "\r\n" +
         "\x91O\x82\xCCSelvane\x83"
         "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCD " +
         backupName +
         " \x82\xC6\x82\xB5\x82\xC4\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44" +
         Added(added);
}

// ﾌｧｲﾙ <path> を作成できません.
Text CannotCreate(const Text& path) {
  // The final period is a single ASCII byte. The error box adds no second one after it, and a test
  // can cut it off by dropping the last byte.
  return "\xCC\xA7\xB2\xD9 " + path +
         " \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.";
}
// ﾌｧｲﾙ <path> は開けません.
Text CannotOpen(const Text& path) {
  return "\xCC\xA7\xB2\xD9 " + path + " \x82\xCD\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.";
}
// ﾌｧｲﾙ <path> の名前を変更できません.
Text CannotRename(const Text& path) {
  return "\xCC\xA7\xB2\xD9 " + path +
         " \x82\xCC\x96\xBC\x91O\x82\xF0\x95\xCF\x8DX\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.";
}
// 元のﾌｧｲﾙは <path> にあります
Text OriginalFileIsAt(const Text& path) {
  // There is no period at the end: the last character is a double-byte one above the period, so
  // the error box appends "." and the expected text has to add it.
  return "\x8C\xB3\x82\xCC\xCC\xA7\xB2\xD9\x82\xCD " + path +
         " \x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
}
// ｽﾄﾘｰﾑへの書き込みｴﾗｰ.
const Text kWriteError =
    "\xBD\xC4\xD8\xB0\xD1\x82\xD6\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\xB4\xD7\xB0.";

// Held without its line end, so an expected book has to add CR LF after it.
const Text kHeader = "GROUP Import202603070905";  // the scripted clock: 2026-03-07 09:05

// Sets up one source and one book path in the scenario's folder. The tests write the previous book
// themselves or leave it absent, and may point source or book elsewhere before they start a run.
class RunTest : public testing::ScenarioTest {
 public:
  RunTest() {
    source = folder / "in.csv";
    book = folder / "AddressBook";
    // "AddressBook" has no extension to replace, so its backup gains one. This path does not
    // follow a later change of book; such tests spell out the backup name themselves.
    backup = folder / "AddressBook.bak";
  }

  // Rewrites the source and runs the whole program on it, giving the exit status. The book is left
  // as it is, so a second call in one test adds to what the first one wrote.
  int Convert(const Text& csv) {
    WriteFile(source, csv);
    return Start({source, book});
  }

  // The folder holds exactly these files: nothing was left behind.
  void ExpectFiles(std::vector<Text> names) {
    // The source is still in the folder after a run, so callers list only the other files. Its
    // name is fixed: a test with another source name has to compare the folder itself.
    names.push_back("in.csv");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.Names(), names);
  }

  Text source;
  Text book;
  Text backup;
};

// A source that gives no entry changes nothing, and says so: no book is created, an existing
// one is neither rewritten nor backed up.
TEST_F(RunTest, NothingFoundWritesNothing) {
  struct Case {
    const char* what;
    Text extension;
    Text source;
    std::optional<Text> book;  // nothing: there is none
    Text told = {};            // what the box says after its own two sentences
  } const cases[] = {
      {"an empty file", ".csv", "", std::nullopt},
      {"an empty file, a book", ".csv", "", "old\r\n"},
      {"no record of the format", ".csv", "Name,E-mail\r\nno record\r\n", "old\r\n"},
      {"no record of the format", ".ldif", "version: 1\r\ncn: A\r\n", std::nullopt},
      {"cards without an address", ".vcf", "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nEND:VCARD\n",
       "old\r\n",
       // メールアドレスのない連絡先 2 件は取り込んでいません．
       "\r\n\x83\x81\x81[\x83\x8B\x83"
       "A\x83h\x83\x8C\x83X\x82\xCC\x82\xC8\x82\xA2\x98"
       "A\x97\x8D\x90\xE6 2 "
       "\x8C\x8F\x82\xCD\x8E\xE6\x82\xE8\x8D\x9E\x82\xF1\x82\xC5\x82\xA2\x82\xDC"
       "\x82\xB9\x82\xF1\x81\x44"},
      {"a listing without a label", ".txt", "Name A\r\na@x\r\n", std::nullopt},
      {"no line with two fields", ".adr", "a@x\r\n", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.what) + " " + c.extension);
    platform::ScriptedPlatform fresh;
    fresh.leadByteRanges = system.leadByteRanges;
    if (c.extension == ".adr")
      fresh.QueueAnswer(platform::BoxAnswer::kNo);  // the nickname question
    source = folder / ("in" + c.extension);
    WriteFile(source, c.source);
    std::filesystem::remove(book);
    if (c.book)
      WriteFile(book, *c.book);
    fresh.commandLine = std::vector<Text>{source, book};
    EXPECT_EQ(RunProgram(fresh), kExitNothingConverted);
    ASSERT_FALSE(fresh.boxes.empty());
    const platform::MessageBoxSettings& box = fresh.boxes.back();
    EXPECT_EQ(Escaped(box.message.Flat()), Escaped(kNothingFound + c.told));
    EXPECT_EQ(box.caption.Flat(), "\x8F\xEE\x95\xF1");  // 情報
    EXPECT_EQ(box.icon, platform::BoxIcon::kInformation);
    EXPECT_TRUE(fresh.closedByProgram);
    EXPECT_FALSE(fresh.leftOpen);
    EXPECT_EQ(fresh.openFiles, 0);
    std::vector<Text> names = {"in" + c.extension};
    if (c.book) {
      EXPECT_EQ(ReadFile(book), *c.book);
      names.push_back("AddressBook");
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.Names(), names);
    std::filesystem::remove(source);
  }
}

// The completion message counts the entry lines added, not the group's own lines.
TEST_F(RunTest, TheCompletionMessageCountsTheEntries) {
  // With two entries the book gains four lines, the group's header and end among them, and the
  // message still has to say 2.
  struct Case {
    std::size_t entries;
    bool book;
  } const cases[] = {{1, false}, {2, false}, {2, true}, {10000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    std::filesystem::remove(book);
    if (c.book)
      WriteFile(book, "old\r\n");
    Text csv;
    for (std::size_t i = 0; i < c.entries; ++i)
      csv += "N" + std::to_string(i) + ",a" + std::to_string(i) + "@x\r\n";
    // One platform serves all the rows, so the boxes of the row before have to go before
    // Messages() is compared.
    system.boxes.clear();
    EXPECT_EQ(Convert(csv), kExitConverted);
    EXPECT_EQ(Messages(), std::vector<Text>{c.book ? DoneWithBackup("AddressBook.bak", c.entries)
                                                   : kDone + Added(c.entries)});
  }
}

// A group needs two entries, so a single one stands bare before the previous book. The last line
// of that book, "old", gains the line end it lacked.
TEST_F(RunTest, OneEntryIsNotGrouped) {
  WriteFile(book, "old");
  Convert("A,a@x\r\n");
  EXPECT_EQ(ReadFile(book), "A: a@x\r\nold\r\n");
}

// The group closes before the previous book starts, so the old lines stay outside it.
TEST_F(RunTest, TwoEntriesAreGroupedBeforeTheBook) {
  WriteFile(book, "p1\r\np2\r\np3\r\n");
  Convert("A,a@x\r\nB,b@y\r\n");
  EXPECT_EQ(ReadFile(book), kHeader + "\r\nA: a@x\r\nB: b@y\r\nEND GROUP\r\np1\r\np2\r\np3\r\n");
  EXPECT_EQ(ReadFile(backup), "p1\r\np2\r\np3\r\n");
}

// Day 1, hour 0 and minute 0 each take two digits: 2031, 12, 01, 00, 00 give 203112010000. Without
// the padding the stamp would be shorter and its fields could not be told apart.
TEST_F(RunTest, TheHeaderPadsEveryField) {
  system.now = {2031, 12, 1, 0, 0};
  Convert("A,a@x\r\nB,b@y\r\n");
  EXPECT_EQ(ReadFile(book), "GROUP Import203112010000\r\nA: a@x\r\nB: b@y\r\nEND GROUP\r\n");
}

// One backup is kept, not a series: "older" is gone after the run, and the backup holds what the
// book held just before it.
TEST_F(RunTest, TheOlderBackupGivesWayToThePreviousBook) {
  WriteFile(book, "previous\r\n");
  WriteFile(backup, "older\r\n");
  Convert("A,a@x\r\n");
  EXPECT_EQ(ReadFile(backup), "previous\r\n");
  EXPECT_EQ(ReadFile(book), "A: a@x\r\nprevious\r\n");
  ExpectFiles({"AddressBook", "AddressBook.bak"});
}

TEST_F(RunTest, ThePreviousBookComesOutWithCrLf) {
  // A lone LF, a lone CR and a CR LF each end a line, an empty line stays, and a last line without
  // an end gains one. The row with NUL bytes needs the s suffix on its literals, since a Text made
  // from a plain literal would stop at the first NUL.
  struct Case {
    Text previous;
    Text carried;
  } const cases[] = {
      {"a\nb", "a\r\nb\r\n"},
      {"a\rb\r", "a\r\nb\r\n"},
      {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
      // Every byte is carried over, NUL included.
      {"a\0b\r\nc\0"s, "a\0b\r\nc\0\r\n"s},
  };
  for (const Case& c : cases) {
    WriteFile(book, c.previous);
    Convert("A,a@x\r\n");
    EXPECT_EQ(ReadFile(book), "A: a@x\r\n" + c.carried) << Escaped(c.previous);
    // The backup keeps the previous book's own line ends; only the copy inside the new book is
    // changed to CR LF.
    EXPECT_EQ(ReadFile(backup), c.previous);
  }
}

// Replacing the extension of "x.bak" would give "x.bak" again, the book's own name, so the backup
// becomes "x.bak.bak". The message gives that name without its folder.
TEST_F(RunTest, ABookWithTheBackupExtensionIsKept) {
  book = folder / "x.bak";
  WriteFile(book, "mine\r\n");
  Convert("A,a@x\r\n");
  EXPECT_EQ(ReadFile(book), "A: a@x\r\nmine\r\n");
  EXPECT_EQ(ReadFile(folder / "x.bak.bak"), "mine\r\n");
  EXPECT_EQ(Messages(), std::vector<Text>{DoneWithBackup("x.bak.bak", 1)});
}

// The source is named "IN.CSV", so the choice of the reader must not depend on the case of the
// extension, even where file names themselves are compared with case.
TEST_F(RunTest, ExtensionsSelectTheReaderWhateverTheirCase) {
  source = folder / "IN.CSV";
  WriteFile(source, "A,a@x\r\n");
  EXPECT_EQ(Start({source, book}), kExitConverted);
  EXPECT_EQ(ReadFile(book), "A: a@x\r\n");
}

TEST_F(RunTest, AnUnsupportedFormatTouchesNoFile) {
  testing::TempFolder dotted;
  std::filesystem::create_directory(dotted / "data.csv");
  // The three paths have no extension, an unknown one, and a period that belongs to the folder
  // "data.csv" only. The last would pass for a CSV file if the search for the extension did not
  // stop at the separator.
  for (const Text& path : {folder / "in", folder / "in.xls", dotted / "data.csv/book"}) {
    WriteFile(path, "A,a@x\r\n");
    WriteFile(book, "old\r\n");
    system.boxes.clear();
    // Although the box carries the error icon, the status is the one for nothing converted: no
    // error escaped a handler.
    EXPECT_EQ(Start({path, book}), kExitNothingConverted) << path;
    ASSERT_EQ(system.boxes.size(), 1u);
    // 未サポートの形式です．
    EXPECT_EQ(system.boxes[0].message.Flat(),
              "\x96\xA2\x83T\x83|\x81[\x83g\x82\xCC\x8C`\x8E\xAE\x82\xC5\x82\xB7\x81\x44");
    EXPECT_EQ(system.boxes[0].caption.Flat(), "\xB4\xD7\xB0");  // ｴﾗｰ
    EXPECT_EQ(system.boxes[0].icon, platform::BoxIcon::kError);
    EXPECT_TRUE(system.closedByProgram);
    EXPECT_FALSE(system.cameOnScreen);  // said before any run starts
    EXPECT_EQ(ReadFile(book), "old\r\n");
    EXPECT_FALSE(Exists(backup));
  }
}

TEST_F(RunTest, ABookThatIsAFolderCannotBeCreated) {
  book = folder / "book.d";
  std::filesystem::create_directory(book);
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitErrorShown);
  EXPECT_EQ(Messages(), std::vector<Text>{CannotCreate(book)});
  EXPECT_EQ(system.boxes[0].caption.Flat(), "Selvane-import");
  // The window goes with the error box: nothing is left running.
  EXPECT_TRUE(system.cameOnScreen);
  EXPECT_TRUE(system.closedByProgram);
  EXPECT_FALSE(system.leftOpen);
  // "book.bak" is the backup name of "book.d", so its absence shows that the folder was not moved
  // aside as if it were a previous book.
  EXPECT_FALSE(Exists(folder / "book.bak"));
  ExpectFiles({"book.d"});
}

// The run does not create the folder, and the message names the book rather than the folder that
// is missing.
TEST_F(RunTest, ABookInAMissingFolderCannotBeCreated) {
  book = folder / "missing/AddressBook";
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitErrorShown);
  EXPECT_EQ(Messages(), std::vector<Text>{CannotCreate(book)});
}

TEST_F(RunTest, ASourceThatCannotBeReadWritesNothing) {
  WriteFile(book, "old\r\n");
  // The first open looks at the source's character set; the reader's own open is the second.
  system.FailCall(FileCall::kOpenForReading, 32, 2);
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitErrorShown);
  EXPECT_EQ(Messages(), std::vector<Text>{CannotOpen(source)});
  EXPECT_EQ(ReadFile(book), "old\r\n");
  ExpectFiles({"AddressBook"});
}

// A record larger than a reader holds ends the run as memory running out ends it, after the save
// of the entries before it has begun: the book stays, and nothing is left beside it.
TEST_F(RunTest, ARecordLargerThanTheReaderHoldsWritesNothing) {
  WriteFile(book, "old\r\n");
  Text csv;
  while (csv.size() <= 2 * kHeldEntryBytes)
    csv += "A,a@x\r\n";
  EXPECT_EQ(Convert(csv + "B,b@y," + Text(kLargestHeld, 'x') + "\r\nC,c@z\r\n"), kExitErrorShown);
  // ﾒﾓﾘが足りません.
  EXPECT_EQ(Messages(), std::vector<Text>{Text(messages::kOutOfMemory) + "."});
  EXPECT_EQ(ReadFile(book), "old\r\n");
  ExpectFiles({"AddressBook"});
}

// The book is held and opened before the new file is created, so a failure at this point has
// nothing to clean up in the folder.
TEST_F(RunTest, ABookThatCannotBeOpenedStaysAsItWas) {
  WriteFile(book, "old\r\n");
  system.FailCall(FileCall::kOpenForReading, 32, 3);  // the first two read the source
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitErrorShown);
  EXPECT_EQ(Messages(), std::vector<Text>{CannotOpen(book)});
  EXPECT_EQ(ReadFile(book), "old\r\n");
  ExpectFiles({"AddressBook"});
}

// Every step of writing the book fails in turn: the book keeps its previous content under its
// name, an older backup stays, the error names the step, and no file is left behind.
TEST_F(RunTest, AFailedWriteNeverLosesTheBook) {
  struct Case {
    const char* what;
    std::function<void(platform::ScriptedPlatform&)> fail;
    std::function<Text(const RunTest&)> message;
  } const cases[] = {
      {"create", [](auto& s) { s.FailCall(FileCall::kCreateBeside, 5); },
       [](const RunTest& t) { return CannotCreate(t.book); }},
      {"write", [](auto& s) { s.FailCall(FileCall::kWrite, 112); },
       [](const RunTest&) { return kWriteError; }},
      {"short write", [](auto& s) { s.ShortenWrite(); },
       [](const RunTest&) { return kWriteError; }},
      {"flush", [](auto& s) { s.FailCall(FileCall::kFlush, 1117); },
       [](const RunTest&) { return kWriteError; }},
      {"close", [](auto& s) { s.FailCall(FileCall::kCloseOutput, 1117); },
       [](const RunTest&) { return kWriteError; }},
      {"set the older backup aside",
       [](auto& s) {
         s.FailCall(FileCall::kReplaceKeepingBackup, 5, 1, ReplaceStep::kSetAsideBackup);
       },
       [](const RunTest& t) { return CannotRename(t.backup); }},
      {"keep the backup",
       [](auto& s) { s.FailCall(FileCall::kReplaceKeepingBackup, 5, 1, ReplaceStep::kKeepBackup); },
       [](const RunTest& t) { return CannotRename(t.book); }},
      {"put in place",
       [](auto& s) { s.FailCall(FileCall::kReplaceKeepingBackup, 5, 1, ReplaceStep::kPutInPlace); },
       [](const RunTest& t) { return CannotCreate(t.book); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptedPlatform fresh;
    fresh.leadByteRanges = system.leadByteRanges;
    WriteFile(book, "old\r\n");
    WriteFile(backup, "older\r\n");
    WriteFile(source, "A,a@x\r\nB,b@y\r\n");
    fresh.commandLine = std::vector<Text>{source, book};
    c.fail(fresh);
    EXPECT_EQ(RunProgram(fresh), kExitErrorShown);
    ASSERT_EQ(fresh.boxes.size(), 1u);
    EXPECT_EQ(fresh.boxes[0].message.Flat(), c.message(*this));
    EXPECT_FALSE(fresh.leftOpen);
    EXPECT_EQ(fresh.openFiles, 0);
    EXPECT_EQ(ReadFile(book), "old\r\n");
    EXPECT_EQ(ReadFile(backup), "older\r\n");
    ExpectFiles({"AddressBook", "AddressBook.bak"});
  }
}

// Where the new book cannot take its name and the previous one cannot go back, the name is
// empty: the message says where the previous book is now.
TEST_F(RunTest, AFailedWayBackNamesThePreviousBooksPlace) {
  WriteFile(book, "old\r\n");
  WriteFile(backup, "older\r\n");
  system.FailCall(FileCall::kReplaceKeepingBackup, 5, 1, ReplaceStep::kPutBack);
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitErrorShown);
  // The period moves to the end of the whole message, so the one-byte period of the first line is
  // cut off here and "." is added after the second line.
  const Text withoutPeriod = CannotCreate(book).substr(0, CannotCreate(book).size() - 1);
  EXPECT_EQ(Messages(), std::vector<Text>{withoutPeriod + "\r\n" +
                                          OriginalFileIsAt(system.AbsolutePath(backup)) + "."});
  // The previous book had already taken the backup name when the swap failed, so "older" is gone
  // and "old" lives on under that name alone.
  EXPECT_EQ(ReadFile(backup), "old\r\n");
  ExpectFiles({"AddressBook.bak"});
}

TEST_F(RunTest, ABookThatCannotBeHeldIsNotTouched) {
  // HoldBook tells a sharing violation apart from other failures: code 32 gives the message that
  // the file cannot be opened, and another code, such as 5, the one that it cannot be created.
  struct Case {
    int code;
    Text (*message)(const Text&);
  } const cases[] = {
      {32, CannotOpen},  // another run held it too long
      {5, CannotCreate},
  };
  for (const Case& c : cases) {
    platform::ScriptedPlatform fresh;
    WriteFile(book, "old\r\n");
    WriteFile(source, "A,a@x\r\n");
    fresh.commandLine = std::vector<Text>{source, book};
    fresh.FailCall(FileCall::kHoldForUpdate, c.code);
    EXPECT_EQ(RunProgram(fresh), kExitErrorShown);
    ASSERT_EQ(fresh.boxes.size(), 1u);
    EXPECT_EQ(fresh.boxes[0].message.Flat(), c.message(book)) << c.code;
    EXPECT_EQ(ReadFile(book), "old\r\n");
    // Holding comes before the new file and the backup, so neither may appear.
    ExpectFiles({"AddressBook"});
  }
}

// A lock file in the way of the hold (here a folder under its name) is named, with where it is,
// for the user to remove; nothing is written.
TEST_F(RunTest, ALockFileInTheWayIsNamedAndNothingIsWritten) {
#ifdef _WIN32
  const Text lockName = "~AddressBook.selvane-lock";
#else
  const Text lockName = ".AddressBook.lock";
#endif
  ASSERT_TRUE(std::filesystem::create_directory(folder / lockName));
  WriteFile(book, "old\r\n");
  EXPECT_EQ(Convert("A,a@x\r\nB,b@y\r\n"), kExitErrorShown);
  // ﾛｯｸﾌｧｲﾙ <path> は開けません(CR LF)ほかの取り込みが動いていなければ、このﾌｧｲﾙを削除して
  // ください.
  EXPECT_EQ(Messages(),
            std::vector<Text>{
                "\xDB\xAF\xB8\xCC\xA7\xB2\xD9 " + system.AbsolutePath(folder / lockName) +
                " \x82\xCD\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1\r\n\x82\xD9\x82\xA9\x82\xCC"
                "\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD\x82\xAA\x93\xAE\x82\xA2\x82\xC4\x82\xA2\x82"
                "\xC8\x82\xAF\x82\xEA\x82\xCE\x81\x41\x82\xB1\x82\xCC\xCC\xA7\xB2\xD9\x82\xF0"
                "\x8D\xED\x8F\x9C\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2."});
  EXPECT_EQ(ReadFile(book), "old\r\n");
  ExpectFiles({lockName, "AddressBook"});
}

// A book of the longest name that a name may have (255 bytes) is created, then imported into,
// its backup kept beside it.
TEST_F(RunTest, ABookOfTheLongestNameIsCreatedAndImportedInto) {
  const Text name(251, 'b');
  book = folder / (name + ".dat");  // its backup name is as long
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitConverted);
  EXPECT_EQ(ReadFile(book), "A: a@x\r\n");
  EXPECT_EQ(Convert("B,b@y\r\n"), kExitConverted);
  EXPECT_EQ(ReadFile(book), "B: b@y\r\nA: a@x\r\n");
  EXPECT_EQ(ReadFile(folder / (name + ".bak")), "A: a@x\r\n");
  ExpectFiles({name + ".bak", name + ".dat"});
}

TEST_F(RunTest, ANewBookThatCannotTakeItsNameLeavesNothing) {
  // Without a previous book there is nothing to keep as a backup, and the new file gets its name
  // by a plain rename; that is the call to fail here. The finished file must then be removed, not
  // left under its temporary name.
  system.FailCall(FileCall::kRenameFile, 5);
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitErrorShown);
  EXPECT_EQ(Messages(), std::vector<Text>{CannotCreate(book)});
  ExpectFiles({});
}

#ifndef _WIN32
TEST_F(RunTest, TheBookKeepsItsPermissions) {
  // A new file would get the same default permissions in each row, so several different modes show
  // that they are taken from the book. 0444 also shows that a read-only book can be replaced,
  // since the new file takes its name and nothing is written into the old one.
  for (const mode_t mode : {0640, 0600, 0444, 0604}) {
    WriteFile(book, "old\r\n");
    ASSERT_EQ(::chmod(book.c_str(), mode), 0);
    EXPECT_EQ(Convert("A,a@x\r\n"), kExitConverted);
    struct stat info {};
    ASSERT_EQ(::stat(book.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permissions to
    // compare.
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(ReadFile(book), "A: a@x\r\nold\r\n");
  }
}

// A run into a book that another run holds says, after a while, what it waits for, and gives up
// at the limit; a run into another book of the folder does not wait.
TEST_F(RunTest, ABookThatAnotherRunHoldsIsWaitedForAWhile) {
  platform::SetHoldWaitTimes(std::chrono::milliseconds(10), std::chrono::milliseconds(200));
  WriteFile(book, "old\r\n");
  std::unique_ptr<platform::UpdateLock> other;
  Text held;
  Text lockFile;
  ASSERT_TRUE(system.HoldForUpdate(book, &other, &held, &lockFile, nullptr).ok());
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitErrorShown);
  EXPECT_EQ(Messages(), std::vector<Text>{CannotOpen(book)});
  ASSERT_EQ(system.statuses.size(), 1u);
  // ほかの取り込みがアドレス帳 <book> を使い終わるのを待っています...
  EXPECT_EQ(
      system.statuses[0].Flat(),
      "\x82\xD9\x82\xA9\x82\xCC\x8E\xE6\x82\xE8\x8D\x9E\x82\xDD\x82\xAA\x83"
      "A\x83h\x83\x8C\x83X\x92\xA0 " +
          book +
          " \x82\xF0\x8Eg\x82\xA2\x8FI\x82\xED\x82\xE9\x82\xCC\x82\xF0\x91\xD2\x82\xC1\x82\xC4"
          "\x82\xA2\x82\xDC\x82\xB7...");
  EXPECT_EQ(ReadFile(book), "old\r\n");

  system.boxes.clear();
  system.statuses.clear();
  book = folder / "OtherBook";
  EXPECT_EQ(Convert("A,a@x\r\n"), kExitConverted);
  EXPECT_TRUE(system.statuses.empty());
  platform::SetHoldWaitTimes(std::chrono::seconds(1), std::chrono::minutes(1));
}

// A book reached through a symbolic link (into a synchronised folder, say) is updated where it
// lies: the link stays, the backup is made beside the file.
TEST_F(RunTest, ALinkedBookIsUpdatedWhereItLies) {
  std::filesystem::create_directory(folder / "sync");
  // A relative link text is resolved from the folder that holds the link, not from the working
  // directory. In the last row the link points to no file, and the run has to create the book at
  // the link's target.
  struct Case {
    const char* what;
    Text linkText;  // what the link holds
    bool bookExists;
  } const cases[] = {
      {"absolute", folder / "sync/AddressBook", true},
      {"relative", "sync/AddressBook", true},
      {"to a book not yet there", "sync/AddressBook", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder / "sync");
    std::filesystem::create_directory(folder / "sync");
    // Removing a symbolic link takes away the link itself, not the file it points to.
    std::filesystem::remove(book);
    std::filesystem::create_symlink(c.linkText, book);
    if (c.bookExists)
      WriteFile(folder / "sync/AddressBook", "old\r\n");
    system.boxes.clear();
    EXPECT_EQ(Convert("A,a@x\r\n"), kExitConverted);
    // Putting the new file at the path the user gave would replace the link by an ordinary file;
    // the run works on the resolved path, so the link and its text stay the same.
    EXPECT_TRUE(std::filesystem::is_symlink(book));
    EXPECT_EQ(std::filesystem::read_symlink(book).string(), c.linkText);
    if (c.bookExists) {
      EXPECT_EQ(ReadFile(folder / "sync/AddressBook"), "A: a@x\r\nold\r\n");
      EXPECT_EQ(ReadFile(folder / "sync/AddressBook.bak"), "old\r\n");
      EXPECT_EQ(testing::NamesIn(folder / "sync"),
                (std::vector<Text>{"AddressBook", "AddressBook.bak"}));
      EXPECT_EQ(Messages(), std::vector<Text>{DoneWithBackup("AddressBook.bak", 1)});
    } else {
      EXPECT_EQ(ReadFile(folder / "sync/AddressBook"), "A: a@x\r\n");
      EXPECT_EQ(testing::NamesIn(folder / "sync"), std::vector<Text>{"AddressBook"});
    }
    // The link's own folder must hold no backup and no leftover, as both belong beside the real
    // file in "sync".
    ExpectFiles({"AddressBook", "sync"});
  }
}
#endif

// The last character is compared with the period, 2E, by its first byte. In "x\x89\x2E" the final
// byte equals a period but is the second half of a character that starts with 89, so a period is
// added. An empty message has no last character and stays empty.
TEST(ApplicationErrorTest, AddsAPeriodAfterACharacterAboveIt) {
  struct Case {
    Text message;
    Text shown;
  } const cases[] = {
      {"abc", "abc."},
      {"abc.", "abc."},
      {"abc!", "abc!"},           // "!" stands below the period
      {"abc/", "abc/."},          // "/" stands above it: 2F
      {"\x82\xF1", "\x82\xF1."},  // a kanji is judged by its first byte
      {"x\x89\x2E", "x\x89\x2E."},
      {"\xB0", "\xB0."},
      {"", ""},
  };
  for (const Case& c : cases) {
    platform::ScriptedPlatform system;
    system.leadByteRanges = {{0x81, 0x9F}, {0xE0, 0xFC}};
    testing::ScopedLeadBytes cp932(LeadByteSet(system.leadByteRanges));
    ShowApplicationError(system, c.message);
    ASSERT_EQ(system.boxes.size(), 1u);
    EXPECT_EQ(system.boxes[0].message.Flat(), c.shown) << Escaped(c.message);
  }
}

}  // namespace
}  // namespace selvane
