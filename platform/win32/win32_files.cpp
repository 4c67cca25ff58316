// The file functions on Windows. Error codes are the system's own (GetLastError), which are the
// codes the tool's messages name.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/lock_file_name.h"
#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

namespace selvane::platform {
namespace {

// The largest piece that one ReadFile or WriteFile call takes.
constexpr std::size_t kMaxTransfer = 1u << 30;

FileStatus LastError() {
  const DWORD error = GetLastError();
  // A failed call always sets an error; should one not, it must still count as a failure.
  return FileStatus::Code(error != ERROR_SUCCESS ? static_cast<int>(error) : ERROR_GEN_FAILURE);
}

class Win32InputFile final : public InputFile {
 public:
  explicit Win32InputFile(HANDLE handle) : file_(handle) {}

  // A pipe or a device is no file on a disk.
  bool IsRegularFile() const override { return GetFileType(file_.get()) == FILE_TYPE_DISK; }
  std::uint64_t Size() const override {
    LARGE_INTEGER size{};
    return IsRegularFile() && GetFileSizeEx(file_.get(), &size)
               ? static_cast<std::uint64_t>(size.QuadPart)
               : 0;
  }

  FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(capacity, kMaxTransfer));
    if (!ReadFile(file_.get(), buffer, wanted, &got, nullptr)) {
      *count = 0;
      return LastError();
    }
    *count = got;
    return FileStatus::Ok();
  }

  FileStatus Close() override { return file_.Close() ? FileStatus::Ok() : LastError(); }

 private:
  win32::Handle file_;
};

class Win32OutputFile final : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE handle) : file_(handle) {}

  FileStatus Write(const char* data, std::size_t size, std::size_t* written) override {
    *written = 0;
    while (*written < size) {
      const DWORD piece = static_cast<DWORD>(std::min(size - *written, kMaxTransfer));
      DWORD put = 0;
      if (!WriteFile(file_.get(), data + *written, piece, &put, nullptr))
        return LastError();
      if (put == 0)
        break;  // nothing more fits: the caller sees the short count
      *written += put;
    }
    return FileStatus::Ok();
  }

  FileStatus Flush() override {
    return FlushFileBuffers(file_.get()) ? FileStatus::Ok() : LastError();
  }

  FileStatus Close() override { return file_.Close() ? FileStatus::Ok() : LastError(); }

 private:
  win32::Handle file_;
};

// The text in UTF-16, converted from the ANSI code page as the system's ANSI functions do.
std::wstring Wide(const Bytes& text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0)
    return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
}

// A path as the system's file functions take it. The ANSI functions refuse a path of MAX_PATH
// characters or more; such a path goes, after the same conversion from the ANSI code page that
// the ANSI functions make, to the wide function in its extended form "\\?\C:\...", which has no
// such limit. Every other path goes to the ANSI function as it stands, with the usual meaning of
// "/", "." and trailing blanks that the extended form would not give it.
class SystemPath {
 public:
  explicit SystemPath(const Bytes& path) : ansi_(path) {
    const std::wstring wide = Wide(path);
    if (wide.size() < MAX_PATH && !Relative(wide))
      return;
    const std::wstring full = FullPath(wide);
    if (full.size() < MAX_PATH)
      return;
    if (full.rfind(LR"(\\?\)", 0) == 0) {
      extended_ = full;
    } else if (full.rfind(LR"(\\)", 0) == 0) {
      extended_ = LR"(\\?\UNC\)" + full.substr(2);
    } else {
      extended_ = LR"(\\?\)" + full;
    }
  }

  bool extended() const { return !extended_.empty(); }
  const char* ansi() const { return ansi_.c_str(); }
  // The extended form, or the plain wide path where the other path of a call needs the wide
  // function.
  std::wstring wide() const { return extended() ? extended_ : Wide(ansi_); }

 private:
  // Relative to the current folder, which may make the whole path long.
  static bool Relative(const std::wstring& path) {
    if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
        (path[1] == L'\\' || path[1] == L'/')) {
      return false;
    }
    return !(path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/'));
  }

  static std::wstring FullPath(const std::wstring& path) {
    if (path.empty())
      return {};
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
      return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
      return {};
    full.resize(length);
    return full;
  }

  Bytes ansi_;
  std::wstring extended_;
};

HANDLE OpenFile(const Bytes& name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const SystemPath path(name);
  if (path.extended()) {
    return CreateFileW(path.wide().c_str(), access, share, nullptr, disposition, flags, nullptr);
  }
  return CreateFileA(path.ansi(), access, share, nullptr, disposition, flags, nullptr);
}

// The path up to and including its last folder separator; empty when it has none. A second byte
// of a double-byte character that equals "\" does not separate folders.
Bytes FolderPart(const Bytes& path) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      end = i + 1;
    }
  }
  return path.substr(0, end);
}

char HexDigit(unsigned value) {
  return "0123456789abcdef"[value & 0xF];
}

Bytes Hex(unsigned long value) {
  Bytes digits;
  do {
    digits.insert(digits.begin(), HexDigit(static_cast<unsigned>(value)));
    value >>= 4;
  } while (value != 0);
  return digits;
}

// Gives a file a new name, never replacing another, and returns when the change is on the disk.
bool Move(const Bytes& from, const Bytes& to) {
  const SystemPath fromPath(from);
  const SystemPath toPath(to);
  if (fromPath.extended() || toPath.extended()) {
    return MoveFileExW(fromPath.wide().c_str(), toPath.wide().c_str(), MOVEFILE_WRITE_THROUGH);
  }
  return MoveFileExA(fromPath.ansi(), toPath.ansi(), MOVEFILE_WRITE_THROUGH);
}

// The path in the ANSI code page, or nothing where a character has no place in it.
std::optional<Bytes> Ansi(const std::wstring& wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return std::nullopt;
  const int size = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, &lost);
  if (length <= 0 || lost)
    return std::nullopt;
  Bytes text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

// The attributes of the entry at the path; INVALID_FILE_ATTRIBUTES where there is none.
DWORD AttributesOf(const Bytes& path) {
  const SystemPath name(path);
  return name.extended() ? GetFileAttributesW(name.wide().c_str())
                         : GetFileAttributesA(name.ansi());
}

// The file that a symbolic link at `path` names; the path itself for any other entry, and for a
// link that names nothing (there is no file to follow it to).
Bytes FileBehindLinks(const Bytes& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return path;
  const win32::Handle file(OpenFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!file.valid())
    return path;
  std::wstring target(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), target.data(), static_cast<DWORD>(target.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0)
      return path;
    if (length < target.size()) {
      target.resize(length);
      break;
    }
    target.assign(length, L'\0');
  }
  // "\\?\C:\..." or "\\?\UNC\server\...": the plain form, as the user would write it (the
  // file functions extend a long path again).
  if (target.rfind(LR"(\\?\UNC\)", 0) == 0) {
    target = LR"(\\)" + target.substr(8);
  } else if (target.rfind(LR"(\\?\)", 0) == 0) {
    target = target.substr(4);
  }
  return Ansi(target).value_or(path);
}

// Waiting for another run that holds the same book is told after this long, and ends after this
// long.
constexpr ULONGLONG kHoldNoticeMilliseconds = 1000;
constexpr ULONGLONG kHoldWaitMilliseconds = 60 * 1000;

// A name in the folder of `target` that no file has yet, hardly longer than the target's: of the
// new files that this process makes there.
Bytes NewNameBeside(const Bytes& target, const char* extension) {
  static std::atomic<unsigned long> counter{0};
  return FolderPart(target) + "~sel" + Hex(GetCurrentProcessId()) + "-" + Hex(counter++) +
         extension;
}

// The most bytes of a book's name that a shortened lock file name keeps: with the rest, a name
// of no more than 95 characters, which takes at most 223 bytes in UTF-8.
constexpr std::size_t kShortenedNameBytes = 64;

// The lock file of the file: "~" + its name + ".selvane-lock" beside it; `shortened`, for a file
// system that takes no name that long, "~", the name's first whole characters and a hash of the
// whole name. What is too long is the file system's own affair (NTFS counts UTF-16 units, a
// share or Wine's folders on Linux the bytes of UTF-8): the system tells, and tells every run on
// the same book the same.
Bytes LockPathOf(const Bytes& file, bool shortened) {
  const Bytes folder = FolderPart(file);
  const Bytes name = file.substr(folder.size());
  if (!shortened)
    return folder + "~" + name + ".selvane-lock";
  const std::size_t prefix = WholeCharactersWithin(name, kShortenedNameBytes,
                                                   win32::AnsiLeadByteRanges(), HighBytes::kAlone);
  const Bytes digits = NameHashDigits(name);
  return folder + "~" + name.substr(0, prefix) + "." + digits + ".selvane-lock";
}

// A lock file beside the book, open for nobody else, which the system deletes when its handle
// closes, also when the process ends in any other way.
class Win32UpdateLock final : public UpdateLock {
 public:
  explicit Win32UpdateLock(HANDLE handle) : file_(handle) {}

 private:
  win32::Handle file_;
};

// ReplaceKeepingBackup where no file has the backup name.
FileStatus PutInPlace(const Bytes& target, const Bytes& replacement, const Bytes& backup,
                      ReplaceStep* failed) {
  // ReplaceFile gives the replacement the previous file's attributes and security; failing to
  // carry those over must not cost the user the new book.
  const SystemPath targetPath(target);
  const SystemPath replacementPath(replacement);
  const SystemPath backupPath(backup);
  const bool replaced =
      targetPath.extended() || replacementPath.extended() || backupPath.extended()
          ? ReplaceFileW(targetPath.wide().c_str(), replacementPath.wide().c_str(),
                         backupPath.wide().c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)
          : ReplaceFileA(targetPath.ansi(), replacementPath.ansi(), backupPath.ansi(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (replaced)
    return FileStatus::Ok();
  const FileStatus status = LastError();
  switch (status.code()) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
      // The previous file still has its name; the replacement could not take it.
      *failed = ReplaceStep::kPutInPlace;
      break;
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      // The previous file went under the backup name and the replacement could not follow
      // into its place: the previous file goes back, so that the name is never left empty.
      *failed = Move(backup, target) ? ReplaceStep::kPutInPlace : ReplaceStep::kPutBack;
      break;
    default:
      // Nothing has moved (ERROR_UNABLE_TO_REMOVE_REPLACED and every other error).
      *failed = ReplaceStep::kKeepBackup;
      break;
  }
  return status;
}

class Win32FileSystem final : public FileSystem {
 public:
  FileStatus OpenForReading(const Bytes& path, Sharing sharing,
                            std::unique_ptr<InputFile>* file) override {
    const DWORD share = sharing == Sharing::kAllowRead ? FILE_SHARE_READ : 0;
    const HANDLE handle = OpenFile(path, GENERIC_READ, share, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle == INVALID_HANDLE_VALUE)
      return LastError();
    *file = std::make_unique<Win32InputFile>(handle);
    return FileStatus::Ok();
  }

  FileStatus CreateBeside(const Bytes& target, std::unique_ptr<OutputFile>* file,
                          Bytes* path) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const Bytes candidate = NewNameBeside(target, ".tmp");
      const HANDLE handle =
          OpenFile(candidate, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
      if (handle != INVALID_HANDLE_VALUE) {
        *file = std::make_unique<Win32OutputFile>(handle);
        *path = candidate;
        return FileStatus::Ok();
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        return LastError();
    }
    return FileStatus::Code(ERROR_FILE_EXISTS);
  }

  FileStatus FindFile(const Bytes& path, bool* found) override {
    const DWORD attributes = AttributesOf(path);
    *found = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return FileStatus::Ok();
    // A name that names nothing, however it fails to, is no failure to look.
    switch (const FileStatus status = LastError(); status.code()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_PATHNAME:
      case ERROR_DIRECTORY:
        return FileStatus::Ok();
      default:
        return status;
    }
  }

  FileStatus RemoveFile(const Bytes& path) override {
    const SystemPath name(path);
    const BOOL deleted =
        name.extended() ? DeleteFileW(name.wide().c_str()) : DeleteFileA(name.ansi());
    return deleted ? FileStatus::Ok() : LastError();
  }

  FileStatus RenameFile(const Bytes& from, const Bytes& to) override {
    return Move(from, to) ? FileStatus::Ok() : LastError();
  }

  FileStatus ReplaceKeepingBackup(const Bytes& target, const Bytes& replacement,
                                  const Bytes& backup, ReplaceStep* failed) override {
    // An older file under the backup name is set aside, and deleted only once the replacement
    // is in place: a swap that fails leaves it under its name.
    Bytes aside;
    if (FileExists(backup)) {
      aside = NewNameBeside(target, ".bak");
      if (!Move(backup, aside)) {
        *failed = ReplaceStep::kSetAsideBackup;
        return LastError();
      }
    }
    const FileStatus status = PutInPlace(target, replacement, backup, failed);
    if (!aside.empty()) {
      // Where the previous file is under the backup name alone, the older one cannot go back.
      if (status.ok())
        (void)RemoveFile(aside);
      else if (*failed != ReplaceStep::kPutBack)
        (void)Move(aside, backup);
    }
    return status;
  }

  FileStatus HoldForUpdate(const Bytes& path, std::unique_ptr<UpdateLock>* lock, Bytes* file,
                           Bytes* lockFile, const std::function<void()>& waiting) override {
    *file = FileBehindLinks(path);
    bool shortened = false;
    Bytes lockPath = LockPathOf(*file, shortened);
    const ULONGLONG start = GetTickCount64();
    bool refusing = false;  // the lock file refused this run every time since refusedSince
    ULONGLONG refusedSince = 0;
    bool told = false;
    for (;;) {
      // A folder or a link under the lock file's name is never opened, let alone deleted on
      // closing: it is in the way. (Should one come meanwhile, the link itself is opened.)
      const DWORD attributes = AttributesOf(lockPath);
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        *lockFile = lockPath;
        return FileStatus::Code(ERROR_ACCESS_DENIED);
      }
      const HANDLE handle = OpenFile(lockPath, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                         FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT);
      if (handle != INVALID_HANDLE_VALUE) {
        *lock = std::make_unique<Win32UpdateLock>(handle);
        return FileStatus::Ok();
      }
      const FileStatus status = LastError();
      // A name too long for the file system: Windows says so, Wine that it finds no such file
      // (which a file opened always cannot otherwise be).
      if (!shortened &&
          (status.code() == ERROR_FILENAME_EXCED_RANGE || status.code() == ERROR_INVALID_NAME ||
           status.code() == ERROR_FILE_NOT_FOUND)) {
        shortened = true;
        lockPath = LockPathOf(*file, shortened);
        continue;
      }
      // Another run holds the lock file, or it is being deleted as that run lets it go; one that
      // refuses this run for longer is no run's (read-only, or closed to this user).
      const ULONGLONG now = GetTickCount64();
      const bool refused = status.code() == ERROR_ACCESS_DENIED && FileExists(lockPath);
      if (refused && !refusing)
        refusedSince = now;
      refusing = refused;
      if (refusing && now - refusedSince >= kHoldNoticeMilliseconds) {
        *lockFile = lockPath;
        return status;
      }
      if (!refused && status.code() != ERROR_SHARING_VIOLATION)
        return status;
      const ULONGLONG waited = now - start;
      if (waited >= kHoldWaitMilliseconds)
        return FileStatus::Code(ERROR_SHARING_VIOLATION);
      if (!told && waited >= kHoldNoticeMilliseconds) {
        told = true;
        if (waiting)
          waiting();
      }
      Sleep(50);
    }
  }

  Bytes AbsolutePath(const Bytes& path) override {
    const std::wstring wide = Wide(path);
    if (wide.empty())
      return path;
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
      return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
      return path;
    full.resize(length);
    return Ansi(full).value_or(path);
  }

  Bytes FolderSeparators() override { return "\\:/"; }

  // Ordinal comparison with the system's upper-case table is how the file system itself matches
  // names; a linguistic comparison would also match names that the file system tells apart.
  bool SameFileName(const Bytes& a, const Bytes& b) override {
    const std::wstring wideA = Wide(a);
    const std::wstring wideB = Wide(b);
    if (wideA.empty() || wideB.empty())
      return a == b;
    return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
  }

  // The same path once resolved (letter case, "." and ".." aside), or the same file by its volume
  // and index: a file has other names too (its short name, a hard link, another drive or share
  // for its folder). Opened only to be looked at, a file opens whatever another program that
  // holds it lets others do.
  bool SameFile(const Bytes& a, const Bytes& b) override {
    if (SameFileName(AbsolutePath(a), AbsolutePath(b)))
      return true;
    const auto identity = [](const Bytes& path) -> std::optional<BY_HANDLE_FILE_INFORMATION> {
      const win32::Handle file(OpenFile(path, FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
      BY_HANDLE_FILE_INFORMATION information{};
      if (!file.valid() || !GetFileInformationByHandle(file.get(), &information))
        return std::nullopt;
      return information;
    };
    const auto first = identity(a);
    const auto second = identity(b);
    return first && second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
           first->nFileIndexHigh == second->nFileIndexHigh &&
           first->nFileIndexLow == second->nFileIndexLow;
  }

  // The ANSI functions take names in the ANSI code page, as they take the contents.
  std::vector<ByteRange> FileNameLeadByteRanges() override { return win32::AnsiLeadByteRanges(); }
};

}  // namespace

win32::Handle::~Handle() {
  if (valid())
    CloseHandle(handle_);
}

bool win32::Handle::valid() const {
  return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
}

bool win32::Handle::Close() {
  return CloseHandle(std::exchange(handle_, nullptr)) != 0;
}

std::vector<ByteRange> win32::AnsiLeadByteRanges() {
  std::vector<ByteRange> ranges;
  CPINFO info{};
  if (GetSystemMetrics(SM_DBCSENABLED) == 0 || !GetCPInfo(CP_ACP, &info))
    return ranges;
  // Pairs of bounds, ended by a pair of zeros.
  for (int i = 0; i + 1 < MAX_LEADBYTES; i += 2) {
    if (info.LeadByte[i] == 0 && info.LeadByte[i + 1] == 0)
      break;
    ranges.push_back({info.LeadByte[i], info.LeadByte[i + 1]});
  }
  return ranges;
}

FileSystem& SystemFileSystem() {
  static Win32FileSystem files;
  return files;
}

}  // namespace selvane::platform
