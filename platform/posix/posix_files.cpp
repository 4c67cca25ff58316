// The file functions on POSIX systems.
//
// Windows' sharing modes are taken over by advisory locks: a file open for reading with read
// sharing holds a shared lock, a file open without sharing an exclusive one, so that another
// process of this kind (or flock(1)) holding a file keeps it from being opened as on Windows.
// Errors are translated into the Windows error codes that the tool's messages name.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/lock_file_name.h"
#include "platform/platform.h"
#include "platform/posix/locale.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/system_calls.h"

namespace selvane::platform {
namespace {

// How long a run waits for another run's hold on a book before it says so, and before it gives
// up; and how often it looks again meanwhile.
std::chrono::milliseconds holdNoticeAfter{1000};
std::chrono::milliseconds holdLimit{60000};
constexpr std::chrono::milliseconds kHoldPoll{50};

Bytes FolderOf(const Bytes& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == Bytes::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

int Stat(const Bytes& path, struct stat* info) {
  return RetryOnSignal([&] { return ::stat(path.c_str(), info); });
}

int Lstat(const Bytes& path, struct stat* info) {
  return RetryOnSignal([&] { return ::lstat(path.c_str(), info); });
}

int Fstat(int fd, struct stat* info) {
  return RetryOnSignal([&] { return ::fstat(fd, info); });
}

int Unlink(const Bytes& path) {
  return RetryOnSignal([&] { return ::unlink(path.c_str()); });
}

int Rename(const Bytes& from, const Bytes& to) {
  return RetryOnSignal([&] { return ::rename(from.c_str(), to.c_str()); });
}

int Link(const Bytes& from, const Bytes& to) {
  return RetryOnSignal([&] { return ::link(from.c_str(), to.c_str()); });
}

bool IsFolder(const Bytes& path) {
  struct stat info {};
  return Stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

Bytes NameOf(const Bytes& path) {
  return path.substr(path.rfind('/') + 1);
}

// The entry `name` in the folder of `path`.
Bytes Beside(const Bytes& path, const Bytes& name) {
  return path.substr(0, path.rfind('/') + 1) + name;
}

int Open(const Bytes& path, int flags, mode_t mode = 0) {
  return RetryOnSignal([&] { return ::open(path.c_str(), flags, mode); });
}

// The temporary names of a target are "." + its name + "." + process + "-" + count + ".tmp".
Bytes TemporaryStem(const Bytes& target) {
  Bytes name = NameOf(target);
  if (name.size() > 200)
    name.resize(200);  // room for the suffix within a name's limit
  return "." + name + ".";
}

bool IsTemporaryOf(std::string_view name, std::string_view stem) {
  if (name.substr(0, stem.size()) != stem)
    return false;
  std::string_view rest = name.substr(stem.size());
  const auto digits = [&rest] {
    std::size_t count = 0;
    while (count < rest.size() && rest[count] >= '0' && rest[count] <= '9')
      ++count;
    rest.remove_prefix(count);
    return count > 0;
  };
  if (!digits() || rest.empty() || rest.front() != '-')
    return false;
  rest.remove_prefix(1);
  return digits() && rest == ".tmp";
}

// A name for a new temporary file of the target, beside it, that no entry has.
Bytes FreshTemporaryName(const Bytes& target) {
  static std::atomic<unsigned> counter{0};
  const Bytes stem = FolderOf(target) + "/" + TemporaryStem(target);
  for (;;) {
    Bytes name = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    struct stat info {};
    if (Lstat(name, &info) != 0)
      return name;
  }
}

// Removes the temporary files of this target that earlier runs left when they ended before their
// swap. A run holds a lock on its temporary file while it writes it, so one that can be locked
// belongs to nobody. Nothing here may fail the run.
void RemoveStaleTemporaries(const Bytes& folder, const Bytes& stem) {
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(
      RetryOnSignal([&] { return ::opendir(folder.c_str()); }), ::closedir);
  if (!entries)
    return;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (!IsTemporaryOf(entry->d_name, stem))
      continue;
    const Bytes path = folder + "/" + entry->d_name;
    const int fd = Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    if (RetryOnSignal([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0)
      (void)Unlink(path);
    CloseDescriptor(fd);
  }
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

int ChangeMode(int fd, mode_t mode) {
  return RetryOnSignal([&] { return ::fchmod(fd, mode); }) == 0 ? 0 : errno;
}

int ChangeOwner(int fd, uid_t owner, gid_t group) {
  return RetryOnSignal([&] { return ::fchown(fd, owner, group); }) == 0 ? 0 : errno;
}

// Gives the file `group` (-1: keeps its own) and the permission bits `mode`. Where this process
// may not give that group, the group's rights go: the file's own group would otherwise gain them.
// 0 or the error.
int GiveGroupAndMode(int fd, gid_t group, mode_t mode) {
  if (const int error = ChangeOwner(fd, static_cast<uid_t>(-1), group); error != 0) {
    if (error != EPERM)
      return error;
    mode &= ~(S_ISGID | S_IRWXG);
  }
  return ChangeMode(fd, mode);
}

// Gives the new file the access of the file it will replace: its owner and group where this
// process may give them, its mode (never more than the previous file allowed), or the mode of a
// new file where there is none. 0 or the error.
int TakeAccessOf(int fd, const Bytes& target) {
  struct stat previous {};
  if (Stat(target, &previous) != 0)
    return errno == ENOENT ? ChangeMode(fd, 0666 & ~CurrentUmask()) : errno;
  mode_t mode = previous.st_mode & 07777;
  struct stat own {};
  if (Fstat(fd, &own) != 0)
    return errno;
  if (own.st_uid == previous.st_uid && own.st_gid == previous.st_gid)
    return ChangeMode(fd, mode);
  if (const int error = ChangeOwner(fd, previous.st_uid, previous.st_gid); error != EPERM)
    return error != 0 ? error : ChangeMode(fd, mode);
  mode &= ~S_ISUID;
  return GiveGroupAndMode(fd, previous.st_gid, mode);
}

// Gives a file created without a name (O_TMPFILE) the name `path`. 0 or the error.
int GiveName(int fd, const Bytes& path) {
  const Bytes self = "/proc/self/fd/" + std::to_string(fd);
  if (RetryOnSignal([&] {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
      }) == 0)
    return 0;
  if (errno != ENOENT || IsFolder("/proc/self/fd"))
    return errno;
  // Without /proc the file itself is linked, which needs the right to read any folder.
  return RetryOnSignal([&] { return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH); }) == 0
             ? 0
             : errno;
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, bool regular, std::uint64_t size)
      : fd_(fd), regular_(regular), size_(size) {}
  ~PosixInputFile() override {
    if (fd_ >= 0)
      CloseDescriptor(fd_);
  }

  bool IsRegularFile() const override { return regular_; }
  std::uint64_t Size() const override { return size_; }

  FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = 0;
    const ssize_t got = RetryOnSignal([&] { return ::read(fd_, buffer, capacity); });
    if (got < 0)
      return StatusOfErrno(errno);
    *count = static_cast<std::size_t>(got);
    return FileStatus::Ok();
  }

  FileStatus Close() override {
    const int fd = std::exchange(fd_, -1);
    return CloseDescriptor(fd) == 0 ? FileStatus::Ok() : StatusOfErrno(errno);
  }

 private:
  int fd_;
  bool regular_;
  std::uint64_t size_;  // of a regular file, else 0
};

// The new file of CreateBeside. It is created for the owner alone and takes the target's access
// and its name `path` only when it is complete, in Close.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, Bytes target, Bytes path, bool named)
      : fd_(fd), target_(std::move(target)), path_(std::move(path)), named_(named) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0)
      CloseDescriptor(fd_);
  }

  FileStatus Write(const char* data, std::size_t size, std::size_t* written) override {
    *written = 0;
    while (*written < size) {
      const ssize_t put =
          RetryOnSignal([&] { return ::write(fd_, data + *written, size - *written); });
      if (put < 0)
        return StatusOfErrno(errno);
      if (put == 0)
        break;  // nothing more fits: the caller sees the short count
      *written += static_cast<std::size_t>(put);
    }
    StartWriteBack(*written);
    return FileStatus::Ok();
  }

  // Whatever is still waiting to go to the disk, Flush waits for.
  FileStatus Flush() override {
    return RetryOnSignal([&] { return ::fsync(fd_); }) == 0 ? FileStatus::Ok()
                                                            : StatusOfErrno(errno);
  }

  FileStatus Close() override {
    const int fd = std::exchange(fd_, -1);
    int error = TakeAccessOf(fd, target_);
    if (error == 0 && !named_)
      error = GiveName(fd, path_);
    if (CloseDescriptor(fd) != 0 && error == 0)
      error = errno;
    return error == 0 ? FileStatus::Ok() : StatusOfErrno(error);
  }

 private:
  int fd_;
  Bytes target_;
  // Has the system begin to write each few megabytes as they come, without waiting for it, so
  // that the disk works while the rest is being made and the final fsync has little left to do.
  void StartWriteBack([[maybe_unused]] std::size_t written) {
#ifdef SYNC_FILE_RANGE_WRITE
    constexpr off_t kWriteBackPiece = 8 * 1024 * 1024;
    size_ += static_cast<off_t>(written);
    if (size_ - writtenBack_ < kWriteBackPiece)
      return;
    // A failure here only loses the head start: Flush reports any error of the disk.
    (void)RetryOnSignal([&] {
      return ::sync_file_range(fd_, writtenBack_, size_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
    });
    writtenBack_ = size_;
#endif
  }

  Bytes path_;
  bool named_;             // created under its name, not by O_TMPFILE
  off_t size_ = 0;         // the bytes written so far
  off_t writtenBack_ = 0;  // the bytes the system was asked to begin writing
};

// Holds the lock file of a file, which goes with the lock.
class PosixUpdateLock final : public UpdateLock {
 public:
  PosixUpdateLock(Descriptor fd, Bytes lockFile)
      : fd_(std::move(fd)), lockFile_(std::move(lockFile)) {}
  // Removed while still held: a run that waits on it finds it gone and takes a new one.
  ~PosixUpdateLock() override { (void)Unlink(lockFile_); }

 private:
  Descriptor fd_;
  Bytes lockFile_;
};

// Follows symbolic links at the end of the path to the file they name, which need not exist.
// What cannot be looked at is an error: a link taken for the file would be replaced by it.
FileStatus FileBehindLinks(const Bytes& path, Bytes* file) {
  Bytes current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (Lstat(current, &info) != 0) {
      if (errno != ENOENT)
        return StatusOfOpenErrno(errno, current);
      *file = current;
      return FileStatus::Ok();
    }
    if (!S_ISLNK(info.st_mode)) {
      *file = current;
      return FileStatus::Ok();
    }
    Bytes target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t size =
        RetryOnSignal([&] { return ::readlink(current.c_str(), target.data(), target.size()); });
    if (size < 0)
      return StatusOfErrno(errno);
    if (static_cast<std::size_t>(size) >= target.size())
      continue;  // the link changed meanwhile: read it again
    target.resize(static_cast<std::size_t>(size));
    current = !target.empty() && target[0] == '/' ? target : Beside(current, target);
  }
  return StatusOfErrno(ELOOP);
}

// Makes a rename or link lasting: the folder's entry is written to the disk.
void SyncFolder(const Bytes& folder) {
  const int fd = Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  (void)RetryOnSignal([&] { return ::fsync(fd); });
  CloseDescriptor(fd);
}

// A file system that cannot make hard links answers one of these.
bool NoHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV;
}

int RenameNoReplace(const Bytes& from, const Bytes& to) {
  if (RetryOnSignal([&] {
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
      }) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // The file system cannot rename without replacing: a link fails where the name is taken.
  if (Link(from, to) == 0) {
    (void)Unlink(from);
    return 0;
  }
  return errno;
}

// Puts the replacement under the target's name and the previous file under the backup name,
// which no file has; the status and, on failure, the step.
FileStatus PutReplacementInPlace(const Bytes& target, const Bytes& replacement, const Bytes& backup,
                                 ReplaceStep* failed) {
  // The previous file gains the backup name while it keeps its own, so the target name goes on
  // naming it until the rename below puts the replacement there in one step.
  if (Link(target, backup) == 0) {
    if (Rename(replacement, target) != 0) {
      const int error = errno;
      (void)Unlink(backup);
      *failed = ReplaceStep::kPutInPlace;
      return StatusOfOpenErrno(error, target);
    }
    return FileStatus::Ok();
  }
  if (!NoHardLinks(errno)) {
    *failed = ReplaceStep::kKeepBackup;
    return StatusOfOpenErrno(errno, backup);
  }
  // Without hard links the target name is free for a moment; the previous file goes back when
  // the replacement cannot take its place.
  if (const int error = RenameNoReplace(target, backup); error != 0) {
    *failed = ReplaceStep::kKeepBackup;
    return StatusOfOpenErrno(error, backup);
  }
  if (Rename(replacement, target) != 0) {
    const int error = errno;
    *failed = Rename(backup, target) == 0 ? ReplaceStep::kPutInPlace : ReplaceStep::kPutBack;
    return StatusOfOpenErrno(error, target);
  }
  return FileStatus::Ok();
}

// ---- The lock file of a book

// The name of the lock file of the file named `name`: "." + name + ".lock" where a name of that
// length is allowed in the folder, else the name's first whole characters (`leadBytes` are the
// lead bytes of the names' set) and a hash of the whole, as long as a name may be: every book that
// the system allows has a lock file, and every run the same one.
Bytes LockFileName(const Bytes& name, const Bytes& folder,
                   const std::vector<ByteRange>& leadBytes) {
  const long limit = RetryOnSignal([&] {
    errno = 0;
    return ::pathconf(folder.c_str(), _PC_NAME_MAX);
  });
  const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  Bytes lockName = ".";
  lockName.append(name).append(".lock");
  if (lockName.size() <= longest)
    return lockName;
  const Bytes digits = NameHashDigits(name);
  const std::size_t aroundPrefix = sizeof ".." - 1 + digits.size() + sizeof ".lock" - 1;
  const HighBytes highBytes =
      IsUtf8Codeset(LocaleCodeset()) ? HighBytes::kUtf8 : HighBytes::kInRuns;
  const std::size_t prefix = WholeCharactersWithin(
      name, longest > aroundPrefix ? longest - aroundPrefix : 0, leadBytes, highBytes);
  lockName = ".";
  lockName.append(name, 0, prefix).append(".").append(digits).append(".lock");
  return lockName;
}

// The permission bits of a book's lock file: the book's own, read added where it may be
// written, so that whoever may write the book may lock it (a lock needs no more than read); a
// new book's where there is none yet. `*group` is the book's group, or -1.
mode_t LockFileMode(const Bytes& book, gid_t* group) {
  struct stat info {};
  if (Stat(book, &info) != 0) {
    *group = static_cast<gid_t>(-1);
    return 0666 & ~CurrentUmask();
  }
  *group = info.st_gid;
  const mode_t mode = info.st_mode & 0666;
  return mode | (mode & 0222) << 1;
}

// Makes the lock file, with the book's permission bits and group (where this process may give
// it): without a name until it has them and is locked, where the file system can do that, so that
// no other run ever meets it otherwise; else under its name at once. The descriptor, or none with
// errno (EEXIST where a lock file is there).
Descriptor CreateLockFile(const Bytes& lockFile, const Bytes& book) {
  gid_t group = static_cast<gid_t>(-1);
  const mode_t mode = LockFileMode(book, &group);
  // A lock file without them still holds the book for this run; one that a killed run leaves
  // may then keep others out, and the message says what to do.
  const auto giveAccess = [&](int fd) { (void)GiveGroupAndMode(fd, group, mode); };
  Descriptor fd(Open(FolderOf(lockFile), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) {
    giveAccess(fd.get());
    int error =
        RetryOnSignal([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
    if (error == 0)
      error = GiveName(fd.get(), lockFile);
    if (error != 0) {
      errno = error;
      return Descriptor();
    }
    return fd;
  }
  fd = Descriptor(Open(lockFile, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.valid())
    giveAccess(fd.get());
  return fd;
}

// Opens a lock file that another run made, never through a link and never anything but a file:
// a link, a folder or a device planted where the lock file belongs is in the way, as is a lock
// file that this run may not open (`*inTheWay`). None with errno where it cannot be opened.
Descriptor OpenMadeLockFile(const Bytes& lockFile, bool* inTheWay) {
  Descriptor fd(Open(lockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    *inTheWay =
        errno == EACCES || errno == EPERM || errno == ELOOP || errno == ENXIO || errno == ENODEV;
    return fd;
  }
  struct stat info {};
  if (Fstat(fd.get(), &info) != 0)
    return Descriptor();
  if (!S_ISREG(info.st_mode)) {
    *inTheWay = true;
    errno = EACCES;  // as Windows answers for a folder
    return Descriptor();
  }
  return fd;
}

// Takes the lock file beside the book: the one that its name names when the lock is had, as a
// holder removes it before letting it go. Waits as HoldForUpdate says.
FileStatus HoldLockFile(const Bytes& lockFile, const Bytes& book,
                        const std::function<void()>& waiting, Descriptor* held, bool* inTheWay) {
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (;;) {
    // A run that makes the lock file removes it again where it cannot lock it, so that no file
    // is left; a lock file that another run made is only ever removed by its holder.
    bool made = true;
    Descriptor fd = CreateLockFile(lockFile, book);
    if (!fd.valid() && errno == EEXIST) {
      made = false;
      fd = OpenMadeLockFile(lockFile, inTheWay);
      if (!fd.valid() && errno == ENOENT)
        continue;  // its holder removed it meanwhile
    }
    if (!fd.valid())
      return StatusOfOpenErrno(errno, lockFile);
    if (RetryOnSignal([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
      struct stat locked {};
      struct stat named {};
      if (Fstat(fd.get(), &locked) == 0 && Lstat(lockFile, &named) == 0 &&
          locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
        *held = std::move(fd);
        return FileStatus::Ok();
      }
      continue;  // its holder removed it meanwhile: the next one is taken at once
    }
    const int error = errno;
    if (made && error != EWOULDBLOCK)
      (void)Unlink(lockFile);
    fd = Descriptor();  // closed before the wait
    if (error != EWOULDBLOCK)
      return StatusOfErrno(error);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= holdLimit)
      return FileStatus::Code(errors::kSharingViolation);
    if (!told && waited >= holdNoticeAfter) {
      told = true;
      if (waiting)
        waiting();
    }
    std::this_thread::sleep_for(kHoldPoll);
  }
}

class PosixFileSystem final : public FileSystem {
 public:
  FileStatus OpenForReading(const Bytes& path, Sharing sharing,
                            std::unique_ptr<InputFile>* file) override {
    const int fd = Open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return StatusOfOpenErrno(errno, path);
    struct stat info {};
    if (Fstat(fd, &info) != 0) {
      const int error = errno;
      CloseDescriptor(fd);
      return StatusOfErrno(error);
    }
    if (S_ISDIR(info.st_mode)) {
      CloseDescriptor(fd);
      return FileStatus::Code(errors::kAccessDenied);  // as Windows answers for a folder
    }
    const int lock = sharing == Sharing::kNone ? LOCK_EX : LOCK_SH;
    if (RetryOnSignal([&] { return ::flock(fd, lock | LOCK_NB); }) != 0) {
      const int error = errno;
      CloseDescriptor(fd);
      return error == EWOULDBLOCK ? FileStatus::Code(errors::kSharingViolation)
                                  : StatusOfErrno(error);
    }
    const bool regular = S_ISREG(info.st_mode);
    *file = std::make_unique<PosixInputFile>(
        fd, regular, regular ? static_cast<std::uint64_t>(info.st_size) : 0);
    return FileStatus::Ok();
  }

  FileStatus CreateBeside(const Bytes& target, std::unique_ptr<OutputFile>* file,
                          Bytes* path) override {
    const Bytes folder = FolderOf(target);
    RemoveStaleTemporaries(folder, TemporaryStem(target));
    // Without a name while it is written, so that a run that ends early leaves nothing behind;
    // a named file where the file system cannot do that.
    int fd = Open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const Bytes name = FreshTemporaryName(target);
      *file = std::make_unique<PosixOutputFile>(fd, target, name, false);
      *path = name;
      return FileStatus::Ok();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      const Bytes candidate = FreshTemporaryName(target);
      fd = Open(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        // Marks it as in use until it is closed.
        (void)RetryOnSignal([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
        *file = std::make_unique<PosixOutputFile>(fd, target, candidate, true);
        *path = candidate;
        return FileStatus::Ok();
      }
      if (errno != EEXIST)
        return StatusOfOpenErrno(errno, candidate);
    }
    return FileStatus::Code(errors::kAccessDenied);
  }

  FileStatus FindFile(const Bytes& path, bool* found) override {
    struct stat info {};
    *found = false;
    if (Stat(path, &info) == 0) {
      *found = !S_ISDIR(info.st_mode);
      return FileStatus::Ok();
    }
    return errno == ENOENT || errno == ENOTDIR ? FileStatus::Ok() : StatusOfErrno(errno);
  }

  FileStatus RemoveFile(const Bytes& path) override {
    return Unlink(path) == 0 ? FileStatus::Ok() : StatusOfOpenErrno(errno, path);
  }

  FileStatus RenameFile(const Bytes& from, const Bytes& to) override {
    const int error = RenameNoReplace(from, to);
    if (error != 0)
      return StatusOfOpenErrno(error, to);
    SyncFolder(FolderOf(to));
    return FileStatus::Ok();
  }

  FileStatus ReplaceKeepingBackup(const Bytes& target, const Bytes& replacement,
                                  const Bytes& backup, ReplaceStep* failed) override {
    struct stat previous {};
    if (Stat(target, &previous) != 0) {
      *failed = ReplaceStep::kKeepBackup;
      return StatusOfOpenErrno(errno, target);
    }
    // An older file under the backup name is set aside, and removed only once the replacement
    // is in place: a run that fails before leaves it under its name. (A folder of that name is
    // no backup; the step fails on it.)
    Bytes aside;
    if (struct stat older{}; Lstat(backup, &older) == 0 && !S_ISDIR(older.st_mode)) {
      aside = FreshTemporaryName(target);
      if (const int error = RenameNoReplace(backup, aside); error != 0) {
        *failed = ReplaceStep::kSetAsideBackup;
        return StatusOfOpenErrno(error, backup);
      }
    }
    const FileStatus status = PutReplacementInPlace(target, replacement, backup, failed);
    if (!aside.empty()) {
      // Where the previous file is under the backup name alone, the older one cannot go back;
      // under its temporary name, the next run removes it.
      if (status.ok())
        (void)Unlink(aside);
      else if (*failed != ReplaceStep::kPutBack)
        (void)RenameNoReplace(aside, backup);
    }
    if (status.ok())
      SyncFolder(FolderOf(target));
    return status;
  }

  FileStatus HoldForUpdate(const Bytes& path, std::unique_ptr<UpdateLock>* lock, Bytes* file,
                           Bytes* lockFile, const std::function<void()>& waiting) override {
    if (const FileStatus status = FileBehindLinks(path, file); !status.ok())
      return status;
    // A lock file of its own beside the file, which the update replaces and which may not exist
    // yet: runs into other books of the folder go on meanwhile. The lock goes with the process,
    // however it ends; a lock file left by a run that was killed is taken by the next.
    const Bytes lockPath =
        Beside(*file, LockFileName(NameOf(*file), FolderOf(*file), FileNameLeadByteRanges()));
    Descriptor fd;
    bool inTheWay = false;
    if (const FileStatus status = HoldLockFile(lockPath, *file, waiting, &fd, &inTheWay);
        !status.ok()) {
      if (inTheWay)
        *lockFile = lockPath;
      return status;
    }
    *lock = std::make_unique<PosixUpdateLock>(std::move(fd), lockPath);
    return FileStatus::Ok();
  }

  Bytes AbsolutePath(const Bytes& path) override {
    if (!path.empty() && path[0] == '/')
      return path;
    std::unique_ptr<char, void (*)(void*)> current(::getcwd(nullptr, 0), ::free);
    if (!current)
      return path;
    const Bytes folder = current.get();
    return folder == "/" ? "/" + path : folder + "/" + path;
  }

  Bytes FolderSeparators() override { return "/"; }

  bool SameFileName(const Bytes& a, const Bytes& b) override { return a == b; }

  // The file's identity is the whole test: it is the same however the path is written.
  bool SameFile(const Bytes& a, const Bytes& b) override {
    struct stat first {};
    struct stat second {};
    return Stat(a, &first) == 0 && Stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
  }

  // File names are in the locale's character set, whatever the language of the contents.
  std::vector<ByteRange> FileNameLeadByteRanges() override {
    return LeadByteRangesOfCodeset(LocaleCodeset());
  }
};

}  // namespace

FileStatus StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileStatus::Code(errors::kFileNotFound);
    case ENOTDIR:
      return FileStatus::Code(errors::kPathNotFound);
    case EMFILE:
    case ENFILE:
      return FileStatus::Code(errors::kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
      return FileStatus::Code(errors::kAccessDenied);
    case ENOSPC:
    case EDQUOT:
      return FileStatus::Code(errors::kDiskFull);
    default:
      return FileStatus::Unmapped(error);
  }
}

FileStatus StatusOfOpenErrno(int error, const Bytes& path) {
  // Windows tells a missing file from a missing folder on its way.
  if (error == ENOENT && !IsFolder(FolderOf(path)))
    return FileStatus::Code(errors::kPathNotFound);
  return StatusOfErrno(error);
}

FileSystem& SystemFileSystem() {
  static PosixFileSystem files;
  return files;
}

FileStatus ReplaceFileContents(const Bytes& path, std::string_view bytes) {
  Bytes file;
  if (const FileStatus status = FileBehindLinks(path, &file); !status.ok())
    return status;
  std::unique_ptr<OutputFile> output;
  Bytes temporary;
  if (const FileStatus status = SystemFileSystem().CreateBeside(file, &output, &temporary);
      !status.ok())
    return status;
  std::size_t written = 0;
  FileStatus status = output->Write(bytes.data(), bytes.size(), &written);
  if (status.ok() && written != bytes.size())
    status = FileStatus::Code(errors::kDiskFull);
  if (status.ok())
    status = output->Flush();
  if (status.ok())
    status = output->Close();
  output.reset();
  if (status.ok() && Rename(temporary, file) != 0)
    status = StatusOfOpenErrno(errno, file);
  if (!status.ok()) {
    (void)Unlink(temporary);
    return status;
  }
  SyncFolder(FolderOf(file));
  return FileStatus::Ok();
}

void SetHoldWaitTimes(std::chrono::milliseconds noticeAfter, std::chrono::milliseconds limit) {
  holdNoticeAfter = noticeAfter;
  holdLimit = limit;
}

}  // namespace selvane::platform
