#include "platform/posix/file_registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "text/test_support.h"

namespace selvane::platform {
namespace {

using namespace std::literals;

using selvane::testing::ReadFile;
using selvane::testing::TempFolder;
using selvane::testing::WriteFile;

constexpr char kProperties[] = "HKEY_CURRENT_USER\\SOFTWARE\\MARROWTEK\\SELVANE\\PROPERTIES";

std::optional<RegistryValue> RootPathIn(const Bytes& text) {
  const std::optional<RegistryContent> content = ParseRegistryText(text);
  if (!content)
    return std::nullopt;
  const auto key = content->keys.find(kProperties);
  if (key == content->keys.end())
    return std::nullopt;
  const auto value = key->second.find("ROOTPATH");
  if (value == key->second.end())
    return std::nullopt;
  return value->second;
}

TEST(RegistryFileTest, ValueTypes) {
  const Bytes section =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\r\n";
  struct Case {
    Bytes line;
    std::uint32_t type;
    Bytes data;
  } const cases[] = {
      {"\"rootPath\"=\"/home/u/Selvane\"", value_types::kString, "/home/u/Selvane\0"s},
      {"\"RootPath\"=\"C:\\\\Mail \\\"x\\\"\"", value_types::kString, "C:\\Mail \"x\"\0"s},
      {"\"rootPath\"=\"\x83\x41\"", value_types::kString, "\x83\x41\0"s},
      {"\"rootPath\"=hex(2):25,00,41,00", value_types::kExpandString, "%\0A\0"s},
      {"\"rootPath\"=dword:0000000a", value_types::kDword, "\x0A\0\0\0"s},
      {"\"rootPath\"=hex:01,ff", value_types::kBinary, "\x01\xFF"},
      {"\"rootPath\"=hex(7):", 7, ""},
      {"\"rootPath\"=hex:01,\\\r\n  02", value_types::kBinary, "\x01\x02"},
  };
  for (const Case& c : cases) {
    const std::optional<RegistryValue> value = RootPathIn(section + c.line + "\r\n");
    ASSERT_TRUE(value.has_value()) << c.line;
    EXPECT_EQ(value->type, c.type) << c.line;
    EXPECT_EQ(value->data, c.data) << c.line;
  }
}

TEST(RegistryFileTest, TextsThatAreNoRegistryFile) {
  const Bytes section = "[HKEY_CURRENT_USER\\Software\\x]\n";
  for (const Bytes& text :
       {Bytes(""), Bytes("Windows Registry Editor Version 5.00\n"),
        Bytes("REGEDIT4\n\"a\"=\"b\"\n"),             // a value outside a key
        "REGEDIT4\n" + section + "\"a\"=\"b\\n\"\n",  // unknown escape
        "REGEDIT4\n" + section + "\"a\"=dword:123456789\n",
        "REGEDIT4\n" + section + "\"a\"=hex:1g\n", "REGEDIT4\n" + section + "\"a\"=\"b\" junk\n",
        "REGEDIT4\n" + section + "a=\"b\"\n",
        Bytes("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\x\n")}) {
    EXPECT_FALSE(ParseRegistryText(text).has_value()) << text;
  }
  EXPECT_TRUE(ParseRegistryText("; comment\n\nREGEDIT4\n" + section + "@=\"d\"\n\"a\"=-\n"));
}

class RegistryKeyTest : public ::testing::Test {
 protected:
  Bytes Path() const { return folder / "config/selvane-import/registry.reg"; }
  TempFolder folder;
};

TEST_F(RegistryKeyTest, CreatingTheKeyStartsANewFile) {
  ASSERT_NE(CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane"), nullptr);
  EXPECT_EQ(ReadFile(Path()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]\n");
}

TEST_F(RegistryKeyTest, CreatingTheKeyKeepsEverythingElse) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  const Bytes before =
      "REGEDIT4\r\n\r\n; mine\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=\"y\"";
  WriteFile(Path(), before);
  const auto key = CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(ReadFile(Path()),
            before + "\r\n\r\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]\r\n");
  EXPECT_EQ(key->OpenSubKey("Properties", KeyAccess::kRead), nullptr);  // never created
}

TEST_F(RegistryKeyTest, AnExistingKeyLeavesTheFileAlone) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  const Bytes before =
      "REGEDIT4\n[hkey_current_user\\software\\marrowtek\\selvane\\properties]\n"
      "\"ROOTPATH\"=\"/data\"\n";
  WriteFile(Path(), before);
  const auto key = CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(ReadFile(Path()), before);
  const auto properties = key->OpenSubKey("Properties", KeyAccess::kFull);
  ASSERT_NE(properties, nullptr);
  const auto value = properties->QueryValue("rootPath");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->data, "/data\0"s);
  EXPECT_FALSE(properties->QueryValue("other").has_value());
}

TEST_F(RegistryKeyTest, AFileThatCannotBeParsedIsNeverRewritten) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  const Bytes before = "not a registry\n";
  WriteFile(Path(), before);
  EXPECT_EQ(CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane"), nullptr);
  EXPECT_EQ(ReadFile(Path()), before);
}

TEST_F(RegistryKeyTest, AFolderThatCannotBeMadeGivesNoKey) {
  WriteFile(folder / "config", "a file where the folder should be");
  EXPECT_EQ(CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane"), nullptr);
}

}  // namespace
}  // namespace selvane::platform
