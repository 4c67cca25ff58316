#include "app/paths.h"

#include <gtest/gtest.h>

#include "text/test_support.h"

namespace selvane {
namespace {

using testing::ScopedLeadBytes;

// 連絡先 in UTF-8: its last byte, 88, is a code page 932 lead byte, which must not hide the "/"
// or "." after it where names are UTF-8.
#define RENRAKUSAKI "\xE9\x80\xA3\xE7\xB5\xA1\xE5\x85\x88"
// The same word in Shift_JIS: 98 41 97 8D 90 E6.
#define RENRAKUSAKI_SJIS "\x98\x41\x97\x8D\x90\xE6"

const std::vector<platform::ByteRange> kCp932 = {{0x81, 0x9F}, {0xE0, 0xFC}};

// The path rules of a system: which bytes separate folders, how names compare and which lead
// bytes the names' character set has.
class PathRules final : public platform::FileSystem {
 public:
  PathRules(bool windows, std::vector<platform::ByteRange> nameLeadBytes)
      : windows_(windows), nameLeadBytes_(std::move(nameLeadBytes)) {}

  platform::Bytes FolderSeparators() override { return windows_ ? "\\:/" : "/"; }
  bool SameFileName(const platform::Bytes& a, const platform::Bytes& b) override {
    return windows_ ? SameTextAscii(a, b) : a == b;
  }
  std::vector<platform::ByteRange> FileNameLeadByteRanges() override { return nameLeadBytes_; }

  platform::FileStatus OpenForReading(const platform::Bytes&, platform::Sharing,
                                      std::unique_ptr<platform::InputFile>*) override {
    return Unused();
  }
  platform::FileStatus CreateBeside(const platform::Bytes&, std::unique_ptr<platform::OutputFile>*,
                                    platform::Bytes*) override {
    return Unused();
  }
  platform::FileStatus FindFile(const platform::Bytes&, bool* found) override {
    *found = false;
    return platform::FileStatus::Ok();
  }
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
                                     platform::Bytes*, platform::Bytes*,
                                     const std::function<void()>&) override {
    return Unused();
  }
  platform::Bytes AbsolutePath(const platform::Bytes& path) override { return path; }
  bool SameFile(const platform::Bytes&, const platform::Bytes&) override {
    ADD_FAILURE() << "no file is looked at";
    return false;
  }

 private:
  static platform::FileStatus Unused() {
    ADD_FAILURE() << "no file is touched";
    return platform::FileStatus::Code(1);
  }
  bool windows_;
  std::vector<platform::ByteRange> nameLeadBytes_;
};

// Windows with code page 932, and Linux with its names in UTF-8 and in Shift_JIS.
struct Systems {
  PathRules windows{true, kCp932};
  PathRules utf8{false, {}};
  PathRules sjis{false, kCp932};
};

// Each row: a path and what each system makes of it.
struct PathCase {
  Text path;
  Text windows;
  Text utf8;
  Text sjis;
};

template <typename Rule>
void ExpectEachSystem(const std::vector<PathCase>& cases, Rule rule) {
  // The contents' lead bytes are Japanese throughout: they must not matter to a path.
  ScopedLeadBytes cp932(CodePage932LeadBytes());
  Systems systems;
  for (const PathCase& c : cases) {
    EXPECT_EQ(rule(c.path, systems.windows), c.windows) << c.path << " on Windows";
    EXPECT_EQ(rule(c.path, systems.utf8), c.utf8) << c.path << " in UTF-8";
    EXPECT_EQ(rule(c.path, systems.sjis), c.sjis) << c.path << " in Shift_JIS";
  }
}

TEST(PathsTest, ExtensionOfTheFileNameOnly) {
  ExpectEachSystem(
      {
          {"book.csv", ".csv", ".csv", ".csv"},
          {"C:\\in\\Book.CSV", ".CSV", ".CSV", ".CSV"},
          {"archive.tar.vcf", ".vcf", ".vcf", ".vcf"},
          // A backslash separates folders on Windows only.
          {"C:\\data.csv\\book", "", ".csv\\book", ".csv\\book"},
          {"/home/x.y/book", "", "", ""},
          {"C:book", "", "", ""},
          {"book.", ".", ".", "."},
          {"\x95\x5C.csv", ".csv", ".csv", ".csv"},
          // 95 5C is a kanji in code page 932, not a folder separator.
          {"a.b\\\x95\x5C", "", ".b\\\x95\x5C", ".b\\\x95\x5C"},
          // In UTF-8 the period after 先 (last byte 88) is a period.
          {RENRAKUSAKI ".csv", "", ".csv", ""},
          {"/d/" RENRAKUSAKI_SJIS ".csv", ".csv", ".csv", ".csv"},
          {"/d." RENRAKUSAKI "/book", "." RENRAKUSAKI "/book", "", "." RENRAKUSAKI "/book"},
      },
      [](const Text& path, PathRules& system) { return ExtensionOf(path, NameRules::Of(system)); });
}

TEST(PathsTest, BackupPathReplacesTheLastExtension) {
  ExpectEachSystem(
      {
          {"C:\\Data\\AddressBook", "C:\\Data\\AddressBook.bak", "C:\\Data\\AddressBook.bak",
           "C:\\Data\\AddressBook.bak"},
          {"C:\\Data\\book.txt", "C:\\Data\\book.bak", "C:\\Data\\book.bak", "C:\\Data\\book.bak"},
          {"C:\\My.Folder\\AddressBook", "C:\\My.Folder\\AddressBook.bak", "C:\\My.bak",
           "C:\\My.bak"},
          {"/home/u/a.b.c", "/home/u/a.b.bak", "/home/u/a.b.bak", "/home/u/a.b.bak"},
          // A book that is its own backup keeps the backup beside it.
          {"/home/u/x.bak", "/home/u/x.bak.bak", "/home/u/x.bak.bak", "/home/u/x.bak.bak"},
          {"C:\\Data\\X.BAK", "C:\\Data\\X.BAK.bak", "C:\\Data\\X.bak", "C:\\Data\\X.bak"},
          {"\x95\x5C", "\x95\x5C.bak", "\x95\x5C.bak", "\x95\x5C.bak"},
          {"d.e\\\x95\x5C", "d.e\\\x95\x5C.bak", "d.bak", "d.bak"},
          // A UTF-8 folder name with a period: the backup stays beside the book, never
          // "Selvane.bak" in the parent folder. (Code page 932's rule on those bytes shows why.)
          {"Selvane." RENRAKUSAKI "/AddressBook", "Selvane.bak",
           "Selvane." RENRAKUSAKI "/AddressBook.bak", "Selvane.bak"},
          {"Selvane." RENRAKUSAKI_SJIS "/AddressBook",
           "Selvane." RENRAKUSAKI_SJIS "/AddressBook.bak",
           "Selvane." RENRAKUSAKI_SJIS "/AddressBook.bak",
           "Selvane." RENRAKUSAKI_SJIS "/AddressBook.bak"},
          {"/h/" RENRAKUSAKI ".txt", "/h/" RENRAKUSAKI ".txt.bak", "/h/" RENRAKUSAKI ".bak",
           "/h/" RENRAKUSAKI ".txt.bak"},
      },
      [](const Text& path, PathRules& system) { return BackupPathOf(path, system); });
}

TEST(PathsTest, FileNamePart) {
  ExpectEachSystem(
      {
          {"C:\\Data\\AddressBook.bak", "AddressBook.bak", "C:\\Data\\AddressBook.bak",
           "C:\\Data\\AddressBook.bak"},
          {"C:AddressBook.bak", "AddressBook.bak", "C:AddressBook.bak", "C:AddressBook.bak"},
          {"AddressBook.bak", "AddressBook.bak", "AddressBook.bak", "AddressBook.bak"},
          {"/home/u/a:b.bak", "b.bak", "a:b.bak", "a:b.bak"},
          {RENRAKUSAKI "/AddressBook.bak", RENRAKUSAKI "/AddressBook.bak", "AddressBook.bak",
           RENRAKUSAKI "/AddressBook.bak"},
          {RENRAKUSAKI_SJIS "/AddressBook.bak", "AddressBook.bak", "AddressBook.bak",
           "AddressBook.bak"},
      },
      [](const Text& path, PathRules& system) {
        return FileNamePart(path, NameRules::Of(system));
      });
}

TEST(PathsTest, ApplicationTitleFromTheExecutable) {
  ExpectEachSystem(
      {
          {"/usr/bin/selvane-import", "Selvane-import", "Selvane-import", "Selvane-import"},
          {"C:\\Tools\\SELVANE-IMPORT.EXE", "Selvane-import", "C:\\tools\\selvane-import",
           "C:\\tools\\selvane-import"},
          {"C:\\Tools\\conv.v2.exe", "Conv", "C:\\tools\\conv", "C:\\tools\\conv"},
          // A kanji keeps its bytes, whatever case its second byte would have as ASCII.
          {"\x83\x41X.exe", "\x83\x41x", "\x83\x61x", "\x83\x41x"},
          {"/opt/" RENRAKUSAKI "/Tool", RENRAKUSAKI "/tool", "Tool", RENRAKUSAKI "/tool"},
      },
      [](const Text& path, PathRules& system) {
        return ApplicationTitle(path, NameRules::Of(system));
      });
}

}  // namespace
}  // namespace selvane
