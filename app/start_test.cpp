// Program start: where the source and the address book come from.
#include <gtest/gtest.h>

#include "app/scenario.h"
#include "text/messages.h"

namespace selvane {
namespace {

using namespace std::literals;

using platform::BoxAnswer;
using platform::RegistryValue;
using testing::ReadFile;
using testing::WriteFile;

constexpr char kSelvaneKey[] = "Software\\Marrowtek\\Selvane";
constexpr char kPropertiesKey[] = "Software\\Marrowtek\\Selvane\\Properties";

class StartTest : public testing::ScenarioTest {
 protected:
  StartTest() {
    source = folder / "in.csv";
    book = folder / "book";
    WriteFile(source, "A,a@x\r\n");
  }

  void SetRootPath(std::uint32_t type, Text data) {
    system.registry[kPropertiesKey]["rootPath"] = RegistryValue{type, std::move(data)};
  }

  // The files that a start with these arguments chooses, the dialogs answered as queued.
  FileChoice Choose(std::vector<Text> arguments) {
    system.commandLine = std::move(arguments);
    return ChooseFiles(system);
  }

  int OpenDialogs() const { return Count(true); }
  int SaveDialogs() const { return Count(false); }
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
  system.QueueOpenDialog(std::nullopt);
  EXPECT_FALSE(Choose({}).run);
}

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
  SetRootPath(platform::value_types::kString, "C:\\Selvane\0junk"s);
  system.QueueOpenDialog(source);
  system.QueueSaveDialog(std::nullopt);
  Start({});
  ASSERT_EQ(system.dialogs.size(), 2u);

  const auto& open = system.dialogs[0];
  EXPECT_TRUE(open.open);
  EXPECT_EQ(open.settings.title, messages::kOpenDialogTitle);
  ASSERT_EQ(open.settings.filters.size(), 7u);
  EXPECT_EQ(open.settings.filters[0].patterns, "*.csv;*.ldif;*.adr;*.vcf;*.txt");
  EXPECT_EQ(open.settings.filters[3].description,
            "Becky!\x83\x41\x83h\x83\x8C\x83X\x92\xA0(*.adr)");
  EXPECT_EQ(open.settings.filters[6].patterns, "*.*");
  EXPECT_EQ(open.settings.filterIndex, 1);
  EXPECT_EQ(open.settings.defaultExtension, "csv");
  EXPECT_TRUE(open.settings.hideReadOnly);
  EXPECT_TRUE(open.settings.fileMustExist);
  EXPECT_EQ(open.settings.initialFolder, "");
  EXPECT_EQ(open.fileNameBefore, "");

  const auto& save = system.dialogs[1];
  EXPECT_FALSE(save.open);
  EXPECT_EQ(save.settings.title, messages::kSaveDialogTitle);
  EXPECT_TRUE(save.settings.filters.empty());
  EXPECT_EQ(save.settings.defaultExtension, "");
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

TEST_F(StartTest, ArgumentsThatGiveNothingToDo) {
  const std::vector<std::vector<Text>> starts = {
      {folder / "absent.csv"},       {folder.path()},  // a folder is not a file
      {folder / "absent.csv", book}, {source, book, book}, {source, book, "x", "y"},
  };
  for (const auto& arguments : starts) {
    system.dialogs.clear();
    EXPECT_EQ(Start(arguments), kExitNothingConverted) << arguments[0];
    EXPECT_TRUE(system.dialogs.empty());
    EXPECT_TRUE(system.boxes.empty());
    EXPECT_TRUE(system.closedByProgram);
  }
  EXPECT_FALSE(testing::Exists(book));
}

TEST_F(StartTest, TwoArgumentsNeedNoBook) {
  EXPECT_EQ(Start({source, book}), kExitConverted);
  EXPECT_TRUE(system.dialogs.empty());
  EXPECT_EQ(ReadFile(book), "A: a@x\r\n");
}

TEST_F(StartTest, AWindowsCommandLineIsSplitByItsRules) {
  system.commandLine = Text("\"C:\\Tools\\import.exe\" \"\" \"" + source + "\" " + book);
  const FileChoice choice = ChooseFiles(system);
  EXPECT_EQ(choice.source, source);
  EXPECT_EQ(choice.book, book);
  EXPECT_EQ(RunProgram(system), kExitConverted);
}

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
    system.QueueSaveDialog(std::nullopt);
    Start({source});
    ASSERT_EQ(system.dialogs.size(), 1u);
    EXPECT_EQ(system.dialogs[0].settings.initialFolder, c.folder);
  }
}

TEST_F(StartTest, PropertiesOpenedForReadingWhenFullAccessIsRefused) {
  SetRootPath(platform::value_types::kString, "D:\\Mail\0"s);
  system.readOnlyKeys = {kPropertiesKey};
  system.QueueSaveDialog(std::nullopt);
  Start({source});
  ASSERT_EQ(system.dialogs.size(), 1u);
  EXPECT_EQ(system.dialogs[0].settings.initialFolder, "D:\\Mail");
}

TEST_F(StartTest, ARegistryThatCannotBeOpenedGivesNoFolder) {
  SetRootPath(platform::value_types::kString, "D:\\Mail\0"s);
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
    SetRootPath(type, "\x0A\0\0\0"s);
    system.boxes.clear();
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
    // The run finds nothing to do and closes the window: nothing more is shown.
    EXPECT_TRUE(system.closedByProgram);
    EXPECT_FALSE(testing::Exists(book));
  }
}

}  // namespace
}  // namespace selvane
