#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "text/test_support.h"

namespace selvane::platform {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// A handle of another opener, closed when it goes.
class OtherOpener {
 public:
  // OPEN_EXISTING never creates the file, so it must be written first. A failed open throws
  // nothing and shows only in open(), which the tests assert before they rely on the obstacle.
  OtherOpener(const Bytes& path, DWORD access, DWORD share)
      : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherOpener() {
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not with null, so that is the value
    // to test for.
    if (handle_ != INVALID_HANDLE_VALUE)
      CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  OtherOpener(const OtherOpener&) = delete;
  OtherOpener& operator=(const OtherOpener&) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The folder with the system's own separators.
Bytes Root(const TempFolder& folder) {
  Bytes path = folder.path();
  for (char& c : path) {
    // Paths that the file system returns are compared with these byte for byte, so a forward slash
    // left here would fail those checks.
    if (c == '/')
      c = '\\';
  }
  return path;
}

Bytes In(const TempFolder& folder, const Bytes& name) {
  return Root(folder) + "\\" + name;
}

// Gives 0 for an open that succeeds; the file itself is dropped on return, so a test sees only the
// code.
int OpenCode(const Bytes& path, Sharing sharing) {
  std::unique_ptr<InputFile> file;
  return SystemFileSystem().OpenForReading(path, sharing, &file).code();
}

// Writes a whole new file beside `target` and gives its path.
Bytes WriteBeside(const Bytes& target, const Bytes& bytes) {
  std::unique_ptr<OutputFile> file;
  Bytes path;
  // EXPECT rather than ASSERT: a fatal check returns without a value, which a function that
  // returns Bytes cannot do.
  EXPECT_TRUE(SystemFileSystem().CreateBeside(target, &file, &path).ok());
  std::size_t written = 0;
  EXPECT_TRUE(file->Write(bytes.data(), bytes.size(), &written).ok());
  EXPECT_EQ(written, bytes.size());
  EXPECT_TRUE(file->Flush().ok());
  // The new file is held alone while it is open, so it has to be closed before a caller renames it
  // or swaps it in by path.
  EXPECT_TRUE(file->Close().ok());
  return path;
}

TEST(Win32FilesTest, SharingFollowsTheOtherOpeners) {
  struct Case {
    const char* name;
    DWORD otherAccess;
    DWORD otherShare;
    Sharing sharing;
    int code;
  };
  // Both sides must agree: each opener's access has to be allowed by the other's sharing. In the
  // second row the writer shares reading, but kAllowRead does not admit its GENERIC_WRITE, hence
  // the violation; in the last row kNone does not admit even a reader.
  const Case cases[] = {
      {"reader beside a reader", GENERIC_READ, FILE_SHARE_READ, Sharing::kAllowRead, 0},
      {"reader beside a writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       Sharing::kAllowRead, errors::kSharingViolation},
      {"reader beside an unshared reader", GENERIC_READ, 0, Sharing::kAllowRead,
       errors::kSharingViolation},
      {"unshared beside a reader", GENERIC_READ, FILE_SHARE_READ, Sharing::kNone,
       errors::kSharingViolation},
  };
  TempFolder folder;
  const Bytes path = In(folder, "source.txt");
  WriteFile(path, "a\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that it closes before the next row; otherwise that row would
    // meet two other openers.
    const OtherOpener other(path, c.otherAccess, c.otherShare);
    ASSERT_TRUE(other.open());
    EXPECT_EQ(OpenCode(path, c.sharing), c.code);
  }
}

TEST(Win32FilesTest, OpenFailuresGiveTheSystemsCodes) {
  TempFolder folder;
  EXPECT_EQ(OpenCode(In(folder, "absent.txt"), Sharing::kAllowRead), errors::kFileNotFound);
  // Here the folder on the way is missing, not just the last name, and the system has a different
  // code for that.
  EXPECT_EQ(OpenCode(In(folder, "absent\\x.txt"), Sharing::kAllowRead), errors::kPathNotFound);
  // CreateFile refuses a folder with this code unless backup semantics are asked for.
  EXPECT_EQ(OpenCode(Root(folder), Sharing::kNone), errors::kAccessDenied);
}

TEST(Win32FilesTest, ReadsEveryByte) {
  TempFolder folder;
  const Bytes path = In(folder, "bytes.bin");
  // The length is given because a plain literal would end at the zero byte. Reading in text mode
  // would change this content: it folds \r\n into \n and takes 0x1A for the end of the file.
  const Bytes bytes("a\0b\r\n\x1A\xFF", 7);
  WriteFile(path, bytes);
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(SystemFileSystem().OpenForReading(path, Sharing::kAllowRead, &file).ok());
  char buffer[16];
  std::size_t count = 0;
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &count).ok());
  EXPECT_EQ(Bytes(buffer, count), bytes);
  // The end of the file is a success with a count of 0, not an error.
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &count).ok());
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(file->Close().ok());
}

TEST(Win32FilesTest, AFolderIsNoFile) {
  TempFolder folder;
  WriteFile(In(folder, "book"), "x");
  EXPECT_TRUE(SystemFileSystem().FileExists(In(folder, "book")));
  EXPECT_FALSE(SystemFileSystem().FileExists(Root(folder)));
  EXPECT_FALSE(SystemFileSystem().FileExists(In(folder, "absent")));
}

TEST(Win32FilesTest, RenamingNeverReplaces) {
  TempFolder folder;
  WriteFile(In(folder, "a"), "first");
  WriteFile(In(folder, "b"), "second");
  FileSystem& files = SystemFileSystem();
  // The destination is taken, so the call must fail and leave both contents where they were.
  EXPECT_EQ(files.RenameFile(In(folder, "a"), In(folder, "b")).code(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadFile(In(folder, "a")), "first");
  EXPECT_EQ(ReadFile(In(folder, "b")), "second");

  EXPECT_TRUE(files.RenameFile(In(folder, "a"), In(folder, "c")).ok());
  EXPECT_EQ(ReadFile(In(folder, "c")), "first");
  EXPECT_FALSE(Exists(In(folder, "a")));
  EXPECT_TRUE(files.RemoveFile(In(folder, "c")).ok());
  // The first removal took the file away, so the second reports it as absent.
  EXPECT_EQ(files.RemoveFile(In(folder, "c")).code(), errors::kFileNotFound);
}

TEST(Win32FilesTest, TheNewFileStandsInTheTargetsFolderAndIsHeldAlone) {
  TempFolder folder;
  FileSystem& files = SystemFileSystem();
  const Bytes target = In(folder, "AddressBook");
  // Both files stay open to the end of the test, so the second call has to find a free name beside
  // the first. Declared after the folder, they go before it does.
  std::unique_ptr<OutputFile> first;
  std::unique_ptr<OutputFile> second;
  Bytes firstPath;
  Bytes secondPath;
  ASSERT_TRUE(files.CreateBeside(target, &first, &firstPath).ok());
  ASSERT_TRUE(files.CreateBeside(target, &second, &secondPath).ok());
  EXPECT_NE(firstPath, secondPath);
  // Searching backwards from position 0 can match only at the start, so this asks whether the path
  // begins with the folder.
  EXPECT_EQ(firstPath.rfind(Root(folder) + "\\", 0), 0u) << firstPath;
  EXPECT_EQ(OpenCode(firstPath, Sharing::kAllowRead), errors::kSharingViolation);
  EXPECT_FALSE(Exists(target));
}

TEST(Win32FilesTest, ReplacingKeepsThePreviousFileAsTheBackup) {
  TempFolder folder;
  FileSystem& files = SystemFileSystem();
  const Bytes target = In(folder, "AddressBook");
  const Bytes backup = In(folder, "AddressBook.bak");
  WriteFile(target, "previous\r\n");
  const Bytes replacement = WriteBeside(target, "new\r\n");
  ReplaceStep failed = ReplaceStep::kKeepBackup;
  ASSERT_TRUE(files.ReplaceKeepingBackup(target, replacement, backup, &failed).ok());
  EXPECT_EQ(ReadFile(target), "new\r\n");
  EXPECT_EQ(ReadFile(backup), "previous\r\n");
  // The replacement was moved, not copied: its own name is gone once it stands under the target's.
  EXPECT_FALSE(Exists(replacement));
}

TEST(Win32FilesTest, AFailedReplaceLeavesBothFilesUnderTheirNames) {
  TempFolder folder;
  FileSystem& files = SystemFileSystem();
  const Bytes target = In(folder, "AddressBook");
  const Bytes backup = In(folder, "AddressBook.bak");
  WriteFile(target, "previous\r\n");
  const Bytes replacement = WriteBeside(target, "new\r\n");
  // Starts at the other step, so that the kKeepBackup expected below can only have come from the
  // call.
  ReplaceStep failed = ReplaceStep::kPutInPlace;
  {
    // Another program has the book open and lets nobody rename or delete it.
    const OtherOpener other(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.open());
    EXPECT_FALSE(files.ReplaceKeepingBackup(target, replacement, backup, &failed).ok());
  }
  // Moving the target to the backup name needs delete sharing, which the other opener withholds,
  // so the swap stops at its first step with nothing moved.
  EXPECT_EQ(failed, ReplaceStep::kKeepBackup);
  EXPECT_EQ(ReadFile(target), "previous\r\n");
  EXPECT_EQ(ReadFile(replacement), "new\r\n");
  EXPECT_FALSE(Exists(backup));
}

// An older file under the backup name gives way only once the new file is in place; a swap
// that fails leaves it as it was, and nothing beside it.
TEST(Win32FilesTest, TheOlderBackupGoesOnlyWithASwapThatSucceeds) {
  TempFolder folder;
  FileSystem& files = SystemFileSystem();
  const Bytes target = In(folder, "AddressBook");
  const Bytes backup = In(folder, "AddressBook.bak");
  WriteFile(target, "previous\r\n");
  WriteFile(backup, "older\r\n");
  const Bytes replacement = WriteBeside(target, "new\r\n");
  ReplaceStep failed = ReplaceStep::kPutInPlace;
  {
    // The same obstacle as in the test before, but now with an older backup that could be lost.
    const OtherOpener other(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.open());
    EXPECT_FALSE(files.ReplaceKeepingBackup(target, replacement, backup, &failed).ok());
  }
  EXPECT_EQ(ReadFile(target), "previous\r\n");
  EXPECT_EQ(ReadFile(backup), "older\r\n");
  // Tries again with the same replacement, which works only if the failed attempt left that file
  // in place.
  EXPECT_TRUE(files.ReplaceKeepingBackup(target, replacement, backup, &failed).ok());
  EXPECT_EQ(ReadFile(target), "new\r\n");
  EXPECT_EQ(ReadFile(backup), "previous\r\n");
  // The full list of names shows that neither attempt left a file of its own behind.
  EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<Text>{"AddressBook", "AddressBook.bak"}));
}

// The ANSI functions stop at MAX_PATH; no path is ever cut or refused for its length.
TEST(Win32FilesTest, LongPathsWorkThroughout) {
  TempFolder folder;
  FileSystem& files = SystemFileSystem();
  Bytes deep = Root(folder);
  for (int level = 0; level < 3; ++level) {
    deep += "\\" + Bytes(100, static_cast<char>('a' + level));
    // The prefix lifts the MAX_PATH limit of the wide functions, but also stops them from turning
    // slashes round, so the path must already have backslashes. Missing parents are not created,
    // hence one level at a time.
    ASSERT_TRUE(CreateDirectoryW(
        std::wstring(LR"(\\?\)" + std::wstring(deep.begin(), deep.end())).c_str(), nullptr));
  }
  const Bytes target = deep + "\\" + Bytes(60, 'b') + ".book";
  const Bytes backup = deep + "\\" + Bytes(60, 'b') + ".bak";
  // Three levels of 101 bytes and a last part of 66 add 369 to the root, well past MAX_PATH even
  // without it.
  ASSERT_GT(target.size(), 400u);

  ASSERT_TRUE(files.RenameFile(WriteBeside(target, "previous"), target).ok());
  EXPECT_TRUE(files.FileExists(target));
  std::unique_ptr<InputFile> file;
  EXPECT_TRUE(files.OpenForReading(target, Sharing::kNone, &file).ok());
  // Opened with Sharing::kNone, the file would block the replacement that follows.
  file.reset();
  ReplaceStep failed = ReplaceStep::kKeepBackup;
  EXPECT_TRUE(files.ReplaceKeepingBackup(target, WriteBeside(target, "new"), backup, &failed).ok());
  EXPECT_TRUE(files.FileExists(backup));
  EXPECT_TRUE(files.OpenForReading(target, Sharing::kNone, &file).ok());
  char buffer[8];
  std::size_t count = 0;
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &count).ok());
  EXPECT_EQ(Bytes(buffer, count), "new");
  file.reset();
  EXPECT_TRUE(files.RemoveFile(target).ok());
  EXPECT_TRUE(files.RemoveFile(backup).ok());
  EXPECT_FALSE(files.FileExists(target));
}

// A second run waits while the first holds the book, says so once, and takes the book once it
// is let go; another book of the folder is held at once; holding leaves no file behind.
TEST(Win32FilesTest, ASecondHolderWaitsForTheFirst) {
  TempFolder folder;
  const Bytes book = In(folder, "AddressBook");
  WriteFile(book, "old\r\n");
  std::unique_ptr<UpdateLock> first;
  Bytes file;
  Bytes lockFile;
  ASSERT_TRUE(SystemFileSystem().HoldForUpdate(book, &first, &file, &lockFile, nullptr).ok());
  EXPECT_EQ(file, book);
  std::unique_ptr<UpdateLock> other;
  ASSERT_TRUE(SystemFileSystem()
                  .HoldForUpdate(In(folder, "Other"), &other, &file, &lockFile,
                                 [] { ADD_FAILURE() << "another book waited"; })
                  .ok());
  other.reset();
  std::atomic<bool> held{false};
  std::atomic<int> told{0};
  std::thread second([&] {
    std::unique_ptr<UpdateLock> lock;
    Bytes path;
    Bytes lockPath;
    held = SystemFileSystem().HoldForUpdate(book, &lock, &path, &lockPath, [&] { ++told; }).ok();
  });
  // It says that it waits after a second; a minute is its limit.
  for (int i = 0; i < 600 && told == 0; ++i)
    Sleep(50);
  EXPECT_EQ(told, 1) << "the second holder did not wait";
  EXPECT_FALSE(held);
  first.reset();
  second.join();
  EXPECT_TRUE(held);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<Text>{"AddressBook"});
}

// The name in the ANSI code page, as the file functions take it.
Bytes AnsiOf(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  Bytes ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), size,
                      nullptr, nullptr);
  return ansi;
}

// Creates the file of the longest name made of `character` (and ".txt") that the folder takes,
// and gives that name.
Bytes CreateLongestName(const TempFolder& folder, wchar_t character) {
  const Bytes root = Root(folder);
  const std::wstring wideRoot = LR"(\\?\)" + std::wstring(root.begin(), root.end()) + L"\\";
  for (std::size_t length = 255; length > 4; --length) {
    const std::wstring name = std::wstring(length - 4, character) + L".txt";
    const HANDLE file = CreateFileW((wideRoot + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return AnsiOf(name);
    }
  }
  ADD_FAILURE() << "no name could be made";
  return {};
}

// A book of the longest name that the folder takes, in ASCII and in kanji, is held: where the
// lock file's usual name would be too long, a shorter one stands for it; holding leaves none.
TEST(Win32FilesTest, ABookOfTheLongestNameIsHeld) {
  for (const wchar_t character : {L'b', L'\u5C71'}) {  // 山
    SCOPED_TRACE(static_cast<int>(character));
    TempFolder folder;
    const Bytes name = CreateLongestName(folder, character);
    ASSERT_FALSE(name.empty());
    std::unique_ptr<UpdateLock> lock;
    Bytes file;
    Bytes lockFile;
    ASSERT_TRUE(
        SystemFileSystem().HoldForUpdate(In(folder, name), &lock, &file, &lockFile, nullptr).ok());
    EXPECT_EQ(testing::NamesIn(folder.path()).size(), 2u);
    lock.reset();
    EXPECT_EQ(testing::NamesIn(folder.path()).size(), 1u);
  }
}

// Holds the book beside which `lockPath` stands in the way: the hold fails and names it, and
// what stands there stays.
void ExpectInTheWay(const Bytes& book, const Bytes& lockPath) {
  std::unique_ptr<UpdateLock> lock;
  Bytes file;
  Bytes lockFile;
  EXPECT_FALSE(SystemFileSystem().HoldForUpdate(book, &lock, &file, &lockFile, nullptr).ok());
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(lockFile, lockPath);
  EXPECT_NE(GetFileAttributesA(lockPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A folder under the lock file's name is no lock file: the hold fails and names it.
TEST(Win32FilesTest, AFolderUnderTheLockFilesNameIsInTheWay) {
  TempFolder folder;
  const Bytes book = In(folder, "AddressBook");
  const Bytes lockPath = In(folder, "~AddressBook.selvane-lock");
  WriteFile(book, "old\r\n");
  ASSERT_TRUE(CreateDirectoryA(lockPath.c_str(), nullptr));
  ExpectInTheWay(book, lockPath);
}

// A link under the lock file's name is never followed (the lock file is deleted on closing):
// the hold fails and names it, and the file it names stays.
TEST(Win32FilesTest, ALinkUnderTheLockFilesNameIsInTheWay) {
  TempFolder folder;
  const Bytes book = In(folder, "AddressBook");
  const Bytes lockPath = In(folder, "~AddressBook.selvane-lock");
  const Bytes other = In(folder, "other");
  WriteFile(book, "old\r\n");
  WriteFile(other, "secret");
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const BOOL made = CreateSymbolicLinkA(lockPath.c_str(), other.c_str(), kUnprivileged);
  const DWORD attributes = GetFileAttributesA(lockPath.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  ExpectInTheWay(book, lockPath);
  EXPECT_EQ(ReadFile(other), "secret");
}

// A lock file that refuses this run for longer than its holder takes to let it go (a read-only
// one here) is named.
TEST(Win32FilesTest, ALockFileThatRefusesTheRunIsInTheWay) {
  TempFolder folder;
  const Bytes book = In(folder, "AddressBook");
  const Bytes lockPath = In(folder, "~AddressBook.selvane-lock");
  WriteFile(book, "old\r\n");
  WriteFile(lockPath, "");
  ASSERT_TRUE(SetFileAttributesA(lockPath.c_str(), FILE_ATTRIBUTE_READONLY));
  const bool writable = OtherOpener(lockPath, GENERIC_WRITE, 0).open();
  if (!writable)
    ExpectInTheWay(book, lockPath);
  SetFileAttributesA(lockPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (writable) {
    GTEST_SKIP() << "this system lets a read-only file be written (Wine as root)";
  }
}

// ReplaceFile would put the new book in the place of the link itself; the book is followed to
// the file the link names, which is replaced there while the link stays.
TEST(Win32FilesTest, HoldingALinkedBookGivesTheFileItNames) {
  TempFolder folder;
  ASSERT_TRUE(CreateDirectoryA(In(folder, "sync").c_str(), nullptr));
  const Bytes book = In(folder, "sync\\AddressBook");
  const Bytes link = In(folder, "AddressBook");
  WriteFile(book, "old\r\n");
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const BOOL made = CreateSymbolicLinkA(link.c_str(), book.c_str(), kUnprivileged);
  const DWORD attributes = GetFileAttributesA(link.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  std::unique_ptr<UpdateLock> lock;
  Bytes file;
  Bytes lockFile;
  ASSERT_TRUE(SystemFileSystem().HoldForUpdate(link, &lock, &file, &lockFile, nullptr).ok());
  EXPECT_TRUE(SystemFileSystem().SameFileName(file, book)) << file;
}

TEST(Win32FilesTest, AbsolutePathsStartAtTheDrive) {
  TempFolder folder;
  EXPECT_EQ(SystemFileSystem().AbsolutePath(In(folder, "a.bak")), In(folder, "a.bak"));
  char current[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, current), 0u);
  Bytes expected = current;
  if (expected.back() != '\\')
    expected += '\\';
  EXPECT_EQ(SystemFileSystem().AbsolutePath("a.bak"), expected + "a.bak");
}

TEST(Win32FilesTest, NamesCompareAsTheFileSystemComparesThem) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Letter case is ignored, but a name that merely begins with the other one is a different file.
  const Case cases[] = {
      {"C:\\Data\\Book.BAK", "c:\\data\\book.bak", true},
      {"C:\\Data\\x.bak", "C:\\Data\\x.bak.bak", false},
      {"C:\\Data\\book", "C:\\Data\\book.bak", false},
      // アドレス帳 and あどれす帳: kana are not letters with a case.
      {"\x83\x41\x83\x68\x83\x8C\x83\x58\x92\xA0", "\x82\xA0\x82\xC7\x82\xEA\x82\xB7\x92\xA0",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SystemFileSystem().SameFileName(c.a, c.b), c.same);
  }
  // The colon counts too, since a name may follow the drive directly, as in C:a.bak.
  EXPECT_EQ(SystemFileSystem().FolderSeparators(), "\\:/");
}

}  // namespace
}  // namespace selvane::platform
