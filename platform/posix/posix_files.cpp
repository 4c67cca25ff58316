// The file functions on POSIX systems.
//
// Windows' sharing modes are taken over by advisory locks: a file open for reading with read
// sharing holds a shared lock, a file open without sharing an exclusive one, so that another
// process of this kind (or flock(1)) holding a file keeps it from being opened as on Windows.
// Errors are translated into the Windows error codes that the tool's messages name.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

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

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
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
    return FileStatus::Ok();
  }

  FileStatus Flush() override {
    return ::fsync(fd_) == 0 ? FileStatus::Ok() : StatusOfErrno(errno);
  }

  FileStatus Close() override {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? FileStatus::Ok() : StatusOfErrno(errno);
  }

 private:
  int fd_;
};

// Makes a rename or link lasting: the folder's entry is written to the disk.
void SyncFolder(const Bytes& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  (void)::fsync(fd);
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return StatusOfOpenErrno(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return FileStatus::Code(errors::kAccessDenied);  // as Windows answers for a folder
    }
    const int lock = sharing == Sharing::kNone ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lock | LOCK_NB) != 0) {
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
    Bytes name = target.substr(target.rfind('/') + 1);
    if (name.size() > 200)
      name.resize(200);  // room for the suffix within a name's limit
    for (int attempt = 0; attempt < 100; ++attempt) {
      const Bytes candidate = folder + "/." + name + "." + std::to_string(::getpid()) + "-" +
                              std::to_string(counter++) + ".tmp";
      const int fd =
          ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // umask
      if (fd >= 0) {
        ::flock(fd, LOCK_EX | LOCK_NB);
        *file = std::make_unique<PosixOutputFile>(fd);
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
    (void)::chmod(replacement.c_str(), previous.st_mode & 07777);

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
        (void)::rename(backup.c_str(), target.c_str());
        *failed = ReplaceStep::kPutInPlace;
        return StatusOfOpenErrno(error, target);
      }
    }
    SyncFolder(FolderOf(target));
    return FileStatus::Ok();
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
