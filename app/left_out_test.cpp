// What a run says it left out and what the previous book already has; --skip-existing, which
// leaves out what the book has, and --dry-run, which writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/scenario.h"

namespace selvane {
namespace {

using platform::FileCall;
using testing::Added;
using testing::Escaped;
using testing::kDone;
using testing::kNothingFound;
using testing::ReadFile;
using testing::WriteFile;

// インポートしたアドレス帳はSelvaneアドレス帳に追加されました．(CR LF)前のSelvaneアドレス帳は
// AddressBook.bak として保存しました．
const Text kBackedUp =
    "\r\n\x83"
    "C\x83\x93\x83|\x81[\x83g\x82\xB5\x82\xBD\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCDSelvane\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xC9\x92\xC7\x89\xC1\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD"
    "\x81\x44\r\n\x91O\x82\xCCSelvane\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCD AddressBook.bak \x82\xC6\x82\xB5\x82\xC4\x95\xDB\x91\xB6"
    "\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44";

// The sentences, each with the line break before it.
// そのうち N 件は前のアドレス帳にもあるアドレスです．
Text AlsoInBook(std::size_t count) {
  return "\r\n\x82\xBB\x82\xCC\x82\xA4\x82\xBF " + std::to_string(count) +
         " \x8C\x8F\x82\xCD\x91O\x82\xCC\x83"
         "A\x83h\x83\x8C\x83X\x92\xA0\x82\xC9\x82\xE0\x82\xA0\x82\xE9\x83"
         "A\x83h\x83\x8C\x83X\x82\xC5\x82\xB7\x81\x44";
}
// N 件は既にあるアドレスのため追加しませんでした．
Text Skipped(std::size_t count) {
  return "\r\n" + std::to_string(count) +
         " \x8C\x8F\x82\xCD\x8A\xF9\x82\xC9\x82\xA0\x82\xE9\x83"
         "A\x83h\x83\x8C\x83X\x82\xCC\x82\xBD\x82\xDF\x92\xC7\x89\xC1\x82\xB5\x82\xDC\x82\xB9\x82"
         "\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x44";
}
// 試しに読みました．(CR LF)アドレス帳は変更していません．(CR LF)N 件のアドレスを追加できます．
Text TriedOnly(std::size_t count) {
  return "\x8E\x8E\x82\xB5\x82\xC9\x93\xC7\x82\xDD\x82\xDC\x82\xB5\x82\xBD\x81\x44\r\n\x83"
         "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCD\x95\xCF\x8DX\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
         "\x82\xF1\x81\x44\r\n" +
         std::to_string(count) +
         " \x8C\x8F\x82\xCC\x83"
         "A\x83h\x83\x8C\x83X\x82\xF0\x92\xC7\x89\xC1\x82\xC5\x82\xAB\x82\xDC\x82\xB7\x81\x44";
}

// メールアドレスのない連絡先 N 件は取り込んでいません．
Text WithoutAddress(std::size_t count) {
  return "\r\n\x83\x81\x81[\x83\x8B\x83"
         "A\x83h\x83\x8C\x83X\x82\xCC\x82\xC8\x82\xA2\x98"
         "A\x97\x8D\x90\xE6 " +
         std::to_string(count) +
         " \x8C\x8F\x82\xCD\x8E\xE6\x82\xE8\x8D\x9E\x82\xF1\x82\xC5\x82\xA2\x82\xDC\x82\xB9"
         "\x82\xF1\x81\x44";
}

const Text kHeader = "GROUP Import202603070905";  // the scripted clock

class LeftOutTest : public testing::ScenarioTest {
 protected:
  LeftOutTest() {
    source = folder / "in.csv";
    book = folder / "AddressBook";
  }

  // Imports the CSV lines with these options; gives the exit status.
  int Import(const Text& csv, std::vector<Text> options = {}) {
    WriteFile(source, csv);
    options.push_back(source);
    options.push_back(book);
    system.boxes.clear();
    return Start(std::move(options));
  }

  // The folder's files and their bytes.
  std::vector<std::pair<Text, Text>> Folder() const {
    std::vector<std::pair<Text, Text>> files;
    for (const Text& name : folder.Names())
      files.emplace_back(name, ReadFile(folder / name));
    return files;
  }

  Text Message() const { return Messages().empty() ? Text() : Escaped(Messages().back()); }

  Text source;
  Text book;
};

// The count looks at the address alone: not the name, nor the notes; ASCII letters in either
// case; every entry that has it, however many lines of the book have it.
TEST_F(LeftOutTest, TellsWhichEntriesThePreviousBookHas) {
  WriteFile(book,
            "GROUP Import202612311200\r\nOld: A@X\r\nOlder: a@x\t0\t\t\t\t\tnote\r\nEND GROUP\r\n"
            "Other: c@z\r\n");
  EXPECT_EQ(Import("A,a@x\r\nB,b@y\r\nAgain,A@x,note\r\nC,c@zz\r\n"), kExitConverted);
  EXPECT_EQ(Message(), Escaped(kDone + kBackedUp + Added(4) + AlsoInBook(2)));
  // The book is written as ever.
  EXPECT_EQ(ReadFile(book), kHeader +
                                "\r\nA: a@x\r\nB: b@y\r\nAgain: A@x\t0\t\t\t\t\tnote\r\nC: "
                                "c@zz\r\nEND GROUP\r\nGROUP Import202612311200\r\nOld: A@X\r\n"
                                "Older: a@x\t0\t\t\t\t\tnote\r\nEND GROUP\r\nOther: c@z\r\n");
}

// The formats read by records count those without an address; so does the box that says
// nothing was found, where no record had one.
TEST_F(LeftOutTest, TellsHowManyContactsHadNoAddress) {
  struct Case {
    Text extension;
    Text bytes;
    Text message;
  } const cases[] = {
      {".vcf",
       "BEGIN:VCARD\r\nFN:A\r\nEMAIL:a@x\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nTEL:1\r\n"
       "END:VCARD\r\nBEGIN:VCARD\r\nFN:C\r\nEND:VCARD\r\n",
       kDone + Added(1) + WithoutAddress(2)},
      {".ldif", "dn: cn=A,mail=a@x\r\n\r\ndn: cn=B\r\ncn: B\r\ntelephoneNumber: 1\r\n",
       kDone + Added(1) + WithoutAddress(1)},
      {".csv", "Name,E-mail Address,Phone\r\nA,a@x,\r\nB,,1\r\n,,\r\n",
       kDone + Added(1) + WithoutAddress(1)},
      // A phone's export without any e-mail address explains itself.
      {".vcf", "BEGIN:VCARD\r\nFN:B\r\nTEL:1\r\nEND:VCARD\r\n", kNothingFound + WithoutAddress(1)},
      // The formats read line by line count nothing.
      {".csv", "A,no address\r\nB,b@x\r\n", kDone + Added(1)},
      {".txt",
       "A\r\n\x93"
       "d\x8Eq\x83\x81\x81[\x83\x8B \x83"
       "A\x83h\x83\x8C\x83X :\r\nnone\r\n",
       kNothingFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    source = folder / ("in" + c.extension);
    std::filesystem::remove(book);
    WriteFile(source, c.bytes);
    system.boxes.clear();
    Start({source, book});
    EXPECT_EQ(Message(), Escaped(c.message));
    std::filesystem::remove(source);
  }
}

// The sentences come in their order: what the book has of the entries or, in its place, what
// --skip-existing left out; the contacts without an address; then what the conversion of the
// source says.
TEST_F(LeftOutTest, TheSentencesComeInTheirOrder) {
  WriteFile(book, "Old: a@x\r\n");
  source = folder / "in.vcf";
  const Text cards =
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\r\nFN:A\r\nEMAIL:a@x\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\n"
      "END:VCARD\r\nBEGIN:VCARD\r\nFN:C\r\nEMAIL:c@x\r\nEND:VCARD\r\n";
  WriteFile(source, cards);
  Start({source, book});
  // UTF-8 から変換しました．
  const Text converted =
      "\r\nUTF-8 \x82\xA9\x82\xE7\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44";
  EXPECT_EQ(Message(),
            Escaped(kDone + kBackedUp + Added(2) + AlsoInBook(1) + WithoutAddress(1) + converted));
  WriteFile(book, "Old: a@x\r\n");
  system.boxes.clear();
  Start({source, book, "--skip-existing"});
  EXPECT_EQ(Message(),
            Escaped(kDone + kBackedUp + Added(1) + Skipped(1) + WithoutAddress(1) + converted));
}

// The second byte of a double-byte character is no letter: ヂ (83 61) is not ア (83 41), though
// 0x61 is a, so neither the count nor --skip-existing takes one for the other.
TEST_F(LeftOutTest, SecondBytesOfDoubleByteCharactersAreNoLetters) {
  const Text previous = "Old: \x83\x41@x\r\n";
  WriteFile(book, previous);
  EXPECT_EQ(Import("A,\x83\x61@x\r\n"), kExitConverted);
  EXPECT_EQ(Message(), Escaped(kDone + kBackedUp + Added(1)));
  WriteFile(book, previous);
  EXPECT_EQ(Import("A,\x83\x61@x\r\nB,\x83\x61@X\r\n", {"--skip-existing"}), kExitConverted);
  EXPECT_EQ(Message(), Escaped(kDone + kBackedUp + Added(1) + Skipped(1)));
  EXPECT_EQ(ReadFile(book), "A: \x83\x61@x\r\n" + previous);
}

TEST_F(LeftOutTest, NothingIsToldWhereTheBookHasNoneOfTheAddresses) {
  for (const bool bookExists : {false, true}) {
    std::filesystem::remove(book);
    std::filesystem::remove(folder / "AddressBook.bak");
    if (bookExists)
      WriteFile(book, "Old: old@x\r\nno address\r\n");
    EXPECT_EQ(Import("A,a@x\r\n"), kExitConverted);
    EXPECT_EQ(Message(), Escaped(kDone + (bookExists ? kBackedUp : Text()) + Added(1)));
  }
}

// Files where the book appears while the run waits to hold it, as when another run that was
// writing it first puts it in place.
class BookMadeWhileWaiting final : public platform::FileSystemWrapper {
 public:
  BookMadeWhileWaiting(Text book, Text bytes)
      : platform::FileSystemWrapper(platform::SystemFileSystem()),
        book_(std::move(book)),
        bytes_(std::move(bytes)) {}

  platform::FileStatus HoldForUpdate(const Text& path, std::unique_ptr<platform::UpdateLock>* lock,
                                     Text* file, Text* lockFile,
                                     const std::function<void()>& waiting) override {
    WriteFile(book_, bytes_);
    return platform::FileSystemWrapper::HoldForUpdate(path, lock, file, lockFile, waiting);
  }

 private:
  const Text book_;
  const Text bytes_;
};

TEST_F(LeftOutTest, TheBookThatAnotherRunMadeWhileThisOneWaitedIsCounted) {
  WriteFile(source, "A,a@x\r\nB,b@y\r\n");
  BookMadeWhileWaiting files(book, "Old: a@x\r\n");
  platform::ScriptedPlatform waiting(files);
  waiting.leadByteRanges = system.leadByteRanges;
  waiting.commandLine = std::vector<Text>{source, book};
  EXPECT_EQ(RunProgram(waiting), kExitConverted);
  ASSERT_EQ(waiting.boxes.size(), 1u);
  EXPECT_EQ(Escaped(waiting.boxes[0].message.Flat()),
            Escaped(kDone + kBackedUp + Added(2) + AlsoInBook(1)));
  EXPECT_EQ(ReadFile(book), kHeader + "\r\nA: a@x\r\nB: b@y\r\nEND GROUP\r\nOld: a@x\r\n");
}

// A second import of the same export is told; with --skip-existing it ends as a source without
// addresses does, and changes nothing.
TEST_F(LeftOutTest, TheSameSourceImportedAgain) {
  const Text csv = "A,a@x\r\nB,b@y\r\n";
  EXPECT_EQ(Import(csv), kExitConverted);
  EXPECT_EQ(Message(), Escaped(kDone + Added(2)));
  EXPECT_EQ(Import(csv), kExitConverted);
  EXPECT_EQ(Message(), Escaped(kDone + kBackedUp + Added(2) + AlsoInBook(2)));

  const auto before = Folder();
  EXPECT_EQ(Import(csv, {"--skip-existing"}), kExitNothingConverted);
  EXPECT_EQ(Message(), Escaped(kNothingFound + Skipped(2)));
  EXPECT_EQ(system.boxes.back().icon, platform::BoxIcon::kInformation);
  EXPECT_EQ(Folder(), before);
}

// What the book has and what an earlier entry of the run gave are left out, letter case aside;
// the rest is added as it would be without the option.
TEST_F(LeftOutTest, SkipExistingLeavesOutWhatIsKnown) {
  WriteFile(book, "Old: Known@x\t0\t\t\t\t\tnote\r\n");
  EXPECT_EQ(
      Import("A,known@X\r\nB,b@y\r\nC,B@Y,other notes\r\nD,d@z\r\nE,b@y2\r\n", {"--skip-existing"}),
      kExitConverted);
  EXPECT_EQ(Message(), Escaped(kDone + kBackedUp + Added(3) + Skipped(2)));
  EXPECT_EQ(ReadFile(book), kHeader +
                                "\r\nB: b@y\r\nD: d@z\r\nE: b@y2\r\nEND GROUP\r\nOld: "
                                "Known@x\t0\t\t\t\t\tnote\r\n");
  // One entry left is not grouped, as ever.
  WriteFile(book, "Old: a@x\r\n");
  EXPECT_EQ(Import("A,a@x\r\nB,b@y\r\n", {"--skip-existing"}), kExitConverted);
  EXPECT_EQ(ReadFile(book), "B: b@y\r\nOld: a@x\r\n");
  // Without a book only the repeats go.
  std::filesystem::remove(book);
  EXPECT_EQ(Import("A,a@x\r\nB,A@X\r\n", {"--skip-existing"}), kExitConverted);
  EXPECT_EQ(ReadFile(book), "A: a@x\r\n");
  EXPECT_EQ(Message(), Escaped(kDone + Added(1) + Skipped(1)));
}

// The options stand anywhere among the arguments and are not counted as files.
TEST_F(LeftOutTest, OptionsStandAnywhere) {
  WriteFile(source, "A,a@x\r\n");
  WriteFile(book, "Old: a@x\r\n");
  const std::vector<std::vector<Text>> starts = {
      {"--skip-existing", source, book},
      {source, "--skip-existing", book},
      {source, book, "--dry-run", "--skip-existing"},
  };
  for (const std::vector<Text>& arguments : starts) {
    system.boxes.clear();
    EXPECT_EQ(Start(arguments), kExitNothingConverted);
    EXPECT_EQ(Message(), Escaped(kNothingFound + Skipped(1)));
    EXPECT_TRUE(system.dialogs.empty());
  }
  // One file and an option: the book is asked for.
  system.QueueSaveDialog(std::nullopt);
  EXPECT_EQ(Start({source, "--dry-run"}), kExitNothingConverted);
  EXPECT_EQ(system.dialogs.size(), 1u);
}

// A dry run reads the source and the book as a run would, and writes nothing: not the book, not
// its backup, no file beside them, not the registry. The entries go to the program's output.
TEST_F(LeftOutTest, ADryRunWritesNothing) {
  WriteFile(book, "Old: b@y\r\n");
  WriteFile(folder / "AddressBook.bak", "older\r\n");
  WriteFile(source, "A,a@x\r\nB,b@y,notes\r\n");
  const auto before = Folder();
  // Any step that writes would fail the run.
  system.FailCall(FileCall::kHoldForUpdate, 5);
  system.FailCall(FileCall::kCreateBeside, 5);
  system.FailCall(FileCall::kReplaceKeepingBackup, 5);
  EXPECT_EQ(Start({source, book, "--dry-run"}), kExitConverted);
  EXPECT_EQ(Message(), Escaped(TriedOnly(2) + AlsoInBook(1)));
  EXPECT_EQ(system.boxes.back().icon, platform::BoxIcon::kInformation);
  std::vector<Text> output;
  for (const platform::ScreenText& line : system.output)
    output.push_back(line.Flat());
  EXPECT_EQ(output, (std::vector<Text>{"A: a@x", "B: b@y\t0\t\t\t\t\tnotes"}));
  EXPECT_EQ(Folder(), before);
  EXPECT_TRUE(system.registry.empty());
}

TEST_F(LeftOutTest, ADryRunWithSkipExisting) {
  WriteFile(book, "Old: b@y\r\n");
  EXPECT_EQ(Import("A,a@x\r\nB,b@y\r\nC,A@X\r\n", {"--dry-run", "--skip-existing"}),
            kExitConverted);
  EXPECT_EQ(Message(), Escaped(TriedOnly(1) + Skipped(2)));
  ASSERT_EQ(system.output.size(), 1u);
  EXPECT_EQ(system.output[0].Flat(), "A: a@x");
  EXPECT_EQ(ReadFile(book), "Old: b@y\r\n");

  system.output.clear();
  EXPECT_EQ(Import("B,B@Y\r\n", {"--dry-run", "--skip-existing"}), kExitNothingConverted);
  EXPECT_EQ(Message(), Escaped(kNothingFound + Skipped(1)));
  EXPECT_TRUE(system.output.empty());
}

// Nothing is rewritten, so an export taken for the book is read without a question.
TEST_F(LeftOutTest, ADryRunAsksNothingOfABookThatLooksLikeAnExport) {
  book = folder / "other.csv";
  WriteFile(book, "Old: a@x\r\n");
  EXPECT_EQ(Import("A,a@x\r\nB,b@y\r\n", {"--dry-run"}), kExitConverted);
  EXPECT_EQ(Message(), Escaped(TriedOnly(2) + AlsoInBook(1)));
  EXPECT_EQ(system.boxes.size(), 1u);
  EXPECT_EQ(ReadFile(book), "Old: a@x\r\n");
}

TEST_F(LeftOutTest, ADryRunThatFindsNothing) {
  EXPECT_EQ(Import("no address\r\n", {"--dry-run"}), kExitNothingConverted);
  EXPECT_EQ(Message(), Escaped(kNothingFound));
  EXPECT_EQ(folder.Names(), std::vector<Text>{"in.csv"});
}

// A dry run reads the data folder from the registry, and creates no key there.
TEST_F(LeftOutTest, ADryRunOnlyReadsTheRegistry) {
  system.QueueSaveDialog(std::nullopt);
  WriteFile(source, "A,a@x\r\n");
  Start({source, "--dry-run"});
  EXPECT_TRUE(system.registry.empty());

  system.registry["Software\\Marrowtek\\Selvane\\Properties"]["rootPath"] =
      platform::RegistryValue{platform::value_types::kString, Text("D:\\Mail\0", 8)};
  system.dialogs.clear();
  system.QueueSaveDialog(std::nullopt);
  Start({source, "--dry-run"});
  ASSERT_EQ(system.dialogs.size(), 1u);
  EXPECT_EQ(system.dialogs[0].settings.initialFolder, "D:\\Mail");
  EXPECT_EQ(system.registry.size(), 1u);  // no key was added
}

}  // namespace
}  // namespace selvane
