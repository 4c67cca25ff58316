// The POSIX file functions where they go beyond what the scenario tests see: the new file's
// access and name, the temporary files of earlier runs, and the hold of a book between processes.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "text/test_support.h"

namespace selvane::platform {
namespace {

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

// The pid of a process that waits in /proc/locks for a lock, as flock(2) shows it there.
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string waiter = " " + std::to_string(pid) + " ";
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(waiter) != std::string::npos)
      return true;
  }
  return false;
}

// A second process that asks for the book waits until the first lets it go, whichever name
// each of them uses for it; and holding leaves no file behind.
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
    // the first one's descriptors, and asks once it is told to.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
      char byte = 0;
      if (::read(go[0], &byte, 1) != 1)
        ::_exit(2);
      std::unique_ptr<UpdateLock> lock;
      Bytes held;
      const bool ok =
          SystemFileSystem().HoldForUpdate(c.secondThroughALink ? link : book, &lock, &held).ok();
      ::_exit(ok && held == book ? 0 : 1);
    }
    std::unique_ptr<UpdateLock> first;
    Bytes file;
    ASSERT_TRUE(SystemFileSystem().HoldForUpdate(book, &first, &file).ok());
    EXPECT_EQ(file, book);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[0]);
    ::close(go[1]);
    // The second process must come to wait; should it not wait, it ends instead.
    int status = 0;
    bool ended = false;
    bool waits = false;
    for (int i = 0; i < 3000 && !ended && !waits; ++i) {
      ended = ::waitpid(second, &status, WNOHANG) == second;
      waits = !ended && WaitsForALock(second);
      if (!ended && !waits)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waits) << "the second holder did not wait";
    first.reset();
    if (!ended) {
      ASSERT_EQ(::waitpid(second, &status, 0), second);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(NamesIn(folder / "sync"),
              c.bookExists ? std::vector<Text>{"AddressBook"} : std::vector<Text>{});
  }
}

TEST(PosixFilesTest, AbsolutePathsStartAtTheRoot) {
  const Bytes current = std::filesystem::current_path().string();
  EXPECT_EQ(SystemFileSystem().AbsolutePath("/a/b"), "/a/b");
  EXPECT_EQ(SystemFileSystem().AbsolutePath("b.bak"), current + "/b.bak");
}

}  // namespace
}  // namespace selvane::platform
