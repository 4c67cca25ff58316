/*
 * Tests how a registry text file is read and how a key is added to it. Some tests hand bytes
 * straight to ParseRegistryText and look values up in the parsed map. The fixture's tests call
 * CreateCurrentUserKeyInFile on a file in a temporary folder and check both the key that comes
 * back and the bytes left on disk. The last test feeds generated files to AppendKeySection and
 * takes the parse of the text before the append as the expected result of the parse after it.
 */
#include "platform/posix/file_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/posix/locale.h"
#include "text/test_support.h"

namespace selvane::platform {
namespace {

using namespace std::literals;

using selvane::testing::ReadFile;
using selvane::testing::TempFolder;
using selvane::testing::WriteFile;

// Upper case because the parser stores key paths that way and the map is searched by exact match;
// the sections in the tests are written in mixed or lower case.
constexpr char kProperties[] = "HKEY_CURRENT_USER\\SOFTWARE\\MARROWTEK\\SELVANE\\PROPERTIES";

// Nothing comes back for a text that does not parse, for a missing key and for a missing value
// alike; a caller cannot tell these apart.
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
  // The s suffix keeps NUL bytes that a plain literal would be cut at. The parser adds the closing
  // NUL to quoted texts only; hex data stays as listed. Under REGEDIT4 that holds for hex(2) too,
  // so 25,00,41,00 is not read as UTF-16. A dword is stored low byte first: 0000000a gives 0A 00
  // 00 00.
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
    // This must stop the test, since the next lines read through the optional.
    ASSERT_TRUE(value.has_value()) << c.line;
    EXPECT_EQ(value->type, c.type) << c.line;
    EXPECT_EQ(value->data, c.data) << c.line;
  }
}

// Apart from the header and byte-order mark cases, each text has a good header and one broken
// rule, such as nine digits where a dword takes at most eight, or a section line without its
// closing bracket.
TEST(RegistryFileTest, TextsThatAreNoRegistryFile) {
  const Bytes section = "[HKEY_CURRENT_USER\\Software\\x]\n";
  for (const Bytes& text :
       {Bytes(""), Bytes("Windows Registry Editor Version 4.00\n"),
        Bytes("\xFF\xFER\0E\0G"),          // a UTF-16 mark before bytes that are no UTF-16
        Bytes("REGEDIT4\n\"a\"=\"b\"\n"),  // a value outside a key
        "REGEDIT4\n" + section + "\"a\"=\"b\\n\"\n",  // unknown escape
        "REGEDIT4\n" + section + "\"a\"=dword:123456789\n",
        "REGEDIT4\n" + section + "\"a\"=hex:1g\n", "REGEDIT4\n" + section + "\"a\"=\"b\" junk\n",
        "REGEDIT4\n" + section + "a=\"b\"\n",
        Bytes("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\x\n")}) {
    EXPECT_FALSE(ParseRegistryText(text).has_value()) << text;
  }
  // Comments and blank lines may come before the header, "@" stands for the value with the empty
  // name, and deleting a value that was never set is no error.
  EXPECT_TRUE(ParseRegistryText("; comment\n\nREGEDIT4\n" + section + "@=\"d\"\n\"a\"=-\n"));
}

// The framework builds a new fixture for each test, so no test sees another's files. The folders
// in Path() do not exist at first: a test makes them itself or leaves that to the code under test.
class RegistryKeyTest : public ::testing::Test {
 protected:
  Bytes Path() const { return folder / "config/selvane-import/registry.reg"; }
  TempFolder folder;
};

TEST_F(RegistryKeyTest, CreatingTheKeyStartsANewFile) {
  ASSERT_NE(CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane"), nullptr);
  // An absent file counts as empty text, so the append supplies the header line, then a blank
  // line, then the section, all ended by LF. The key keeps the letter case it was asked for; only
  // the parsed map is upper case.
  EXPECT_EQ(ReadFile(Path()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]\n");
}

TEST_F(RegistryKeyTest, CreatingTheKeyKeepsEverythingElse) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  // The last line has no line end. The append therefore starts with two: the first ends this line,
  // the second makes the blank line before the section.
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
  // Only the Properties key has a section. Its parent counts as existing because KeyExists also
  // accepts a path that is followed by a backslash in a longer key, so nothing is appended.
  const Bytes before =
      "REGEDIT4\n[hkey_current_user\\software\\marrowtek\\selvane\\properties]\n"
      "\"ROOTPATH\"=\"/data\"\n";
  WriteFile(Path(), before);
  const auto key = CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(ReadFile(Path()), before);
  // Full access is granted only if the file was writable when the parent key was made from it.
  const auto properties = key->OpenSubKey("Properties", KeyAccess::kFull);
  ASSERT_NE(properties, nullptr);
  const auto value = properties->QueryValue("rootPath");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->data, "/data\0"s);
  EXPECT_FALSE(properties->QueryValue("other").has_value());
}

// Parsing fails at the first line, which is no header, and the function returns before it reaches
// the append.
TEST_F(RegistryKeyTest, AFileThatCannotBeParsedIsNeverRewritten) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  const Bytes before = "not a registry\n";
  WriteFile(Path(), before);
  EXPECT_EQ(CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane"), nullptr);
  EXPECT_EQ(ReadFile(Path()), before);
}

// What keeps a file from giving the key is told: the file as a whole (0) or the line, counted
// as the file's own lines, a line that goes on after a backslash counting as all its lines.
TEST_F(RegistryKeyTest, AFileThatCannotBeReadTellsWhere) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  struct Case {
    Bytes file;
    std::optional<std::size_t> line;
  } const cases[] = {
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n", std::nullopt},
      {"not a registry\n", 1},
      {"; comment\n\nREGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"bad\\q\"\n", 5},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n  02\nbroken\n", 5},
      {"", 1},  // no header at all
      {"\xFF\xFE"
       "R",
       0},  // half a UTF-16 character
  };
  for (const Case& c : cases) {
    WriteFile(Path(), c.file);
    // Declared afresh in each round: a successful call leaves it untouched, so a number from an
    // earlier case would otherwise remain.
    std::optional<std::size_t> line;
    (void)CreateCurrentUserKeyInFile(Path(), "Software", "UTF-8", &line);
    EXPECT_EQ(line, c.line) << c.file;
  }
  std::filesystem::remove(Path());
  // A folder can be opened for reading, but reading from it fails. That counts as a failed read,
  // not as an absent file, so the answer is 0 and no new file is attempted.
  std::filesystem::create_directory(Path());  // a folder in the file's place
  std::optional<std::size_t> line;
  EXPECT_EQ(CreateCurrentUserKeyInFile(Path(), "Software", "UTF-8", &line), nullptr);
  EXPECT_EQ(line, std::optional<std::size_t>(0));
}

// The key is added the way the address book is written: through a symbolic link to the file
// (a folder of dotfiles), keeping its mode, under a fresh temporary name that a file left by a
// killed run cannot take, which the next run removes.
TEST_F(RegistryKeyTest, TheFileIsWrittenAsTheBookIs) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  std::filesystem::create_directories(folder / "dotfiles");
  const Bytes target = folder / "dotfiles/registry.reg";
  WriteFile(target, "REGEDIT4\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink(target, Path());
  // What a run killed while it wrote the file leaves, with this process's number in its name.
  WriteFile(folder / ("dotfiles/.registry.reg." + std::to_string(::getpid()) + "-0.tmp"), "");
  WriteFile(folder / "dotfiles/registry.reg.1.tmp", "");  // no temporary file of ours
  ASSERT_NE(CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane"), nullptr);
  // Replacing the file at Path() itself would have put a plain file where the link was and left
  // the target without the key.
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(ReadFile(target), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits from the mode and leaves the permissions to compare.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The exact list proves two things: the leftover with the process number is gone, and the file
  // that merely looks similar is still there.
  EXPECT_EQ(testing::NamesIn(folder / "dotfiles"),
            (std::vector<Text>{"registry.reg", "registry.reg.1.tmp"}));
}

TEST_F(RegistryKeyTest, AFolderThatCannotBeMadeGivesNoKey) {
  // With a plain file in the middle of the path, opening fails with ENOTDIR, not ENOENT. The read
  // counts as failed, so null comes back before any folder is made.
  WriteFile(folder / "config", "a file where the folder should be");
  EXPECT_EQ(CreateCurrentUserKeyInFile(Path(), "Software\\Marrowtek\\Selvane"), nullptr);
}

// ---- Files written by the Registry Editor of Windows, or by hand in UTF-8

Bytes Utf16(const Bytes& utf8) {
  // DecodeRegistryFile recognises UTF-16 by the mark alone, so it is put in front by hand. A text
  // that cannot be converted makes value() throw, which fails the test.
  return "\xFF\xFE" + ConvertCharset(utf8, "UTF-8", "UTF-16LE").value();
}

// C:\メール in UTF-8 and in Shift_JIS (メ is 83 81, ー 81 5B, ル 83 8B).
constexpr char kMailUtf8[] = "C:\\\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB";
constexpr char kMailSjis[] = "C:\\\x83\x81\x81\x5B\x83\x8B";

TEST(RegistryFileTest, UnicodeFilesGiveTheirTextsInTheCharacterSetOfFileNames) {
  const Bytes v5 =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\r\n";
  // The literal holds two backslashes after "C:", the file's escape for one. The parser adds this
  // text's closing NUL; in the expandable form below, the NUL comes from the final 00,00, which
  // the conversion turns into one byte.
  const Bytes quoted = "\"rootPath\"=\"C:\\\\\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB\"\r\n";
  // REG_EXPAND_SZ "C:\メール" as the version 5.00 export writes it: UTF-16 LE bytes.
  const Bytes expand = "\"rootPath\"=hex(2):43,00,3a,00,5c,00,e1,30,fc,30,\\\r\n  eb,30,00,00\r\n";
  struct Case {
    const char* what;
    Bytes file;
    Bytes codeset;
    std::uint32_t type;
    Bytes data;
  } const cases[] = {
      {"UTF-16, text, UTF-8 names", Utf16(v5 + quoted), "UTF-8", value_types::kString,
       kMailUtf8 + "\0"s},
      {"UTF-16, text, Shift_JIS names", Utf16(v5 + quoted), "SHIFT_JIS", value_types::kString,
       kMailSjis + "\0"s},
      {"UTF-16, expandable, UTF-8 names", Utf16(v5 + expand), "UTF-8", value_types::kExpandString,
       kMailUtf8 + "\0"s},
      {"UTF-16, expandable, Shift_JIS names", Utf16(v5 + expand), "SJIS",
       value_types::kExpandString, kMailSjis + "\0"s},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + v5 + quoted, "SJIS", value_types::kString,
       kMailSjis + "\0"s},
      {"REGEDIT4 with a mark",
       "\xEF\xBB\xBFREGEDIT4\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\n" +
           quoted,
       "UTF-8", value_types::kString, kMailUtf8 + "\0"s},
      // Without a mark the bytes stand as they are, whatever the file names are in.
      {"REGEDIT4, bytes",
       "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties]\n" + quoted, "SJIS",
       value_types::kString, "C:\\\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB\0"s},
      // No form in the names' character set: the text stays UTF-8.
      {"UTF-16, text, ASCII names", Utf16(v5 + quoted), "ANSI_X3.4-1968", value_types::kString,
       kMailUtf8 + "\0"s},
  };
  for (const Case& c : cases) {
    const std::optional<RegistryContent> content = ParseRegistryText(c.file, c.codeset);
    ASSERT_TRUE(content.has_value()) << c.what;
    // The at() calls throw if the key or the value is missing, so a wrong name fails the test
    // instead of adding an empty entry.
    const RegistryValue& value = content->keys.at(kProperties).at("ROOTPATH");
    EXPECT_EQ(value.type, c.type) << c.what;
    EXPECT_EQ(value.data, c.data) << c.what;
  }
}

// ---- Adding the key to a file that has none: the file's bytes stay, and what parsed still does

constexpr char kSelvane[] = "Software\\Marrowtek\\Selvane";
// The stored form of the key above: CreateCurrentUserKeyInFile puts the root name in front itself,
// while the parsed map holds the full path in upper case.
constexpr char kSelvaneUpper[] = "HKEY_CURRENT_USER\\SOFTWARE\\MARROWTEK\\SELVANE";

TEST_F(RegistryKeyTest, TheAddedSectionFollowsTheFilesOwnLineEnds) {
  const Bytes head = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=\"y\"";
  const Bytes lfHead = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=\"y\"";
  const Bytes section = "[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]";
  // An ended last line gets a blank line and the section; an unended one is ended first. Each
  // final backslash costs one more empty line: for ";\\" the first line end closes the line, two
  // empty lines use up the two backslashes, and the fourth makes the blank line. A final CR needs
  // only LF to complete it.
  struct Case {
    const char* what;
    Bytes before;
    Bytes added;
  } const cases[] = {
      {"CR LF", head + "\r\n", "\r\n" + section + "\r\n"},
      {"CR LF, last line unended", head, "\r\n\r\n" + section + "\r\n"},
      {"CR LF, blank lines at the end", head + "\r\n\r\n\r\n", "\r\n" + section + "\r\n"},
      {"LF", lfHead + "\n", "\n" + section + "\n"},
      {"LF, last line unended", lfHead, "\n\n" + section + "\n"},
      {"last byte a lone CR", head + "\r", "\n\r\n" + section + "\r\n"},
      {"LF, last byte a lone CR", lfHead + "\r", "\n\n" + section + "\n"},
      {"CR alone", "REGEDIT4\r", "\n\r\n" + section + "\r\n"},
      {"a comment ending in a backslash", head + "\r\n; see C:\\",
       "\r\n\r\n\r\n" + section + "\r\n"},
      {"two backslashes", lfHead + "\n;\\\\", "\n\n\n\n" + section + "\n"},
      {"a hex list going on", lfHead + "\n\"b\"=hex:01,\\\n", "\n\n" + section + "\n"},
  };
  std::filesystem::create_directories(folder / "config/selvane-import");
  for (const Case& c : cases) {
    WriteFile(Path(), c.before);
    const std::optional<RegistryContent> parsed = ParseRegistryText(c.before);
    // Makes sure the starting text is valid, so that a null key below points at the append and not
    // at the table.
    ASSERT_TRUE(parsed.has_value()) << c.what;
    ASSERT_NE(CreateCurrentUserKeyInFile(Path(), kSelvane), nullptr) << c.what;
    EXPECT_EQ(ReadFile(Path()), c.before + c.added) << c.what;
    const std::optional<RegistryContent> after = ParseRegistryText(ReadFile(Path()));
    ASSERT_TRUE(after.has_value()) << c.what;
    EXPECT_TRUE(after->KeyExists(kSelvaneUpper)) << c.what;
  }
}

TEST_F(RegistryKeyTest, AVersion5ExportGainsItsSectionInUtf16) {
  std::filesystem::create_directories(folder / "config/selvane-import");
  const Bytes before = Utf16(
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"x\"=\"\xE3\x83\xA1\"\r\n");
  WriteFile(Path(), before);
  ASSERT_NE(CreateCurrentUserKeyInFile(Path(), kSelvane), nullptr);
  // The addition is converted on its own and put after the old bytes, without a second byte-order
  // mark. The text already ends its last line, so one blank line is enough.
  EXPECT_EQ(ReadFile(Path()),
            before + ConvertCharset("\r\n[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane]\r\n",
                                    "UTF-8", "UTF-16LE")
                         .value());
}

// A registry file drawn from the choices that matter to the append: line ends, blank lines,
// comments, continued hex lists, an unended last line, a lone CR or a backslash at the end.
Bytes GeneratedRegistryFile(std::mt19937& random) {
  // Gives 0 to n - 1. The standard fixes the numbers of mt19937 but not those of its
  // distributions, so the remainder keeps the files the same with every library.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const newlines[] = {"\r\n", "\n"};
  const char* newline = newlines[pick(2)];
  Bytes text = pick(4) == 0 ? Bytes("; exported\n") : Bytes();
  text += "REGEDIT4";
  text += newline;
  const int keys = pick(4);
  for (int k = 0; k < keys; ++k) {
    text += pick(2) == 0 ? newline : "";
    // With six names for up to three keys, a section can occur twice; the parser then merges the
    // values into one key.
    text += "[HKEY_CURRENT_USER\\Software\\K" + std::to_string(pick(6)) + "]" + newline;
    const int values = pick(4);
    for (int v = 0; v < values; ++v) {
      // Names can repeat within a key as well, so a later line may replace or delete an earlier
      // value.
      const Bytes name = "\"v" + std::to_string(pick(5)) + "\"=";
      switch (pick(5)) {
        case 0:
          text += name + "\"a \\\\ b\\\"\"";
          break;
        case 1:
          text += name + "dword:" + std::to_string(pick(9));
          break;
        case 2:
          text += name + "hex:01,\\" + newline + "  02,03";
          break;
        case 3:
          // With one or two backslashes the comment takes in the lines after it, even a section
          // line, whose values then fall to the key before. The expected result must therefore
          // come from the parser, not from what was generated.
          text += "; note" + Bytes(static_cast<std::size_t>(pick(3)), '\\');
          break;
        default:
          text += name + "-";
          break;
      }
      text += newline;
    }
  }
  // Two of the six draws leave the text as it is, ended by a line end.
  switch (pick(6)) {
    case 0:
      text.pop_back();  // the last line unended (or ended by CR alone)
      break;
    case 1:
      text += newline;
      text += newline;
      break;
    case 2:
      text += "; ends in \\\\";
      break;
    case 3:
      text += "\r";
      break;
    default:
      break;
  }
  return text;
}

TEST(RegistryAppendTest, EveryFileThatParsesGivesTheSameKeysAndTheNewOneAfterTheAppend) {
  // A fixed seed makes a failure repeatable.
  std::mt19937 random(20261215);
  int parsed = 0;
  for (int i = 0; i < 5000; ++i) {
    const Bytes before = GeneratedRegistryFile(random);
    const std::optional<RegistryContent> content = ParseRegistryText(before);
    // A file that does not parse has no keys to preserve, and one that has the key would never be
    // appended to.
    if (!content || content->KeyExists(kSelvaneUpper))
      continue;
    ++parsed;
    const Bytes after =
        before + AppendKeySection(before, "HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane");
    const std::optional<RegistryContent> appended = ParseRegistryText(after);
    ASSERT_TRUE(appended.has_value()) << after;
    RegistryContent expected = *content;
    // Indexing the map creates the entry: the new key is expected with no values.
    expected.keys[kSelvaneUpper];
    // Equal sizes together with the lookups below rule out extra keys as well as lost ones; the
    // values of each key are checked the same way.
    ASSERT_EQ(appended->keys.size(), expected.keys.size()) << after;
    for (const auto& [key, values] : expected.keys) {
      ASSERT_TRUE(appended->keys.contains(key)) << key << " in " << after;
      const auto& got = appended->keys.at(key);
      ASSERT_EQ(got.size(), values.size()) << key << " in " << after;
      for (const auto& [name, value] : values) {
        ASSERT_TRUE(got.contains(name)) << name << " in " << after;
        EXPECT_EQ(got.at(name).type, value.type) << name << " in " << after;
        EXPECT_EQ(got.at(name).data, value.data) << name << " in " << after;
      }
    }
  }
  // Without this floor, a generator whose files were all skipped would let the test pass with
  // nothing checked.
  EXPECT_GT(parsed, 1000);  // the generator makes mostly valid files
}

}  // namespace
}  // namespace selvane::platform
