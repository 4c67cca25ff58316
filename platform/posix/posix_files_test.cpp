// The POSIX file functions where they go beyond what the scenario tests see: the new file's
// access and name, the temporary files of earlier runs, and the hold of a book between processes.
#include "platform/platform.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/posix/posix_files.h"
#include "platform/posix/scoped_locale.h"
#include "text/test_support.h"

namespace selvane::platform {
namespace {

using testing::Exists;
using testing::NamesIn;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

mode_t ModeOf(const Bytes& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Creates the new file beside `target` and writes it, without closing it.
std::unique_ptr<OutputFile> WriteBeside(const Bytes& target, const Bytes& bytes, Bytes* path) {
  std::unique_ptr<OutputFile> file;
  EXPECT_TRUE(SystemFileSystem().CreateBeside(target, &file, path).ok());
  std::size_t written = 0;
  EXPECT_TRUE(file->Write(bytes.data(), bytes.size(), &written).ok());
  EXPECT_TRUE(file->Flush().ok());
  return file;
}

// Until it is complete the new file has no name that anyone could open; it then takes the
// target's mode before the target's name.
TEST(PosixFilesTest, TheNewFileIsNamedOnlyWhenCompleteAndWithTheTargetsMode) {
  for (const mode_t mode : {0600, 0640, 0444}) {
    TempFolder folder;
    const Bytes target = folder / "AddressBook";
    WriteFile(target, "old\r\n");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    Bytes path;
    std::unique_ptr<OutputFile> file = WriteBeside(target, "new\r\n", &path);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<Text>{"AddressBook"}) << mode;
    ASSERT_TRUE(file->Close().ok());
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(ReadFile(path), "new\r\n");
  }
}

TEST(PosixFilesTest, WithoutATargetTheNewFileHasTheModeOfANewFile) {
  TempFolder folder;
  const mode_t mask = ::umask(027);
  Bytes path;
  std::unique_ptr<OutputFile> file = WriteBeside(folder / "AddressBook", "new\r\n", &path);
  EXPECT_TRUE(file->Close().ok());
  ::umask(mask);
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(PosixFilesTest, TheNewFileTakesTheTargetsOwnerWherePermitted) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser may give a file away";
  }
  TempFolder folder;
  const Bytes target = folder / "AddressBook";
  WriteFile(target, "old\r\n");
  ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  Bytes path;
  std::unique_ptr<OutputFile> file = WriteBeside(target, "new\r\n", &path);
  ASSERT_TRUE(file->Close().ok());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The temporary files that runs killed before their swap left behind go with the next run;
// the one a live run still writes, and other files, stay.
TEST(PosixFilesTest, TheTemporaryFilesOfEndedRunsAreRemoved) {
  TempFolder folder;
  const Bytes target = folder / "book";
  const std::vector<Text> kept = {".book.12-x.tmp", ".book.bak.12-0.tmp", ".book.12-0.tmp.x",
                                  ".book.77-3.tmp", "book.12-0.tmp"};
  for (const Text& name : kept)
    WriteFile(folder / name, "x");
  WriteFile(folder / ".book.12-0.tmp", "stale");
  WriteFile(folder / ".book.4-10.tmp", "stale");
  // A live run holds its file locked: .book.77-3.tmp.
  const int live = ::open((folder / ".book.77-3.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  Bytes path;
  std::unique_ptr<OutputFile> file = WriteBeside(target, "new", &path);
  file.reset();  // never closed: it leaves nothing either
  ::close(live);
  std::vector<Text> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(folder.path()), expected);
}

// Another user than the tests' own, and a second one; the group that both are members of, as
// of a folder they share.
constexpr uid_t kOtherUser = 4301;
constexpr uid_t kSecondUser = 4302;
constexpr gid_t kSharedGroup = 4300;
// What a step run as another user gives where the test cannot be run so: the process may not
// become that user (a system that keeps even its superuser from it), or that user cannot reach
// the test's folder (a temporary folder closed to others).
constexpr int kNoOtherUser = 98;
constexpr int kFolderUnreachable = 99;

// Runs `step` in a child process as the user `user`, whose only group is `group` (and who is in
// the group `shared`), and gives what it returns (0 to 97), kNoOtherUser, kFolderUnreachable, or
// -1 where the child did not end by itself. Only the superuser may do this; the child shares no
// descriptor that matters, and leaves with _exit.
int AsUser(uid_t user, gid_t group, gid_t shared, const Bytes& folder,
           const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child < 0)
    return kNoOtherUser;
  if (child == 0) {
    const gid_t groups[] = {group, shared};
    if (::setgroups(2, groups) != 0 || ::setresgid(group, group, group) != 0 ||
        ::setresuid(user, user, user) != 0)
      ::_exit(kNoOtherUser);
    ::umask(022);
    if (::access(folder.c_str(), X_OK) != 0)
      ::_exit(kFolderUnreachable);
    ::_exit(step());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

bool NoOtherUser(int result) {
  return result == kNoOtherUser || result == kFolderUnreachable;
}

// Holds the file, giving the status; `*waited` counts the calls of `waiting`, `*lockFile` is the
// lock file in the way.
FileStatus Hold(const Bytes& path, std::unique_ptr<UpdateLock>* lock, int* waited = nullptr,
                Bytes* lockFile = nullptr) {
  Bytes file;
  Bytes inTheWay;
  const FileStatus status =
      SystemFileSystem().HoldForUpdate(path, lock, &file, &inTheWay, [waited] {
        if (waited != nullptr)
          ++*waited;
      });
  if (lockFile != nullptr)
    *lockFile = inTheWay;
  return status;
}

// Waits up to a minute for a byte on the descriptor; false when none came.
bool ByteArrives(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte = 0;
  return ::poll(&ready, 1, 60000) == 1 && ::read(fd, &byte, 1) == 1;
}

// The wait times of a hold, set for one test.
class ScopedHoldWaitTimes {
 public:
  ScopedHoldWaitTimes(std::chrono::milliseconds noticeAfter, std::chrono::milliseconds limit) {
    SetHoldWaitTimes(noticeAfter, limit);
  }
  ~ScopedHoldWaitTimes() { SetHoldWaitTimes(std::chrono::seconds(1), std::chrono::minutes(1)); }
};

// A second process that asks for the book waits until the first lets it go, whichever name
// each of them uses for it, and says once that it waits; and holding leaves no file behind.
TEST(PosixFilesTest, ASecondHolderWaitsForTheFirst) {
  struct Case {
    const char* what;
    bool bookExists;
    bool secondThroughALink;
  } const cases[] = {
      {"a book", true, false},
      {"no book yet", false, false},
      {"a link to the book from another folder", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::filesystem::create_directory(folder / "sync");
    const Bytes book = folder / "sync/AddressBook";
    if (c.bookExists)
      WriteFile(book, "old\r\n");
    const Bytes link = folder / "AddressBook";
    std::filesystem::create_symlink(book, link);

    // The second process starts before the first holds the book, so that it shares none of
    // the first one's descriptors, asks once it is told to, and tells when it waits.
    int go[2];
    int waiting[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(waiting), 0);
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
      char byte = 0;
      if (::read(go[0], &byte, 1) != 1)
        ::_exit(2);
      SetHoldWaitTimes(std::chrono::milliseconds(20), std::chrono::minutes(1));
      std::unique_ptr<UpdateLock> lock;
      Bytes held;
      Bytes lockFile;
      int calls = 0;
      const bool ok =
          SystemFileSystem()
              .HoldForUpdate(c.secondThroughALink ? link : book, &lock, &held, &lockFile,
                             [&] {
                               ++calls;
                               (void)!::write(waiting[1], "w", 1);
                             })
              .ok();
      lock.reset();
      ::_exit(ok && held == book && calls == 1 ? 0 : 1);
    }
    std::unique_ptr<UpdateLock> first;
    ASSERT_TRUE(Hold(book, &first).ok());
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    EXPECT_TRUE(ByteArrives(waiting[0])) << "the second holder did not wait";
    first.reset();
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {go[0], go[1], waiting[0], waiting[1]})
      ::close(fd);
    EXPECT_EQ(NamesIn(folder / "sync"),
              c.bookExists ? std::vector<Text>{"AddressBook"} : std::vector<Text>{});
  }
}

// The hold is on the book's name, not on its folder: another book of the folder is held at
// once, while the same book waits, says so once, and gives up at the limit.
TEST(PosixFilesTest, AHoldKeepsOnlyItsOwnBook) {
  const ScopedHoldWaitTimes times(std::chrono::milliseconds(20), std::chrono::milliseconds(300));
  TempFolder folder;
  std::unique_ptr<UpdateLock> first;
  ASSERT_TRUE(Hold(folder / "AddressBook", &first).ok());
  std::unique_ptr<UpdateLock> other;
  int waited = 0;
  EXPECT_TRUE(Hold(folder / "OtherBook", &other, &waited).ok());
  EXPECT_EQ(waited, 0);
  std::unique_ptr<UpdateLock> same;
  EXPECT_EQ(Hold(folder / "AddressBook", &same, &waited).code(), errors::kSharingViolation);
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(same, nullptr);
}

// The lock file of a run that was killed keeps no later run out, and goes with that run.
TEST(PosixFilesTest, ALockFileOfAKilledRunIsTakenAndRemoved) {
  TempFolder folder;
  WriteFile(folder / ".AddressBook.lock", "");
  std::unique_ptr<UpdateLock> lock;
  int waited = 0;
  ASSERT_TRUE(Hold(folder / "AddressBook", &lock, &waited).ok());
  EXPECT_EQ(waited, 0);
  lock.reset();
  EXPECT_EQ(NamesIn(folder.path()), std::vector<Text>{});
}

mode_t ModeOf(const struct stat& info) {
  return info.st_mode & 07777;
}

// The lock file has the book's permission bits, read added where the book may be written (a
// lock needs no more), whatever the umask; those of a new book where there is none yet.
TEST(PosixFilesTest, ALockFileTakesTheBooksPermissions) {
  struct Case {
    mode_t book;  // 0: no book
    mode_t lock;
  } const cases[] = {
      {0660, 0660}, {0640, 0640}, {0600, 0600}, {0444, 0444}, {0220, 0660}, {0, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book);
    TempFolder folder;
    const Bytes book = folder / "AddressBook";
    if (c.book != 0) {
      WriteFile(book, "old\r\n");
      ASSERT_EQ(::chmod(book.c_str(), c.book), 0);
    }
    const mode_t mask = ::umask(c.book != 0 ? 077 : 027);
    std::unique_ptr<UpdateLock> lock;
    const bool held = Hold(book, &lock).ok();
    ::umask(mask);
    ASSERT_TRUE(held);
    EXPECT_EQ(ModeOf(folder / ".AddressBook.lock"), c.lock);
    lock.reset();
    EXPECT_EQ(NamesIn(folder.path()),
              c.book != 0 ? std::vector<Text>{"AddressBook"} : std::vector<Text>{});
  }
}

// In a folder that a group shares, the lock file that a killed run of one member leaves keeps
// no other member out: it has the book's permission bits and group. One that a member may not
// open (an earlier build's, for its owner alone) is named, for the user to remove, and stays.
TEST(PosixFilesTest, AnotherMembersLockFileInASharedFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser may act as other users";
  }
  TempFolder folder;
  ASSERT_EQ(::chown(folder.path().c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0770), 0);
  const Bytes book = folder / "AddressBook";
  const Bytes lockFile = folder / ".AddressBook.lock";
  WriteFile(book, "old\r\n");
  ASSERT_EQ(::chown(book.c_str(), kOtherUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(book.c_str(), 0660), 0);

  // The first member's run is killed while it holds the book: it never lets go.
  const int first = AsUser(kOtherUser, kOtherUser, kSharedGroup, folder.path(), [&] {
    std::unique_ptr<UpdateLock> lock;
    const bool held = Hold(book, &lock).ok();
    (void)lock.release();
    return held ? 0 : 1;
  });
  if (NoOtherUser(first)) {
    GTEST_SKIP() << "no other user can run here, or reach the temporary folder";
  }
  ASSERT_EQ(first, 0);
  struct stat left {};
  ASSERT_EQ(::stat(lockFile.c_str(), &left), 0);
  EXPECT_EQ(left.st_uid, kOtherUser);
  EXPECT_EQ(left.st_gid, kSharedGroup);
  EXPECT_EQ(ModeOf(left), 0660u);

  const auto secondHolds = [&] {
    std::unique_ptr<UpdateLock> lock;
    Bytes inTheWay;
    const FileStatus status = Hold(book, &lock, nullptr, &inTheWay);
    if (status.ok())
      return inTheWay.empty() ? 0 : 1;
    return inTheWay == lockFile && status.code() == errors::kAccessDenied ? 2 : 3;
  };
  EXPECT_EQ(AsUser(kSecondUser, kSecondUser, kSharedGroup, folder.path(), secondHolds), 0);
  EXPECT_EQ(NamesIn(folder.path()), std::vector<Text>{"AddressBook"});

  WriteFile(lockFile, "");
  ASSERT_EQ(::chown(lockFile.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
  EXPECT_EQ(AsUser(kSecondUser, kSecondUser, kSharedGroup, folder.path(), secondHolds), 2);
  EXPECT_EQ(ModeOf(lockFile), 0600u);
  EXPECT_EQ(NamesIn(folder.path()), (std::vector<Text>{".AddressBook.lock", "AddressBook"}));
}

// A run of a user outside the book's group cannot give its lock file that group: the lock file
// keeps the user's own group, which gains none of the rights meant for the book's.
TEST(PosixFilesTest, ALockFileWhoseGroupCannotBeGivenGivesNoGroupRights) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser may act as other users";
  }
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  const Bytes book = folder / "AddressBook";
  const Bytes lockFile = folder / ".AddressBook.lock";
  WriteFile(book, "old\r\n");
  ASSERT_EQ(::chown(book.c_str(), kSecondUser, kSharedGroup), 0);
  ASSERT_EQ(::chmod(book.c_str(), 0664), 0);
  // The run is killed while it holds the book, so that its lock file stays to be looked at.
  const int result = AsUser(kOtherUser, kOtherUser, kOtherUser, folder.path(), [&] {
    std::unique_ptr<UpdateLock> lock;
    const bool held = Hold(book, &lock).ok();
    (void)lock.release();
    return held ? 0 : 1;
  });
  if (NoOtherUser(result)) {
    GTEST_SKIP() << "no other user can run here, or reach the temporary folder";
  }
  ASSERT_EQ(result, 0);
  struct stat left {};
  ASSERT_EQ(::stat(lockFile.c_str(), &left), 0);
  EXPECT_EQ(left.st_uid, kOtherUser);
  EXPECT_EQ(left.st_gid, kOtherUser);
  EXPECT_EQ(ModeOf(left), 0604u);
}

// What stands under the lock file's name and is no file (planted in a folder that others may
// write) is never followed nor changed: the hold fails and names it.
TEST(PosixFilesTest, ALockFileThatIsNoFileIsInTheWay) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&, const Bytes&)> plant;
  } const cases[] = {
      {"a link to another file",
       [](const TempFolder& folder, const Bytes& lockFile) {
         WriteFile(folder / "other", "secret");
         ASSERT_EQ(::chmod((folder / "other").c_str(), 0640), 0);
         ASSERT_EQ(::symlink((folder / "other").c_str(), lockFile.c_str()), 0);
       }},
      {"a link to nothing",
       [](const TempFolder& folder, const Bytes& lockFile) {
         ASSERT_EQ(::symlink((folder / "other").c_str(), lockFile.c_str()), 0);
       }},
      {"a folder", [](const TempFolder&,
                      const Bytes& lockFile) { ASSERT_EQ(::mkdir(lockFile.c_str(), 0755), 0); }},
      {"a pipe", [](const TempFolder&,
                    const Bytes& lockFile) { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const Bytes book = folder / "AddressBook";
    const Bytes lockFile = folder / ".AddressBook.lock";
    WriteFile(book, "old\r\n");
    c.plant(folder, lockFile);
    const std::vector<Text> before = NamesIn(folder.path());
    std::unique_ptr<UpdateLock> lock;
    Bytes inTheWay;
    EXPECT_FALSE(Hold(book, &lock, nullptr, &inTheWay).ok());
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(inTheWay, lockFile);
    EXPECT_EQ(NamesIn(folder.path()), before);
    if (Exists(folder / "other")) {
      EXPECT_EQ(ReadFile(folder / "other"), "secret");
      EXPECT_EQ(ModeOf(folder / "other"), 0640u);
    }
  }
}

// A book of any name that a name may be has a lock file within that limit: its own name with a
// period and ".lock" while they fit, else the start of its name, never cut inside a character of
// the locale's set, and a hash that tells it from any other book.
TEST(PosixFilesTest, ABookOfTheLongestNameHasALockFile) {
  const auto repeated = [](const Bytes& piece, std::size_t count) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i)
      bytes += piece;
    return bytes;
  };
  struct Case {
    const char* what;
    const char* locale;
    Bytes name;
    std::size_t character;  // the bytes of each character that the name begins with; 0: kept
  } const cases[] = {
      {"249 bytes", "C", Bytes(245, 'a') + ".txt", 0},
      {"250 bytes", "C", Bytes(246, 'a') + ".txt", 1},
      {"255 bytes", "C", Bytes(251, 'a') + ".txt", 1},
      {"255 bytes of UTF-8", "C.UTF-8", repeated("\xE5\xB1\xB1", 84) + "abc", 3},    // 山
      {"255 bytes of Shift_JIS", "ja_JP.SJIS", repeated("\x95\x5C", 127) + "a", 2},  // 表
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedLocale locale(c.locale);
    TempFolder folder;
    const Bytes book = folder / c.name;
    WriteFile(book, "old\r\n");
    // Another book, whose name differs only in its last byte.
    const Text otherName = c.name.substr(0, c.name.size() - 1) + "b";
    std::unique_ptr<UpdateLock> lock;
    std::unique_ptr<UpdateLock> otherLock;
    ASSERT_TRUE(Hold(book, &lock).ok());
    ASSERT_TRUE(Hold(folder / otherName, &otherLock).ok());
    std::vector<Text> lockFiles;
    for (const Text& name : NamesIn(folder.path())) {
      if (name != c.name)
        lockFiles.push_back(name);
    }
    ASSERT_EQ(lockFiles.size(), 2u);
    for (const Text& name : lockFiles) {
      EXPECT_LE(name.size(), 255u);
      if (c.character == 0) {
        EXPECT_TRUE(name == "." + c.name + ".lock" || name == "." + otherName + ".lock") << name;
        continue;
      }
      // "." + whole characters of the name + "." + 16 hexadecimal digits + ".lock"
      ASSERT_GT(name.size(), 23u);
      const std::size_t prefix = name.size() - 23;
      EXPECT_EQ(name.substr(0, prefix + 1), "." + c.name.substr(0, prefix)) << name;
      EXPECT_EQ(prefix % c.character, 0u) << name;
      EXPECT_EQ(name.find_first_not_of("0123456789abcdef", prefix + 2), prefix + 18) << name;
      EXPECT_EQ(name.substr(prefix + 18), ".lock") << name;
    }
    lock.reset();
    otherLock.reset();
    EXPECT_EQ(NamesIn(folder.path()), std::vector<Text>{c.name});
  }
}

// An older file under the backup name gives way only once the new file is in place; a swap
// that fails leaves every file as it was, and nothing beside them.
TEST(PosixFilesTest, TheOlderBackupGoesOnlyWithASwapThatSucceeds) {
  TempFolder folder;
  const Bytes book = folder / "AddressBook";
  const Bytes backup = folder / "AddressBook.bak";
  WriteFile(book, "old");
  WriteFile(backup, "older");
  ReplaceStep failed = ReplaceStep::kPutBack;
  // The replacement is not there: it cannot take the book's name.
  EXPECT_FALSE(
      SystemFileSystem().ReplaceKeepingBackup(book, folder / "missing", backup, &failed).ok());
  EXPECT_EQ(failed, ReplaceStep::kPutInPlace);
  EXPECT_EQ(ReadFile(book), "old");
  EXPECT_EQ(ReadFile(backup), "older");
  EXPECT_EQ(NamesIn(folder.path()), (std::vector<Text>{"AddressBook", "AddressBook.bak"}));

  Bytes path;
  ASSERT_TRUE(WriteBeside(book, "new", &path)->Close().ok());
  ASSERT_TRUE(SystemFileSystem().ReplaceKeepingBackup(book, path, backup, &failed).ok());
  EXPECT_EQ(ReadFile(book), "new");
  EXPECT_EQ(ReadFile(backup), "old");
  EXPECT_EQ(NamesIn(folder.path()), (std::vector<Text>{"AddressBook", "AddressBook.bak"}));
}

// In a folder with the sticky bit, another user's older backup cannot be set aside: the step
// that failed says so, for the message to name the backup, and every file stays as it was.
TEST(PosixFilesTest, AnotherUsersOlderBackupInAStickyFolderStays) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only the superuser may act as other users";
  }
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
  const Bytes book = folder / "AddressBook";
  const Bytes backup = folder / "AddressBook.bak";
  WriteFile(book, "old");
  WriteFile(backup, "older");
  ASSERT_EQ(::chown(book.c_str(), kSecondUser, kSecondUser), 0);
  ASSERT_EQ(::chown(backup.c_str(), kOtherUser, kOtherUser), 0);
  const int result = AsUser(kSecondUser, kSecondUser, kSecondUser, folder.path(), [&] {
    std::unique_ptr<OutputFile> file;
    Bytes path;
    std::size_t written = 0;
    if (!SystemFileSystem().CreateBeside(book, &file, &path).ok() ||
        !file->Write("new", 3, &written).ok() || !file->Close().ok())
      return 1;
    ReplaceStep failed = ReplaceStep::kPutBack;
    const bool replaced = SystemFileSystem().ReplaceKeepingBackup(book, path, backup, &failed).ok();
    ::unlink(path.c_str());
    return !replaced && failed == ReplaceStep::kSetAsideBackup ? 0 : 2;
  });
  if (NoOtherUser(result)) {
    GTEST_SKIP() << "no other user can run here, or reach the temporary folder";
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(book), "old");
  EXPECT_EQ(ReadFile(backup), "older");
  EXPECT_EQ(NamesIn(folder.path()), (std::vector<Text>{"AddressBook", "AddressBook.bak"}));
}

// A file is found where it is, and nothing is found where nothing is, a missing folder on the
// way included; where a folder on the way may not be searched, the path cannot be looked at.
TEST(PosixFilesTest, FindingTellsNothingThereFromAPathThatCannotBeLookedAt) {
  TempFolder folder;
  WriteFile(folder / "in.csv", "A,a@x\r\n");
  ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((folder / "closed").c_str(), 0700), 0);
  WriteFile(folder / "closed/in.csv", "A,a@x\r\n");
  struct Case {
    const char* name;
    int code;
    bool found;
  } const cases[] = {
      {"in.csv", 0, true},
      {"absent.csv", 0, false},
      {"sub", 0, false},  // a folder is no file
      {"absent/in.csv", 0, false},
      {"in.csv/x", 0, false},
      {"closed/in.csv", errors::kAccessDenied, false},
  };
  const bool superuser = ::geteuid() == 0;
  if (!superuser) {
    ASSERT_EQ(::chmod((folder / "closed").c_str(), 0600), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto find = [&] {
      bool found = !c.found;
      const FileStatus status = SystemFileSystem().FindFile(folder / c.name, &found);
      return (status.code() == c.code && status.ok() == (c.code == 0) ? 0 : 1) +
             (found == c.found ? 0 : 2);
    };
    // The superuser searches every folder: another user looks.
    const int result =
        superuser ? AsUser(kOtherUser, kOtherUser, kOtherUser, folder.path(), find) : find();
    if (NoOtherUser(result)) {
      GTEST_SKIP() << "no other user can run here, or reach the temporary folder";
    }
    EXPECT_EQ(result, 0) << "1: the status, 2: found";
  }
  (void)::chmod((folder / "closed").c_str(), 0700);
}

TEST(PosixFilesTest, AbsolutePathsStartAtTheRoot) {
  const Bytes current = std::filesystem::current_path().string();
  EXPECT_EQ(SystemFileSystem().AbsolutePath("/a/b"), "/a/b");
  EXPECT_EQ(SystemFileSystem().AbsolutePath("b.bak"), current + "/b.bak");
}

}  // namespace
}  // namespace selvane::platform
