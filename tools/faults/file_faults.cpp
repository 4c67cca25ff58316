// A test library, loaded with LD_PRELOAD into the Linux program: it makes the Nth call of a libc
// file function fail with a chosen error, or ends or stops the process before or after it.
//
//   SELVANE_FAULTS="function:n:action[,function:n:action...]"
//     action: an error name (EIO, ENOSPC, EACCES, EINTR, EAGAIN, EPERM, ...); "short" (write
//     only: half the bytes are written); "kill-before", "kill-after" (SIGKILL); "stop-before",
//     "stop-after" (SIGSTOP, for a test that holds the process in the middle of its run).
//   SELVANE_FAULT_COUNTS=path   at exit, appends "function count" lines for the calls made.
//   SELVANE_FAULT_NO_TMPFILE=1  open with O_TMPFILE fails as on a file system without it.
//
// Calls on standard input, output and error are neither counted nor failed: they carry the
// program's dialogue, not its files.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Each value is an index into kNames and counts, so a new function needs its name at the same
// place in kNames. kFunctionCount is the size of both and also stands for an unknown name while
// the settings are read.
enum Function {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kFsync,
  kFlock,
  kFstat,
  kStat,
  kLstat,
  kAccess,
  kRename,
  kRenameat2,
  kLink,
  kLinkat,
  kUnlink,
  kChmod,
  kFchmod,
  kFchown,
  kMkdir,
  kOpendir,
  kReaddir,
  kReadlink,
  kFunctionCount,
};

constexpr const char* kNames[kFunctionCount] = {
    "open",   "read",   "write",  "close",     "fsync",   "flock",    "fstat",  "stat",
    "lstat",  "access", "rename", "renameat2", "link",    "linkat",   "unlink", "chmod",
    "fchmod", "fchown", "mkdir",  "opendir",   "readdir", "readlink",
};

// kNone means that the call runs normally; while the settings are read it also marks an action
// that was not recognised.
enum class Action { kNone, kError, kShort, kKillBefore, kKillAfter, kStopBefore, kStopAfter };

// One planned fault. `nth` counts from 1 and separately for each function; `error` is the errno
// value for kError and 0 for the other actions.
struct Fault {
  Function function;
  long nth;
  Action action;
  int error;
};

// The plan has a fixed size; a ninth item ends the process with a message.
constexpr int kMaxFaults = 8;
Fault faults[kMaxFaults];
int faultCount = 0;
long counts[kFunctionCount];
bool noTmpfile = false;
// False until Start has read the settings, and again while Finish writes its report: calls made
// then go straight through, uncounted.
bool ready = false;

// Gives 0 for a name that is not in the table; no error has that number, so the caller can take it
// as unknown.
int ErrorNamed(const char* name) {
  static const struct {
    const char* name;
    int error;
  } kErrors[] = {
      {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EINTR", EINTR},
      {"EAGAIN", EAGAIN}, {"EPERM", EPERM},   {"EDQUOT", EDQUOT}, {"EROFS", EROFS},
      {"ENOENT", ENOENT}, {"EXDEV", EXDEV},   {"ENOLCK", ENOLCK}, {"EOPNOTSUPP", EOPNOTSUPP},
  };
  for (const auto& known : kErrors) {
    if (strcmp(known.name, name) == 0)
      return known.error;
  }
  return 0;
}

// Ends the process at once, so that a mistake in the settings cannot pass for a run without
// faults. _exit skips the destructors, so Finish appends no counts; stderr is unbuffered, so the
// message is already out.
void Fail(const char* what) {
  fprintf(stderr, "file_faults: %s\n", what);
  _exit(125);
}

// Fills `faults` from the environment; without SELVANE_FAULTS the calls are still counted but none
// is changed.
void ReadSettings() {
  noTmpfile = getenv("SELVANE_FAULT_NO_TMPFILE") != nullptr;
  const char* setting = getenv("SELVANE_FAULTS");
  if (setting == nullptr || *setting == '\0')
    return;
  // strtok_r and the cuts at the colons write into the string, and the one from getenv belongs to
  // the environment. With the final NUL, 511 characters fit.
  char copy[512];
  if (strlen(setting) >= sizeof copy)
    Fail("SELVANE_FAULTS too long");
  strcpy(copy, setting);
  char* save = nullptr;
  for (char* item = strtok_r(copy, ",", &save); item != nullptr;
       item = strtok_r(nullptr, ",", &save)) {
    // The two colons become NULs, which leaves three strings in place: "write:2:EIO" gives
    // "write", "2" and "EIO".
    char* colon = strchr(item, ':');
    char* second = colon ? strchr(colon + 1, ':') : nullptr;
    if (second == nullptr || faultCount == kMaxFaults)
      Fail("SELVANE_FAULTS: expected function:n:action");
    *colon = '\0';
    *second = '\0';
    // atol gives 0 for text that is no number, and the check on `nth` below then refuses it.
    Fault fault{kFunctionCount, atol(colon + 1), Action::kNone, 0};
    for (int f = 0; f < kFunctionCount; ++f) {
      if (strcmp(kNames[f], item) == 0)
        fault.function = static_cast<Function>(f);
    }
    const char* action = second + 1;
    if (strcmp(action, "short") == 0) {
      fault.action = Action::kShort;
    } else if (strcmp(action, "kill-before") == 0) {
      fault.action = Action::kKillBefore;
    } else if (strcmp(action, "kill-after") == 0) {
      fault.action = Action::kKillAfter;
    } else if (strcmp(action, "stop-before") == 0) {
      fault.action = Action::kStopBefore;
    } else if (strcmp(action, "stop-after") == 0) {
      // The error names come last; a name that ErrorNamed does not know leaves the action at
      // kNone, which is refused below.
      fault.action = Action::kStopAfter;
    } else if ((fault.error = ErrorNamed(action)) != 0) {
      fault.action = Action::kError;
    }
    if (fault.function == kFunctionCount || fault.nth < 1 || fault.action == Action::kNone)
      Fail("SELVANE_FAULTS: unknown function, count or action");
    faults[faultCount++] = fault;
  }
}

// Runs when the library is loaded, before main. `ready` is set last, so no call is matched against
// a plan that is half read.
__attribute__((constructor)) void Start() {
  ReadSettings();
  ready = true;
}

// Runs at a normal exit; a process ended by SIGKILL or _exit writes no counts. The file is opened
// for appending, so several processes can report to the same path, and functions that were not
// called appear with 0.
__attribute__((destructor)) void Finish() {
  const char* path = getenv("SELVANE_FAULT_COUNTS");
  if (path == nullptr)
    return;
  // Calls made while the report is written can then neither change the counts nor meet a fault.
  ready = false;
  FILE* out = fopen(path, "a");
  if (out == nullptr)
    return;
  for (int f = 0; f < kFunctionCount; ++f)
    fprintf(out, "%s %ld\n", kNames[f], counts[f]);
  fclose(out);
}

// What the next call of the function is to do, without counting it.
Action Peek(Function function, int* error) {
  if (!ready)
    return Action::kNone;
  for (int i = 0; i < faultCount; ++i) {
    // One more than the calls so far is the number that Next will give to this call, so both find
    // the same fault.
    if (faults[i].function == function && faults[i].nth == counts[function] + 1) {
      *error = faults[i].error;
      return faults[i].action;
    }
  }
  return Action::kNone;
}

// What this call is to do; counts it.
Action Next(Function function, int* error) {
  if (!ready)
    return Action::kNone;
  // A call that is made to fail counts as well: with "write:1:EINTR,write:2:EIO" the first write
  // is interrupted and the retry gets EIO.
  const long nth = ++counts[function];
  // When two items name the same function and number, the earlier one in the setting wins.
  for (int i = 0; i < faultCount; ++i) {
    if (faults[i].function == function && faults[i].nth == nth) {
      *error = faults[i].error;
      return faults[i].action;
    }
  }
  return Action::kNone;
}

// RTLD_NEXT searches the libraries after this one. An ordinary lookup could find the wrapper
// itself, which would then call itself without end. The wrappers keep the result in a static, so
// each name is looked up once.
template <typename Pointer>
Pointer Real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr)
    Fail("a libc function is missing");
  return reinterpret_cast<Pointer>(symbol);
}

// Runs the real call as the fault plans: `failed` is the failure value of the function.
template <typename Result, typename Call>
Result Around(Function function, Result failed, Call call) {
  // An error replaces the real call, which is not made at all. With the "before" actions the
  // signal comes first: SIGKILL ends the process there, while after SIGSTOP the call is made once
  // the process is continued. With the "after" actions the call has had its effect, but the
  // program has not yet seen the result.
  int error = 0;
  const Action action = Next(function, &error);
  switch (action) {
    case Action::kError:
      errno = error;
      return failed;
    case Action::kKillBefore:
      raise(SIGKILL);
      break;
    case Action::kStopBefore:
      raise(SIGSTOP);
      break;
    default:
      break;
  }
  // The flag asks for a short call; write is the wrapper that uses it, the others ignore it.
  const Result result = call(action == Action::kShort);
  // raise may change errno, and the caller must see the value that the real call left.
  const int saved = errno;
  if (action == Action::kKillAfter)
    raise(SIGKILL);
  if (action == Action::kStopAfter)
    raise(SIGSTOP);
  errno = saved;
  return result;
}

// A negative descriptor is not a standard one: such a call is counted and reaches the real
// function, which reports the error.
bool IsStandard(int fd) {
  return fd >= 0 && fd <= 2;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const auto real = Real<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  // The mode is passed only with these flags, and reading an argument that is not there is
  // undefined. O_TMPFILE consists of several bits, among them O_DIRECTORY, so the whole value is
  // compared: a test for any common bit would also match a plain open of a folder.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    // A mode_t passed through "..." may be promoted to int, so it is read as an int.
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return Around(kOpen, -1, [&](bool) {
    // Checked inside the call, so the attempt is counted as an open, and a fault planned for this
    // number comes first.
    if (noTmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return real(path, flags, mode);
  });
}

ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
  if (IsStandard(fd))
    return real(fd, buffer, count);
  // The failure value is an ssize_t because Around takes its result type from it; a plain -1 would
  // make that int and could cut off a large count.
  return Around(kRead, ssize_t{-1}, [&](bool) { return real(fd, buffer, count); });
}

ssize_t write(int fd, const void* data, size_t count) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (IsStandard(fd))
    return real(fd, data, count);
  return Around(kWrite, ssize_t{-1}, [&](bool shortWrite) {
    // Half is rounded down: 9 bytes become 4. A single byte is written whole, as half of it would
    // be nothing.
    return real(fd, data, shortWrite && count > 1 ? count / 2 : count);
  });
}

int close(int fd) {
  static const auto real = Real<int (*)(int)>("close");
  if (IsStandard(fd))
    return real(fd);
  // For a planned EINTR the descriptor is closed here, and Around then reports the failure without
  // a second close. Peek leaves the count alone, so Around still finds the same fault.
  int error = 0;
  // Linux lets the descriptor go before it reports an interrupted close.
  if (const Action action = Peek(kClose, &error); action == Action::kError && error == EINTR)
    real(fd);
  return Around(kClose, -1, [&](bool) { return real(fd); });
}

// A planned error skips the real fsync, so this call forces nothing to the disk.
int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  return Around(kFsync, -1, [&](bool) { return real(fd); });
}

// EAGAIN here looks to a caller that uses LOCK_NB like a lock held by another process.
int flock(int fd, int operation) {
  static const auto real = Real<int (*)(int, int)>("flock");
  return Around(kFlock, -1, [&](bool) { return real(fd, operation); });
}

int fstat(int fd, struct stat* info) {
  static const auto real = Real<int (*)(int, struct stat*)>("fstat");
  if (IsStandard(fd))
    return real(fd, info);
  return Around(kFstat, -1, [&](bool) { return real(fd, info); });
}

int stat(const char* path, struct stat* info) {
  static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
  return Around(kStat, -1, [&](bool) { return real(path, info); });
}

int lstat(const char* path, struct stat* info) {
  static const auto real = Real<int (*)(const char*, struct stat*)>("lstat");
  return Around(kLstat, -1, [&](bool) { return real(path, info); });
}

int access(const char* path, int mode) {
  static const auto real = Real<int (*)(const char*, int)>("access");
  return Around(kAccess, -1, [&](bool) { return real(path, mode); });
}

// "kill-before" leaves both names as they were; "kill-after" leaves the rename done with nothing
// after it, so a test can look at the folder on either side of the step.
int rename(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  return Around(kRename, -1, [&](bool) { return real(from, to); });
}

// Counted apart from rename: a fault planned for "rename" does not touch this call, and the same
// holds for link and linkat.
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return Around(kRenameat2, -1, [&](bool) { return real(fromFolder, from, toFolder, to, flags); });
}

int link(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("link");
  return Around(kLink, -1, [&](bool) { return real(from, to); });
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return Around(kLinkat, -1, [&](bool) { return real(fromFolder, from, toFolder, to, flags); });
}

int unlink(const char* path) {
  static const auto real = Real<int (*)(const char*)>("unlink");
  return Around(kUnlink, -1, [&](bool) { return real(path); });
}

int chmod(const char* path, mode_t mode) {
  static const auto real = Real<int (*)(const char*, mode_t)>("chmod");
  return Around(kChmod, -1, [&](bool) { return real(path, mode); });
}

int fchmod(int fd, mode_t mode) {
  static const auto real = Real<int (*)(int, mode_t)>("fchmod");
  return Around(kFchmod, -1, [&](bool) { return real(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
  static const auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
  return Around(kFchown, -1, [&](bool) { return real(fd, owner, group); });
}

int mkdir(const char* path, mode_t mode) {
  static const auto real = Real<int (*)(const char*, mode_t)>("mkdir");
  return Around(kMkdir, -1, [&](bool) { return real(path, mode); });
}

DIR* opendir(const char* path) {
  static const auto real = Real<DIR* (*)(const char*)>("opendir");
  // The cast gives Around the pointer type for its result; a bare nullptr would make it
  // std::nullptr_t.
  return Around(kOpendir, static_cast<DIR*>(nullptr), [&](bool) { return real(path); });
}

struct dirent* readdir(DIR* folder) {
  static const auto real = Real<struct dirent* (*)(DIR*)>("readdir");
  // Null means the end of the folder when errno is unchanged and a failure when it is set, so the
  // errno that Around passes on is part of the answer.
  return Around(kReaddir, static_cast<struct dirent*>(nullptr), [&](bool) { return real(folder); });
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  static const auto real = Real<ssize_t (*)(const char*, char*, size_t)>("readlink");
  // On a planned error the buffer is left untouched.
  return Around(kReadlink, ssize_t{-1}, [&](bool) { return real(path, buffer, size); });
}

}  // extern "C"
