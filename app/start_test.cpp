// Program start: where the source and the address book come from.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scenario.h"
#include "text/messages.h"

namespace selvane {
namespace {

using namespace std::literals;

using platform::BoxAnswer;
using platform::BoxIcon;
using platform::RegistryValue;
using testing::Escaped;
using testing::ReadFile;
using testing::WriteFile;

// The registry keys that the tests look up or fill. The scripted registry is looked up by the
// whole key path, so these must match the program's spelling, or a test would fill a key that the
// program does not read.
constexpr char kSelvaneKey[] = "Software\\Marrowtek\\Selvane";
constexpr char kPropertiesKey[] = "Software\\Marrowtek\\Selvane\\Properties";

// Each test scripts the system first (registry values, queued answers to dialogs and questions),
// starts the program, and then checks what the scripted system recorded and what lies in the
// folder. GoogleTest makes a new fixture for each test, but the starts within one test share
// `system` and the folder, so the loops below clear the recorded dialogs and boxes between rounds.
class StartTest : public testing::ScenarioTest {
 protected:
  StartTest() {
    // The source is on disk before a test begins, while the book is only a path. That is why a
    // test can check that the book does not exist as proof that nothing was written. The one line
    // of the source becomes the one entry "A: a@x" in a new book.
    source = folder / "in.csv";
    book = folder / "book";
    WriteFile(source, "A,a@x\r\n");
  }

  // The data is stored as given, with its terminating NUL or without. Callers that want a NUL in
  // it pass a literal with the `s` suffix: "D:\\Mail\0"s holds eight characters, where a plain
  // literal would end at the NUL and hold seven.
  void SetRootPath(std::uint32_t type, Text data) {
    system.registry[kPropertiesKey]["rootPath"] = RegistryValue{type, std::move(data)};
  }

  // The files that a start with these arguments chooses, the dialogs answered as queued.
  FileChoice Choose(std::vector<Text> arguments) {
    system.commandLine = std::move(arguments);
    // Makes the choice alone, without the conversion that Start goes on to, so that a test can
    // look at the paths and at `run`. The choice uses up the queued dialog answers, so a test that
    // also calls Start queues them again.
    return ChooseFiles(system);
  }

  int OpenDialogs() const { return Count(true); }
  int SaveDialogs() const { return Count(false); }
  // Counts the recorded dialogs of one kind, the cancelled ones included. The record covers the
  // starts since the last `system.dialogs.clear()`, not just the latest one.
  int Count(bool open) const {
    int count = 0;
    for (const auto& dialog : system.dialogs)
      count += dialog.open == open ? 1 : 0;
    return count;
  }

  Text source;
  Text book;
};

TEST_F(StartTest, NoArgumentAndTheOpenDialogCancelled) {
  system.QueueOpenDialog(std::nullopt);
  EXPECT_EQ(Start({}), kExitNothingConverted);
  EXPECT_EQ(OpenDialogs(), 1);
  EXPECT_EQ(SaveDialogs(), 0);  // never opened after a cancelled open dialog
  EXPECT_TRUE(system.boxes.empty());
  EXPECT_TRUE(system.closedByProgram);
  // The start above has used the first answer, so the choice needs one of its own.
  system.QueueOpenDialog(std::nullopt);
  EXPECT_FALSE(Choose({}).run);
}

// Cancelling is the user's decision and not an error: the status says that nothing was converted,
// no box is shown, and no book is left behind.
TEST_F(StartTest, NoArgumentAndTheSaveDialogCancelled) {
  system.QueueOpenDialog(source);
  system.QueueSaveDialog(std::nullopt);
  EXPECT_EQ(Start({}), kExitNothingConverted);
  EXPECT_EQ(SaveDialogs(), 1);
  EXPECT_TRUE(system.boxes.empty());
  EXPECT_FALSE(testing::Exists(book));
}

TEST_F(StartTest, NoArgumentAndBothDialogsConfirmed) {
  system.QueueOpenDialog(source);
  system.QueueSaveDialog(book);
  // Looks at the choice first and then runs the same answers through a whole start, so that a
  // wrong path shows up apart from a failure of the conversion.
  const FileChoice choice = Choose({});
  EXPECT_EQ(choice.source, source);
  EXPECT_EQ(choice.book, book);
  EXPECT_TRUE(choice.run);
  system.QueueOpenDialog(source);
  system.QueueSaveDialog(book);
  EXPECT_EQ(Start({}), kExitConverted);
  EXPECT_EQ(ReadFile(book), "A: a@x\r\n");
}

TEST_F(StartTest, TheDialogsAreThoseOfTheForm) {
  // The data goes on after its NUL, so that the test can tell a folder cut at the NUL (ten
  // characters) from the whole data (fifteen). Cancelling the save dialog below ends the start,
  // but the settings of both dialogs are recorded by then.
  SetRootPath(platform::value_types::kString, "C:\\Selvane\0junk"s);
  system.QueueOpenDialog(source);
  system.QueueSaveDialog(std::nullopt);
  Start({});
  ASSERT_EQ(system.dialogs.size(), 2u);

  const auto& open = system.dialogs[0];
  EXPECT_TRUE(open.open);
  EXPECT_EQ(open.settings.title, messages::kOpenDialogTitle);
  // An ASSERT, since the lines below index up to filters[6] and would read past the end of a
  // shorter list.
  ASSERT_EQ(open.settings.filters.size(), 7u);
  EXPECT_EQ(open.settings.filters[0].patterns, "*.csv;*.ldif;*.adr;*.vcf;*.txt");
  EXPECT_EQ(open.settings.filters[3].description,
            "Becky!\x83\x41\x83h\x83\x8C\x83X\x92\xA0(*.adr)");
  EXPECT_EQ(open.settings.filters[6].patterns, "*.*");
  EXPECT_EQ(open.settings.filterIndex, 1);
  EXPECT_EQ(open.settings.defaultExtension, "csv");
  EXPECT_TRUE(open.settings.hideReadOnly);
  EXPECT_TRUE(open.settings.fileMustExist);
  // The folder from the registry is not given to the open dialog, although rootPath is set here;
  // the save dialog below is the one that starts in it.
  EXPECT_EQ(open.settings.initialFolder, "");
  EXPECT_EQ(open.fileNameBefore, "");

  const auto& save = system.dialogs[1];
  EXPECT_FALSE(save.open);
  EXPECT_EQ(save.settings.title, messages::kSaveDialogTitle);
  ASSERT_EQ(save.settings.filters.size(), 1u);
  EXPECT_EQ(save.settings.filters[0].description, messages::kFilterAll);
  EXPECT_EQ(save.settings.filters[0].patterns, "*.*");
  EXPECT_EQ(save.settings.defaultExtension, "");
  // The book may be a new file, so the save dialog must accept a name that does not exist yet,
  // unlike the open dialog.
  EXPECT_FALSE(save.settings.fileMustExist);
  EXPECT_EQ(save.settings.initialFolder, "C:\\Selvane");  // up to the first NUL
  EXPECT_EQ(save.fileNameBefore, "AddressBook");
}

TEST_F(StartTest, OneArgument) {
  // An existing file: only the save dialog opens.
  system.QueueSaveDialog(book);
  EXPECT_EQ(Start({source}), kExitConverted);
  EXPECT_EQ(OpenDialogs(), 0);
  EXPECT_EQ(SaveDialogs(), 1);
  EXPECT_EQ(ReadFile(book), "A: a@x\r\n");
}

TEST_F(StartTest, OneArgumentAndTheSaveDialogCancelled) {
  system.QueueSaveDialog(std::nullopt);
  EXPECT_EQ(Start({source}), kExitNothingConverted);
  EXPECT_TRUE(system.boxes.empty());
  system.QueueSaveDialog(std::nullopt);
  const FileChoice choice = Choose({source});
  EXPECT_FALSE(choice.run);
  EXPECT_EQ(choice.book, "AddressBook");  // the dialog keeps its file name, unused
}

// A start that cannot run says why in the application's error box, before any dialog, and
// leaves no window behind.
TEST_F(StartTest, ArgumentsThatCannotRunSayWhy) {
  // ﾌｧｲﾙ <path> は開けません.
  const auto cannotOpen = [](const Text& path) {
    // The second byte of a character in code page 932 can be an ASCII letter. J is no hex digit
    // and may follow \x8A directly, but the literals below are split before A, C and D: a hex
    // escape takes in the hex digits that follow it, so \x83 and C written together would be read
    // as one escape, \x83C.
    return "\xCC\xA7\xB2\xD9 " + path + " \x82\xCD\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.";
  };
  // 引数が多すぎます．取り込むファイルと追加先のアドレス帳だけを指定してください．
  const Text tooMany =
      "\x88\xF8\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81\x44\x8E\xE6\x82"
      "\xE8\x8D\x9E\x82\xDE\x83t\x83@\x83"
      "C\x83\x8B\x82\xC6\x92\xC7\x89\xC1\x90\xE6\x82\xCC\x83"
      "A\x83h\x83\x8C\x83X\x92\xA0\x82\xBE\x82\xAF\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD"
      "\x82\xBE\x82\xB3\x82\xA2\x81\x44";
  // The last case has both faults, a missing source and an argument too many, and expects the
  // message about the number: the arguments are counted before the source is looked for.
  struct Case {
    std::vector<Text> arguments;
    Text message;
  } const cases[] = {
      {{folder / "absent.csv"}, cannotOpen(folder / "absent.csv")},
      {{folder.path()}, cannotOpen(folder.path())},  // a folder is not a file
      {{folder / "absent.csv", book}, cannotOpen(folder / "absent.csv")},
      {{folder.path(), book}, cannotOpen(folder.path())},
      {{source, book, book}, tooMany},
      {{source, book, "x", "y"}, tooMany},
      {{folder / "absent.csv", book, "x"}, tooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    system.dialogs.clear();
    system.boxes.clear();
    // Although an error box is shown, the status is that of a start that converted nothing.
    // kExitErrorShown is what the tests below expect for a source that cannot be looked at and for
    // a book that is the source.
    EXPECT_EQ(Start(c.arguments), kExitNothingConverted);
    EXPECT_TRUE(system.dialogs.empty());
    ASSERT_EQ(system.boxes.size(), 1u);
    const platform::MessageBoxSettings& box = system.boxes[0];
    EXPECT_EQ(Escaped(box.message.Flat()), Escaped(c.message));
    EXPECT_EQ(box.caption.Flat(), "Selvane-import");
    EXPECT_EQ(box.icon, platform::BoxIcon::kError);
    ASSERT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.buttons[0].answer, BoxAnswer::kOk);
    EXPECT_TRUE(system.closedByProgram);
    EXPECT_FALSE(system.cameOnScreen);
  }
  EXPECT_FALSE(testing::Exists(book));
}

// A source that cannot be looked at (a folder on its way that may not be searched) is an error,
// told before any dialog as a missing source is; an unreadable file is an error too.
TEST_F(StartTest, ASourceThatCannotBeLookedAtIsAnError) {
  // ﾌｧｲﾙ <source> は開けません.
  const Text cannotOpen =
      "\xCC\xA7\xB2\xD9 " + source + " \x82\xCD\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.";
  // The first element spells out its type because the element type of the list is deduced from it;
  // the braced second element is then converted to that type.
  for (const std::vector<Text>& arguments : {std::vector<Text>{source}, {source, book}}) {
    SCOPED_TRACE(arguments.size());
    platform::ScriptedPlatform fresh;
    fresh.commandLine = arguments;
    // The source does exist, so the scripted refusal is the sole reason for the failure. It must
    // not pass for a missing file, which would end with kExitNothingConverted instead.
    fresh.FailCall(platform::FileCall::kFindFile, platform::errors::kAccessDenied);
    EXPECT_EQ(RunProgram(fresh), kExitErrorShown);
    EXPECT_TRUE(fresh.dialogs.empty());
    ASSERT_EQ(fresh.boxes.size(), 1u);
    EXPECT_EQ(Escaped(fresh.boxes[0].message.Flat()), Escaped(cannotOpen));
    EXPECT_FALSE(fresh.cameOnScreen);
  }
  EXPECT_FALSE(testing::Exists(book));
}

// The source's format is checked before the save dialog asks for the book.
TEST_F(StartTest, AnUnsupportedFormatIsToldBeforeTheBookIsAskedFor) {
  const Text sheet = folder / "in.xls";
  // The content is the same valid CSV text as that of in.csv, so the refusal can come from the
  // extension alone.
  WriteFile(sheet, "A,a@x\r\n");
  struct Case {
    const char* what;
    std::vector<Text> arguments;
    bool openDialog;
  } const cases[] = {
      {"one argument", {sheet}, false},
      {"the open dialog", {}, true},
      {"two arguments", {sheet, book}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system.dialogs.clear();
    system.boxes.clear();
    // An open dialog is expected in this one case. No answer is queued for a save dialog in any
    // case, as the start must end before it gets that far.
    if (c.openDialog)
      system.QueueOpenDialog(sheet);
    EXPECT_EQ(Start(c.arguments), kExitNothingConverted);
    EXPECT_EQ(OpenDialogs(), c.openDialog ? 1 : 0);
    EXPECT_EQ(SaveDialogs(), 0);
    // 未サポートの形式です．
    EXPECT_EQ(Messages(), std::vector<Text>{"\x96\xA2\x83T\x83|\x81[\x83g\x82\xCC\x8C`\x8E\xAE\x82"
                                            "\xC5\x82\xB7\x81\x44"});
    EXPECT_FALSE(system.cameOnScreen);
  }
  EXPECT_FALSE(testing::Exists(book));
}

// The book must not be the source: the source dropped twice onto the program, or chosen again in
// the save dialog, by any path that leads to it. The error says so, and nothing is written.
TEST_F(StartTest, TheSourceAsTheBookIsAnError) {
  // 取り込むファイルと追加先のアドレス帳が同じです． (no period after its own full stop)
  const Text sameFile =
      "\x8E\xE6\x82\xE8\x8D\x9E\x82\xDE\x83t\x83@\x83"
      "C\x83\x8B\x82\xC6\x92\xC7\x89\xC1\x90\xE6\x82\xCC\x83"
      "A\x83h\x83\x8C\x83X\x92\xA0\x82\xAA\x93\xAF\x82\xB6\x82\xC5\x82\xB7\x81"
      "D";
  const Text link = folder / "link.csv";
  // A hard link is a second name for the same file, with nothing in the two paths to show it.
  // Comparing the paths, even tidied ones, would miss this case; the files themselves have to be
  // compared.
  std::filesystem::create_hard_link(source, link);
  struct Case {
    const char* what;
    std::vector<Text> arguments;
    std::optional<Text> saved;  // the save dialog's answer
  } const cases[] = {
      {"the same path", {source, source}, std::nullopt},
      {"another path to it", {source, folder / "./in.csv"}, std::nullopt},
      {"a hard link to it", {source, link}, std::nullopt},
      {"chosen in the save dialog", {source}, source},
#ifdef _WIN32
      {"its name in other letters", {source, folder / "IN.CSV"}, std::nullopt},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system.boxes.clear();
    // Where `saved` is empty, the book is the second argument and no dialog is needed.
    if (c.saved)
      system.QueueSaveDialog(*c.saved);
    EXPECT_EQ(Start(c.arguments), kExitErrorShown);
    ASSERT_EQ(system.boxes.size(), 1u);
    const platform::MessageBoxSettings& box = system.boxes[0];
    EXPECT_EQ(Escaped(box.message.Flat()), Escaped(sameFile));
    EXPECT_EQ(box.caption.Flat(), "Selvane-import");
    EXPECT_EQ(box.icon, BoxIcon::kError);
    EXPECT_FALSE(system.cameOnScreen);
  }
  EXPECT_EQ(ReadFile(source), "A,a@x\r\n");
  // The whole list of names is checked, so that a backup such as the in.bak of a rewritten book,
  // or any other new file, would be noticed too.
  EXPECT_EQ(folder.Names(), (std::vector<Text>{"in.csv", "link.csv"}));
}

// An existing file named as an export, chosen as the book (the second of two exports dropped onto
// the program), is rewritten only when the user says so.
TEST_F(StartTest, AnExportChosenAsTheBookIsRewrittenOnlyWhenTheUserSaysSo) {
  // other.TXT
  // はアドレス帳ではなく取り込むファイルのようです．このファイルをアドレス帳として書き換えますか?
  const Text question =
      "other.TXT \x82\xCD\x83"
      "A\x83h\x83\x8C\x83X\x92\xA0\x82\xC5\x82\xCD\x82\xC8\x82\xAD\x8E\xE6\x82\xE8\x8D\x9E\x82"
      "\xDE\x83t\x83@\x83"
      "C\x83\x8B\x82\xCC\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81"
      "D\x82\xB1\x82\xCC\x83t\x83@\x83"
      "C\x83\x8B\x82\xF0\x83"
      "A\x83h\x83\x8C\x83X\x92\xA0\x82\xC6\x82\xB5\x82\xC4\x8F\x91\x82\xAB\x8A\xB7\x82\xA6\x82"
      "\xDC\x82\xB7\x82\xA9?";
  // The extension is in capitals, so the test also shows that letter case does not matter in
  // telling an export by its name. The question names the file without its folder.
  const Text other = folder / "other.TXT";
  struct Case {
    const char* what;
    bool saveDialog;  // the book from the save dialog, else the second argument
    BoxAnswer answer;
    int status;
  } const cases[] = {
      {"two arguments, Yes", false, BoxAnswer::kYes, kExitConverted},
      {"two arguments, No", false, BoxAnswer::kNo, kExitNothingConverted},
      {"two arguments, closed", false, BoxAnswer::kClosed, kExitNothingConverted},
      {"the save dialog, Yes", true, BoxAnswer::kYes, kExitConverted},
      {"the save dialog, No", true, BoxAnswer::kNo, kExitNothingConverted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A round answered with Yes rewrites the file and leaves a backup, so both are put back to the
    // start here. Removing a backup that is not there, as in the first round, is no error.
    WriteFile(other, "B,b@x\r\n");
    std::filesystem::remove(folder / "other.bak");
    system.boxes.clear();
    system.QueueAnswer(c.answer);
    if (c.saveDialog)
      system.QueueSaveDialog(other);
    // Both ways of naming the book must lead to the same question, so the checks after this line
    // do not depend on the way taken.
    EXPECT_EQ(Start(c.saveDialog ? std::vector<Text>{source} : std::vector<Text>{source, other}),
              c.status);
    ASSERT_FALSE(system.boxes.empty());
    const platform::MessageBoxSettings& box = system.boxes[0];
    EXPECT_EQ(Escaped(box.message.Flat()), Escaped(question));
    EXPECT_EQ(box.caption.Flat(), messages::kInformationCaption);
    EXPECT_EQ(box.icon, BoxIcon::kInformation);
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.enterAnswer, BoxAnswer::kYes);
    if (c.status == kExitConverted) {
      // The old text is kept as it is, not converted: the new entry goes in front of the line
      // "B,b@x", and the backup holds the file as it was, under the book's name with the extension
      // replaced by .bak.
      EXPECT_EQ(ReadFile(other), "A: a@x\r\nB,b@x\r\n");
      EXPECT_EQ(ReadFile(folder / "other.bak"), "B,b@x\r\n");
    } else {
      EXPECT_EQ(system.boxes.size(), 1u);  // nothing more is said
      EXPECT_FALSE(system.cameOnScreen);
      EXPECT_EQ(ReadFile(other), "B,b@x\r\n");
      EXPECT_FALSE(testing::Exists(folder / "other.bak"));
    }
  }
}

// A new file of an export's name, and a book named otherwise, are not asked about; where no user
// is at hand, an existing export is taken as the book, and a note says so.
TEST_F(StartTest, OnlyAnExistingExportIsAskedAboutAndWithoutAUserItIsTold) {
  // Each of the two names lacks one of the conditions for the question: new.csv has an export's
  // extension but does not exist yet, and AddressBook exists but has no such extension.
  WriteFile(folder / "AddressBook", "B: b@x\r\n");
  for (const Text& name : {Text("new.csv"), Text("AddressBook")}) {
    SCOPED_TRACE(name);
    system.boxes.clear();
    EXPECT_EQ(Start({source, folder / name}), kExitConverted);
    ASSERT_EQ(system.boxes.size(), 1u);  // the completion message
    // The completion message has one button where the question has two, so this tells which of
    // them was shown.
    EXPECT_EQ(system.boxes[0].buttons.size(), 1u);
  }

  // From here on nobody can answer. The start must not stop for that: it goes on as if the answer
  // were Yes and leaves a note in place of the question.
  system.userAtHand = false;
  system.boxes.clear();
  const Text other = folder / "other.csv";
  WriteFile(other, "B,b@x\r\n");
  EXPECT_EQ(Start({source, other}), kExitConverted);
  ASSERT_EQ(system.notes.size(), 1u);
  // other.csv はアドレス帳ではなく取り込むファイルのようです．アドレス帳として書き換えます．
  EXPECT_EQ(
      Escaped(system.notes[0].Flat()),
      Escaped("other.csv \x82\xCD\x83"
              "A\x83h\x83\x8C\x83X\x92\xA0\x82\xC5\x82\xCD\x82\xC8\x82\xAD\x8E\xE6\x82\xE8\x8D"
              "\x9E\x82\xDE\x83t\x83@\x83"
              "C\x83\x8B\x82\xCC\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81"
              "D\x83"
              "A\x83h\x83\x8C\x83X\x92\xA0\x82\xC6\x82\xB5\x82\xC4\x8F\x91\x82\xAB\x8A\xB7\x82"
              "\xA6\x82\xDC\x82\xB7\x81"
              "D"));
  EXPECT_EQ(system.boxes.size(), 1u);  // the completion message
  EXPECT_EQ(ReadFile(other), "A: a@x\r\nB,b@x\r\n");
}

TEST_F(StartTest, TwoArgumentsNeedNoBook) {
  EXPECT_EQ(Start({source, book}), kExitConverted);
  EXPECT_TRUE(system.dialogs.empty());
  EXPECT_EQ(ReadFile(book), "A: a@x\r\n");
}

TEST_F(StartTest, AWindowsCommandLineIsSplitByItsRules) {
  // The command line is given here as one string, to be split, and not as a list of arguments. It
  // splits into the program's path, an empty argument, the quoted source and the bare book. The
  // first two must be dropped: an empty argument that counted would make three, and the start
  // would be refused as having too many.
  system.commandLine = Text("\"C:\\Tools\\import.exe\" \"\" \"" + source + "\" " + book);
  const FileChoice choice = ChooseFiles(system);
  EXPECT_EQ(choice.source, source);
  EXPECT_EQ(choice.book, book);
  // RunProgram is called directly to keep the command line set above, since Start takes a list of
  // arguments.
  EXPECT_EQ(RunProgram(system), kExitConverted);
}

// Even a start that is cancelled at once creates the program's own key, while the key below it is
// just looked for and must not appear as a side effect.
TEST_F(StartTest, TheSelvaneKeyIsCreatedButNotItsProperties) {
  system.QueueOpenDialog(std::nullopt);
  Start({});
  EXPECT_EQ(system.registry.count(kSelvaneKey), 1u);
  EXPECT_EQ(system.registry.count(kPropertiesKey), 0u);
}

TEST_F(StartTest, DataFolderFromTheRegistry) {
  struct Case {
    std::uint32_t type;
    Text data;
    Text folder;
  } const cases[] = {
      {platform::value_types::kString, "D:\\Mail\0"s, "D:\\Mail"},
      {platform::value_types::kExpandString, "%APPDATA%\\Selvane\0"s,
       "%APPDATA%\\Selvane"},  // not expanded
      {platform::value_types::kString, "", ""},
      {platform::value_types::kDword, "", ""},  // no data: nothing to complain about
  };
  for (const Case& c : cases) {
    SetRootPath(c.type, c.data);
    system.dialogs.clear();
    // One argument and a cancelled save dialog are the shortest way to have the initial folder
    // recorded: no open dialog comes first, and nothing is converted.
    system.QueueSaveDialog(std::nullopt);
    Start({source});
    ASSERT_EQ(system.dialogs.size(), 1u);
    EXPECT_EQ(system.dialogs[0].settings.initialFolder, c.folder);
  }
}

TEST_F(StartTest, PropertiesOpenedForReadingWhenFullAccessIsRefused) {
  SetRootPath(platform::value_types::kString, "D:\\Mail\0"s);
  // The key can be read but not opened with full access. Without a second try for reading alone,
  // the folder would come out empty instead of D:\Mail.
  system.readOnlyKeys = {kPropertiesKey};
  system.QueueSaveDialog(std::nullopt);
  Start({source});
  ASSERT_EQ(system.dialogs.size(), 1u);
  EXPECT_EQ(system.dialogs[0].settings.initialFolder, "D:\\Mail");
}

TEST_F(StartTest, ARegistryThatCannotBeOpenedGivesNoFolder) {
  SetRootPath(platform::value_types::kString, "D:\\Mail\0"s);
  // The value is there but cannot be reached. The folder is a mere convenience, so the save dialog
  // still opens, without one, and no error is shown.
  system.registryCreateFails = true;
  system.QueueSaveDialog(std::nullopt);
  Start({source});
  ASSERT_EQ(system.dialogs.size(), 1u);
  EXPECT_EQ(system.dialogs[0].settings.initialFolder, "");
  EXPECT_TRUE(system.boxes.empty());
}

TEST_F(StartTest, ARootPathOfAnotherTypeIsAnError) {
  for (const std::uint32_t type :
       {platform::value_types::kDword, platform::value_types::kBinary, std::uint32_t{7}}) {
    // Four bytes of data make the difference from the DWORD case in DataFolderFromTheRegistry,
    // which has no data and passes as an empty folder.
    SetRootPath(type, "\x0A\0\0\0"s);
    system.boxes.clear();
    // Both files are given, so no dialog would need the folder, and still the start fails:
    // rootPath is read whatever the arguments are.
    EXPECT_EQ(Start({source, book}), kExitErrorShown);
    EXPECT_TRUE(system.dialogs.empty());
    ASSERT_EQ(system.boxes.size(), 1u);
    const platform::MessageBoxSettings& box = system.boxes[0];
    EXPECT_EQ(box.caption.Flat(), "Selvane-import");
    EXPECT_EQ(box.icon, platform::BoxIcon::kError);
    ASSERT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.buttons[0].label, "OK");
    // 'rootPath' のﾃﾞｰﾀ型が不正です.
    EXPECT_EQ(box.message.Flat(),
              "'rootPath' \x82\xCC\xC3\xDE\xB0\xC0\x8C^\x82\xAA\x95s\x90\xB3\x82\xC5\x82\xB7.");
    // Nothing is left to run: the window never comes on the screen, and nothing more is shown.
    EXPECT_TRUE(system.closedByProgram);
    EXPECT_FALSE(system.cameOnScreen);
    EXPECT_FALSE(testing::Exists(book));
  }
}

}  // namespace
}  // namespace selvane
