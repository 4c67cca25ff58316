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
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/locale.h"
#include "platform/posix/posix_files.h"

namespace selvane::platform {
namespace {

Bytes FolderOf(const Bytes& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == Bytes::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

bool IsFolder(const Bytes& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Bytes NameOf(const Bytes& path) {
  return path.substr(path.rfind('/') + 1);
}

// The entry `name` in the folder of `path`.
Bytes Beside(const Bytes& path, const Bytes& name) {
  return path.substr(0, path.rfind('/') + 1) + name;
}

// Calls again what a signal interrupted: a signal is no error of the file.
template <typename Call>
auto RetryOnSignal(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR)
      return result;
  }
}

int Open(const Bytes& path, int flags, mode_t mode = 0) {
  return RetryOnSignal([&] { return ::open(path.c_str(), flags, mode); });
}

// Waits for the exclusive lock; 0 or the error.
int WaitForLock(int fd) {
  return RetryOnSignal([&] { return ::flock(fd, LOCK_EX); }) == 0 ? 0 : errno;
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

// Removes the temporary files of this target that earlier runs left when they ended before their
// swap. A run holds a lock on its temporary file while it writes it, so one that can be locked
// belongs to nobody. Nothing here may fail the run.
void RemoveStaleTemporaries(const Bytes& folder, const Bytes& stem) {
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  if (!entries)
    return;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (!IsTemporaryOf(entry->d_name, stem))
      continue;
    const Bytes path = folder + "/" + entry->d_name;
    const int fd = Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      (void)::unlink(path.c_str());
    ::close(fd);
  }
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Gives the new file the access of the file it will replace: its owner and group where this
// process may give them, its mode (never more than the previous file allowed), or the mode of a
// new file where there is none. 0 or the error.
int TakeAccessOf(int fd, const Bytes& target) {
  struct stat previous {};
  if (::stat(target.c_str(), &previous) != 0)
    return errno == ENOENT ? (::fchmod(fd, 0666 & ~CurrentUmask()) == 0 ? 0 : errno) : errno;
  mode_t mode = previous.st_mode & 07777;
  struct stat own {};
  if (::fstat(fd, &own) != 0)
    return errno;
  if (own.st_uid != previous.st_uid || own.st_gid != previous.st_gid) {
    if (::fchown(fd, previous.st_uid, previous.st_gid) != 0) {
      if (errno != EPERM)
        return errno;
      mode &= ~S_ISUID;
      // The group this process may not give would otherwise gain the previous group's rights.
      if (::fchown(fd, static_cast<uid_t>(-1), previous.st_gid) != 0) {
        if (errno != EPERM)
          return errno;
        mode &= ~(S_ISGID | S_IRWXG);
      }
    }
  }
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// Gives a file created without a name (O_TMPFILE) the name `path`. 0 or the error.
int GiveName(int fd, const Bytes& path) {
  const Bytes self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return 0;
  if (errno != ENOENT || IsFolder("/proc/self/fd"))
    return errno;
  // Without /proc the file itself is linked, which needs the right to read any folder.
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override {
    if (fd_ >= 0)
      ::close(fd_);
  }

  FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = 0;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) {
        *count = static_cast<std::size_t>(got);
        return FileStatus::Ok();
      }
      if (errno != EINTR)
        return StatusOfErrno(errno);
    }
  }

  FileStatus Close() override {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? FileStatus::Ok() : StatusOfErrno(errno);
  }

 private:
  int fd_;
};

// The new file of CreateBeside. It is created for the owner alone and takes the target's access
// and its name `path` only when it is complete, in Close.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, Bytes target, Bytes path, bool named)
      : fd_(fd), target_(std::move(target)), path_(std::move(path)), named_(named) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0)
      ::close(fd_);
  }

  FileStatus Write(const char* data, std::size_t size, std::size_t* written) override {
    *written = 0;
    while (*written < size) {
      const ssize_t put = ::write(fd_, data + *written, size - *written);
      if (put > 0) {
        *written += static_cast<std::size_t>(put);
      } else if (put == 0) {
        break;  // nothing more fits: the caller sees the short count
      } else if (errno != EINTR) {
        return StatusOfErrno(errno);
      }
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
    if (::close(fd) != 0 && error == 0)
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
    (void)::sync_file_range(fd_, writtenBack_, size_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
    writtenBack_ = size_;
#endif
  }

  Bytes path_;
  bool named_;             // created under its name, not by O_TMPFILE
  off_t size_ = 0;         // the bytes written so far
  off_t writtenBack_ = 0;  // the bytes the system was asked to begin writing
};

// Holds the folder of a file, or failing that a lock file beside it, which goes with the lock.
class PosixUpdateLock final : public UpdateLock {
 public:
  PosixUpdateLock(int fd, Bytes lockFile) : fd_(fd), lockFile_(std::move(lockFile)) {}
  ~PosixUpdateLock() override {
    // Removed while still held: a run that waits on it finds it gone and takes a new one.
    if (!lockFile_.empty())
      (void)::unlink(lockFile_.c_str());
    ::close(fd_);
  }

 private:
  int fd_;
  Bytes lockFile_;
};

// Follows symbolic links at the end of the path to the file they name, which need not exist.
FileStatus FileBehindLinks(const Bytes& path, Bytes* file) {
  Bytes current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *file = current;
      return FileStatus::Ok();
    }
    Bytes target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t size = ::readlink(current.c_str(), target.data(), target.size());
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
  ::close(fd);
}

// A file system that cannot make hard links answers one of these.
bool NoHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV;
}

int RenameNoReplace(const Bytes& from, const Bytes& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // The file system cannot rename without replacing: a link fails where the name is taken.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  return errno;
}

class PosixFileSystem final : public FileSystem {
 public:
  FileStatus OpenForReading(const Bytes& path, Sharing sharing,
                            std::unique_ptr<InputFile>* file) override {
    const int fd = Open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return StatusOfOpenErrno(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return FileStatus::Code(errors::kAccessDenied);  // as Windows answers for a folder
    }
    const int lock = sharing == Sharing::kNone ? LOCK_EX : LOCK_SH;
    if (RetryOnSignal([&] { return ::flock(fd, lock | LOCK_NB); }) != 0) {
      const int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? FileStatus::Code(errors::kSharingViolation)
                                  : StatusOfErrno(error);
    }
    *file = std::make_unique<PosixInputFile>(fd);
    return FileStatus::Ok();
  }

  FileStatus CreateBeside(const Bytes& target, std::unique_ptr<OutputFile>* file,
                          Bytes* path) override {
    static std::atomic<unsigned> counter{0};
    const Bytes folder = FolderOf(target);
    const Bytes stem = TemporaryStem(target);
    RemoveStaleTemporaries(folder, stem);
    const auto nextName = [&] {
      return folder + "/" + stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
             ".tmp";
    };
    // Without a name while it is written, so that a run that ends early leaves nothing behind;
    // a named file where the file system cannot do that.
    int fd = Open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      Bytes name = nextName();
      for (struct stat info{}; ::lstat(name.c_str(), &info) == 0;)
        name = nextName();
      *file = std::make_unique<PosixOutputFile>(fd, target, name, false);
      *path = name;
      return FileStatus::Ok();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      const Bytes candidate = nextName();
      fd = Open(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        (void)::flock(fd, LOCK_EX | LOCK_NB);  // marks it as in use until it is closed
        *file = std::make_unique<PosixOutputFile>(fd, target, candidate, true);
        *path = candidate;
        return FileStatus::Ok();
      }
      if (errno != EEXIST)
        return StatusOfOpenErrno(errno, candidate);
    }
    return FileStatus::Code(errors::kAccessDenied);
  }

  bool FileExists(const Bytes& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  FileStatus RemoveFile(const Bytes& path) override {
    return ::unlink(path.c_str()) == 0 ? FileStatus::Ok() : StatusOfOpenErrno(errno, path);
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
    if (::stat(target.c_str(), &previous) != 0) {
      *failed = ReplaceStep::kKeepBackup;
      return StatusOfOpenErrno(errno, target);
    }

    // The previous file gains the backup name while it keeps its own, so the target name goes
    // on naming it until the rename below puts the replacement there in one step.
    if (::link(target.c_str(), backup.c_str()) == 0) {
      if (::rename(replacement.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(backup.c_str());
        *failed = ReplaceStep::kPutInPlace;
        return StatusOfOpenErrno(error, target);
      }
    } else {
      if (!NoHardLinks(errno)) {
        *failed = ReplaceStep::kKeepBackup;
        return StatusOfOpenErrno(errno, backup);
      }
      // Without hard links the target name is free for a moment; the previous file goes back
      // when the replacement cannot take its place.
      if (const int error = RenameNoReplace(target, backup); error != 0) {
        *failed = ReplaceStep::kKeepBackup;
        return StatusOfOpenErrno(error, backup);
      }
      if (::rename(replacement.c_str(), target.c_str()) != 0) {
        const int error = errno;
        *failed = ::rename(backup.c_str(), target.c_str()) == 0 ? ReplaceStep::kPutInPlace
                                                                : ReplaceStep::kPutBack;
        return StatusOfOpenErrno(error, target);
      }
    }
    SyncFolder(FolderOf(target));
    return FileStatus::Ok();
  }

  FileStatus HoldForUpdate(const Bytes& path, std::unique_ptr<UpdateLock>* lock,
                           Bytes* file) override {
    if (const FileStatus status = FileBehindLinks(path, file); !status.ok())
      return status;
    // The folder is held rather than the file, which the update replaces and which may not
    // exist yet; the lock goes with the process, however it ends.
    int fd = Open(FolderOf(*file), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      if (WaitForLock(fd) == 0) {
        *lock = std::make_unique<PosixUpdateLock>(fd, Bytes());
        return FileStatus::Ok();
      }
      ::close(fd);
    }
    // A folder that cannot be read or locked: a lock file beside the file.
    Bytes lockName = ".";
    lockName.append(NameOf(*file)).append(".lock");
    const Bytes lockFile = Beside(*file, lockName);
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd = Open(lockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0)
        return StatusOfOpenErrno(errno, lockFile);
      if (const int error = WaitForLock(fd); error != 0) {
        ::close(fd);
        return StatusOfErrno(error);
      }
      struct stat held {};
      struct stat named {};
      if (::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        *lock = std::make_unique<PosixUpdateLock>(fd, lockFile);
        return FileStatus::Ok();
      }
      ::close(fd);  // its holder removed it meanwhile
    }
    return FileStatus::Code(errors::kSharingViolation);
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

}  // namespace selvane::platform
