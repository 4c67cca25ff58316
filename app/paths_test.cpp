#include "app/paths.h"

#include <gtest/gtest.h>

#include "text/test_support.h"

namespace selvane {
namespace {

using testing::ScopedLeadBytes;

// The path rules of a system: which bytes separate folders and how names compare.
class PathRules final : public platform::FileSystem {
 public:
  explicit PathRules(bool windows) : windows_(windows) {}

  platform::Bytes FolderSeparators() override { return windows_ ? "\\:/" : "/"; }
  bool SameFileName(const platform::Bytes& a, const platform::Bytes& b) override {
    return windows_ ? SameTextAscii(a, b) : a == b;
  }

  platform::FileStatus OpenForReading(const platform::Bytes&, platform::Sharing,
                                      std::unique_ptr<platform::InputFile>*) override {
    return Unused();
  }
  platform::FileStatus CreateBeside(const platform::Bytes&, std::unique_ptr<platform::OutputFile>*,
                                    platform::Bytes*) override {
    return Unused();
  }
  bool FileExists(const platform::Bytes&) override { return false; }
  platform::FileStatus RemoveFile(const platform::Bytes&) override { return Unused(); }
  platform::FileStatus RenameFile(const platform::Bytes&, const platform::Bytes&) override {
    return Unused();
  }
  platform::FileStatus ReplaceKeepingBackup(const platform::Bytes&, const platform::Bytes&,
                                            const platform::Bytes&,
                                            platform::ReplaceStep*) override {
    return Unused();
  }
  platform::FileStatus HoldForUpdate(const platform::Bytes&, std::unique_ptr<platform::UpdateLock>*,
                                     platform::Bytes*) override {
    return Unused();
  }
  platform::Bytes AbsolutePath(const platform::Bytes& path) override { return path; }

 private:
  static platform::FileStatus Unused() {
    ADD_FAILURE() << "no file is touched";
    return platform::FileStatus::Code(1);
  }
  bool windows_;
};

TEST(PathsTest, ExtensionOfTheFileNameOnly) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  struct Case {
    Text path;
    Text windows;
    Text linux;
  } const cases[] = {
      {"book.csv", ".csv", ".csv"},
      {"C:\\in\\Book.CSV", ".CSV", ".CSV"},
      {"archive.tar.vcf", ".vcf", ".vcf"},
      {"C:\\data.csv\\book", "", ".csv\\book"},  // a backslash separates folders on Windows only
      {"/home/x.y/book", "", ""},
      {"C:book", "", ""},
      {"book.", ".", "."},
      {"\x95\x5C.csv", ".csv", ".csv"},
      {"a.b\\\x95\x5C", "", ".b\\\x95\x5C"},  // 95 5C is a kanji, not a folder separator
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtensionOf(c.path, "\\:/"), c.windows) << c.path;
    EXPECT_EQ(ExtensionOf(c.path, "/"), c.linux) << c.path;
  }
}

TEST(PathsTest, BackupPathReplacesTheLastExtension) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  PathRules windows(true);
  PathRules linux(false);
  struct Case {
    Text path;
    Text windows;
    Text linux;
  } const cases[] = {
      {"C:\\Data\\AddressBook", "C:\\Data\\AddressBook.bak", "C:\\Data\\AddressBook.bak"},
      {"C:\\Data\\book.txt", "C:\\Data\\book.bak", "C:\\Data\\book.bak"},
      {"C:\\My.Folder\\AddressBook", "C:\\My.Folder\\AddressBook.bak", "C:\\My.bak"},
      {"C:/My.Folder/AddressBook", "C:/My.Folder/AddressBook.bak", "C:/My.Folder/AddressBook.bak"},
      {"/home/u/a.b.c", "/home/u/a.b.bak", "/home/u/a.b.bak"},
      // A book that is its own backup keeps the backup beside it.
      {"/home/u/x.bak", "/home/u/x.bak.bak", "/home/u/x.bak.bak"},
      {"C:\\Data\\X.BAK", "C:\\Data\\X.BAK.bak", "C:\\Data\\X.bak"},
      {"\x95\x5C", "\x95\x5C.bak", "\x95\x5C.bak"},
      {"d.e\\\x95\x5C", "d.e\\\x95\x5C.bak", "d.bak"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackupPathOf(c.path, windows), c.windows) << c.path;
    EXPECT_EQ(BackupPathOf(c.path, linux), c.linux) << c.path;
  }
}

TEST(PathsTest, FileNamePart) {
  EXPECT_EQ(FileNamePart("C:\\Data\\AddressBook.bak", "\\:/"), "AddressBook.bak");
  EXPECT_EQ(FileNamePart("C:AddressBook.bak", "\\:/"), "AddressBook.bak");
  EXPECT_EQ(FileNamePart("AddressBook.bak", "\\:/"), "AddressBook.bak");
  EXPECT_EQ(FileNamePart("/home/u/a:b.bak", "/"), "a:b.bak");
}

TEST(PathsTest, ApplicationTitleFromTheExecutable) {
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  EXPECT_EQ(ApplicationTitle("/usr/bin/selvane-import", "/"), "Selvane-import");
  EXPECT_EQ(ApplicationTitle("C:\\Tools\\SELVANE-IMPORT.EXE", "\\:/"), "Selvane-import");
  EXPECT_EQ(ApplicationTitle("C:\\Tools\\conv.v2.exe", "\\:/"), "Conv");
  EXPECT_EQ(ApplicationTitle("\x83\x41X.exe", "\\:/"), "\x83\x41x");  // kanji bytes stay
}

}  // namespace
}  // namespace selvane
