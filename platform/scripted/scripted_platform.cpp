/*
 * Puts a scripted layer between the program and a real file system, and plays the user, the window
 * and the registry from data that a test sets up beforehand. A file call that has a FileCall kind
 * first goes through NextCall, which counts it and returns the fault planned for that count;
 * without one, the call passes on to files_. Opened files come back inside wrappers that send
 * their reads, writes, flushes and closes through the same counters. Wrappers and keys hold a
 * reference to the platform and adjust its open counts, so they must be destroyed before it.
 */
#include "platform/scripted/scripted_platform.h"

#ifndef _WIN32
#include "platform/posix/locale.h"
#endif

#include <algorithm>

namespace selvane::platform {
namespace {

// Folds a to z only and leaves other bytes alone, so the result doesn't depend on the locale. The
// argument is a copy, so the caller's text keeps its spelling.
Bytes Upper(Bytes text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A non-null file_ means the file still counts in openFiles: the constructor adds one, and either
// Close or the destructor takes it off, not both.
class ScriptedInputFile final : public InputFile {
 public:
  ScriptedInputFile(ScriptedPlatform& system, std::unique_ptr<InputFile> file)
      : system_(system), file_(std::move(file)) {
    ++system_.openFiles;
  }
  ~ScriptedInputFile() override {
    if (file_)
      --system_.openFiles;
  }

  FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    if (const auto fault = system_.NextCall(FileCall::kRead)) {
      *count = 0;
      // The real file isn't touched, so its position stays and a repeated read gets the data that
      // this one would have got.
      return FileStatus::Code(fault->code);
    }
    return file_->Read(buffer, capacity, count);
  }

  FileStatus Close() override {
    // The fault is looked up first but held back until the real file is closed. A scripted close
    // failure therefore changes just the status returned: the handle is still released and
    // openFiles still goes down.
    const std::optional<ScriptedPlatform::Fault> fault = system_.NextCall(FileCall::kCloseInput);
    const FileStatus status = file_->Close();
    // Tells the destructor that this file has already been taken off the count.
    file_.reset();
    --system_.openFiles;
    return fault ? FileStatus::Code(fault->code) : status;
  }

 private:
  ScriptedPlatform& system_;
  std::unique_ptr<InputFile> file_;
};

class ScriptedOutputFile final : public OutputFile {
 public:
  ScriptedOutputFile(ScriptedPlatform& system, std::unique_ptr<OutputFile> file)
      : system_(system), file_(std::move(file)) {
    ++system_.openFiles;
  }
  ~ScriptedOutputFile() override {
    if (file_)
      --system_.openFiles;
  }

  FileStatus Write(const char* data, std::size_t size, std::size_t* written) override {
    if (const auto fault = system_.NextCall(FileCall::kWrite)) {
      // A short write isn't an error here: it goes on to the real file with one byte less, 9 of 10
      // for example, and returns that file's own status and count.
      if (!fault->shortWrite) {
        *written = 0;
        return FileStatus::Code(fault->code);
      }
      // An empty write stays empty; taking one from zero would wrap round to the largest size_t.
      if (size > 0)
        --size;
    }
    return file_->Write(data, size, written);
  }

  FileStatus Flush() override {
    if (const auto fault = system_.NextCall(FileCall::kFlush))
      return FileStatus::Code(fault->code);
    return file_->Flush();
  }

  FileStatus Close() override {
    const std::optional<ScriptedPlatform::Fault> fault = system_.NextCall(FileCall::kCloseOutput);
    const FileStatus status = file_->Close();
    file_.reset();
    --system_.openFiles;
    return fault ? FileStatus::Code(fault->code) : status;
  }

 private:
  ScriptedPlatform& system_;
  std::unique_ptr<OutputFile> file_;
};

// A key is just its path: lookups go to the platform's registry map each time, so changes a test
// makes to the map show through keys that are already open.
class ScriptedKey final : public RegistryKey {
 public:
  ScriptedKey(ScriptedPlatform& system, Bytes path) : system_(system), path_(std::move(path)) {
    ++system_.openKeys;
  }
  ~ScriptedKey() override { --system_.openKeys; }

  std::unique_ptr<RegistryKey> OpenSubKey(const Bytes& name, KeyAccess access) override {
    const Bytes path = path_ + "\\" + name;
    const Bytes upper = Upper(path);
    // A key also exists when only something below it is listed: with "Software\A\B" in the map,
    // "Software\A" opens. The added backslash keeps "Software\Ab" from counting as a key below
    // "Software\A".
    const bool exists =
        std::any_of(system_.registry.begin(), system_.registry.end(), [&](const auto& key) {
          const Bytes other = Upper(key.first);
          return other == upper || other.rfind(upper + "\\", 0) == 0;
        });
    if (!exists)
      return nullptr;
    // The comparison is with the whole path, so a read-only entry doesn't extend to the keys below
    // it.
    if (access == KeyAccess::kFull &&
        std::any_of(system_.readOnlyKeys.begin(), system_.readOnlyKeys.end(),
                    [&](const Bytes& key) { return Upper(key) == upper; })) {
      return nullptr;
    }
    return std::make_unique<ScriptedKey>(system_, path);
  }

  std::optional<RegistryValue> QueryValue(const Bytes& name) override {
    for (const auto& [key, values] : system_.registry) {
      // The loop goes on after a match without the value, because the map can hold one key under
      // two spellings that differ in letter case.
      if (Upper(key) != Upper(path_))
        continue;
      for (const auto& [valueName, value] : values) {
        if (Upper(valueName) == Upper(name))
          return value;
      }
    }
    return std::nullopt;
  }

 private:
  ScriptedPlatform& system_;
  Bytes path_;
};

}  // namespace

ScriptedPlatform::ScriptedPlatform() : files_(SystemFileSystem()) {}
ScriptedPlatform::ScriptedPlatform(FileSystem& files) : files_(files) {}
ScriptedPlatform::~ScriptedPlatform() = default;

void ScriptedPlatform::FailCall(FileCall call, int code, int nth, ReplaceStep step) {
  faults_.insert({{call, nth}, Fault{code, false, step}});
}

void ScriptedPlatform::ShortenWrite(int nth) {
  // Code 0 is never reported: Write checks shortWrite before it would use the code.
  faults_.insert({{FileCall::kWrite, nth}, Fault{0, true, ReplaceStep::kKeepBackup}});
}

// Counts run per kind from the platform's construction, not from when the fault was planned. After
// one write, a fault planned with nth 2 hits the very next write, and one with nth 1 never fires.
// Since a count never comes back, a fault needs no removal after use.
std::optional<ScriptedPlatform::Fault> ScriptedPlatform::NextCall(FileCall call) {
  const int count = ++callCounts_[call];
  const auto fault = faults_.find({call, count});
  if (fault == faults_.end())
    return std::nullopt;
  return fault->second;
}

FileStatus ScriptedPlatform::OpenForReading(const Bytes& path, Sharing sharing,
                                            std::unique_ptr<InputFile>* file) {
  // A planned failure returns before the real open, so *file stays as the caller had it and
  // openFiles doesn't change.
  if (const auto fault = NextCall(FileCall::kOpenForReading))
    return FileStatus::Code(fault->code);
  std::unique_ptr<InputFile> real;
  const FileStatus status = files_.OpenForReading(path, sharing, &real);
  if (status.ok())
    *file = std::make_unique<ScriptedInputFile>(*this, std::move(real));
  return status;
}

FileStatus ScriptedPlatform::CreateBeside(const Bytes& target, std::unique_ptr<OutputFile>* file,
                                          Bytes* path) {
  if (const auto fault = NextCall(FileCall::kCreateBeside))
    return FileStatus::Code(fault->code);
  std::unique_ptr<OutputFile> real;
  const FileStatus status = files_.CreateBeside(target, &real, path);
  if (status.ok())
    *file = std::make_unique<ScriptedOutputFile>(*this, std::move(real));
  return status;
}

FileStatus ScriptedPlatform::FindFile(const Bytes& path, bool* found) {
  if (const auto fault = NextCall(FileCall::kFindFile)) {
    *found = false;
    return FileStatus::Code(fault->code);
  }
  return files_.FindFile(path, found);
}

FileStatus ScriptedPlatform::RemoveFile(const Bytes& path) {
  if (const auto fault = NextCall(FileCall::kRemoveFile))
    return FileStatus::Code(fault->code);
  return files_.RemoveFile(path);
}

FileStatus ScriptedPlatform::RenameFile(const Bytes& from, const Bytes& to) {
  if (const auto fault = NextCall(FileCall::kRenameFile))
    return FileStatus::Code(fault->code);
  return files_.RenameFile(from, to);
}

FileStatus ScriptedPlatform::ReplaceKeepingBackup(const Bytes& target, const Bytes& replacement,
                                                  const Bytes& backup, ReplaceStep* failed) {
  // The real replacement doesn't run on a fault. The moves that imitate kPutBack go straight to
  // files_, so they neither use up counts nor meet faults planned for kRemoveFile and kRenameFile.
  if (const auto fault = NextCall(FileCall::kReplaceKeepingBackup)) {
    *failed = fault->step;
    // Where even the way back failed, the previous file is under the backup name alone, which
    // an older file there gave way to.
    if (fault->step == ReplaceStep::kPutBack) {
      (void)files_.RemoveFile(backup);
      (void)files_.RenameFile(target, backup);
    }
    return FileStatus::Code(fault->code);
  }
  return files_.ReplaceKeepingBackup(target, replacement, backup, failed);
}

std::vector<std::uint16_t> ScriptedPlatform::AnsiFormsOfUnicode(char16_t first, std::size_t count) {
  // Code page 932's, as a Japanese Windows gives them, whatever the locale the tests run in.
#ifdef _WIN32
  static const std::vector<std::uint16_t> cp932 =
      SystemCharacterSets().AnsiFormsOfUnicode(0, 0x10000);
#else
  // Built once, on the first call, and shared by all platforms; the language makes this
  // initialization safe when several threads arrive together.
  static const std::vector<std::uint16_t> cp932 = AnsiFormsOfUnicodeIn("CP932", 0, 0x10000);
#endif
  ++formsAsked;
  const std::vector<std::uint16_t>& forms = ansiForms ? *ansiForms : cp932;
  // Both ends are clamped to the table, so the result can be shorter than count: with 0x10000
  // forms, asking for 0x200 from 0xFF00 gives 0x100. A start beyond a short ansiForms gives an
  // empty result.
  const std::size_t begin = std::min<std::size_t>(first, forms.size());
  const std::size_t end = std::min(begin + count, forms.size());
  return std::vector<std::uint16_t>(forms.begin() + static_cast<std::ptrdiff_t>(begin),
                                    forms.begin() + static_cast<std::ptrdiff_t>(end));
}

FileStatus ScriptedPlatform::HoldForUpdate(const Bytes& path, std::unique_ptr<UpdateLock>* lock,
                                           Bytes* file, Bytes* lockFile,
                                           const std::function<void()>& waiting) {
  // A planned failure comes at once: waiting isn't called, and neither the lock nor the two paths
  // are set.
  if (const auto fault = NextCall(FileCall::kHoldForUpdate))
    return FileStatus::Code(fault->code);
  return files_.HoldForUpdate(path, lock, file, lockFile, waiting);
}

Bytes ScriptedPlatform::AbsolutePath(const Bytes& path) {
  return files_.AbsolutePath(path);
}

Bytes ScriptedPlatform::FolderSeparators() {
  return files_.FolderSeparators();
}

bool ScriptedPlatform::SameFileName(const Bytes& a, const Bytes& b) {
  return files_.SameFileName(a, b);
}

void ScriptedPlatform::RunMainWindow(const MainWindowSettings& settings, MainWindowEvents& events) {
  window = settings;
  // Cleared before OnCreate so that a close from an earlier run doesn't end this one.
  closedByProgram = false;
  cameOnScreen = false;
  leftOpen = false;
  // The events run directly on the caller's stack, with no message loop. A close during OnCreate
  // ends the run before the window counts as shown, so OnShow isn't called.
  events.OnCreate();
  if (closedByProgram)
    return;
  cameOnScreen = true;
  events.OnShow();
  leftOpen = !closedByProgram;
}

void ScriptedPlatform::CloseMainWindow() {
  // Only a flag: the handler that calls this runs to its end, and RunMainWindow looks at the flag
  // afterwards.
  closedByProgram = true;
}

bool ScriptedPlatform::RunOpenDialog(const FileDialogSettings& settings, Bytes* fileName) {
  return RunDialog(true, settings, fileName);
}

bool ScriptedPlatform::RunSaveDialog(const FileDialogSettings& settings, Bytes* fileName) {
  return RunDialog(false, settings, fileName);
}

bool ScriptedPlatform::RunDialog(bool open, const FileDialogSettings& settings, Bytes* fileName) {
  // Recorded before an answer is looked for, so an unexpected or cancelled dialog is listed too,
  // with the file name as it was before any answer replaced it.
  dialogs.push_back({open, settings, *fileName});
  auto& answers = open ? openAnswers_ : saveAnswers_;
  if (answers.empty()) {
    unexpected.push_back(open ? "open dialog" : "save dialog");
    return false;
  }
  // Copied, since pop_front destroys the element that front refers to.
  const std::optional<Bytes> answer = answers.front();
  answers.pop_front();
  // A queued cancel uses up its place in the queue and leaves *fileName unchanged, but isn't noted
  // as unexpected.
  if (!answer)
    return false;
  *fileName = *answer;
  return true;
}

BoxAnswer ScriptedPlatform::ShowMessageBox(const MessageBoxSettings& settings) {
  boxes.push_back(settings);
  // A single button answers for itself, whichever it is, and takes nothing from the queue, so
  // tests queue answers for real questions only.
  if (settings.buttons.size() == 1)
    return settings.buttons[0].answer;
  if (boxAnswers_.empty()) {
    unexpected.push_back("message box " + settings.message.Flat());
    return BoxAnswer::kClosed;
  }
  const BoxAnswer answer = boxAnswers_.front();
  boxAnswers_.pop_front();
  return answer;
}

std::unique_ptr<RegistryKey> ScriptedPlatform::CreateCurrentUserKey(const Bytes& path) {
  if (registryCreateFails)
    return nullptr;
  // The check ignores letter case, so creating a key under another spelling doesn't add a second
  // entry. A key that exists only through one below it gets no entry of its own either.
  if (!KeyExists(path))
    registry[path];
  return std::make_unique<ScriptedKey>(*this, path);
}

std::unique_ptr<RegistryKey> ScriptedPlatform::OpenCurrentUserKey(const Bytes& path) {
  if (!KeyExists(path))
    return nullptr;
  return std::make_unique<ScriptedKey>(*this, path);
}

bool ScriptedPlatform::KeyExists(const Bytes& path) const {
  return std::any_of(registry.begin(), registry.end(), [&](const auto& key) {
    return Upper(key.first) == Upper(path) || Upper(key.first).rfind(Upper(path) + "\\", 0) == 0;
  });
}

}  // namespace selvane::platform
