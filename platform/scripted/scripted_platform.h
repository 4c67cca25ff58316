// A platform for tests: dialogs and message boxes answer from queues and record what they
// showed, the registry lives in memory, the clock stands still, and the files are the system's
// own (or those of a given file system), except that any single file call can be made to fail
// with a chosen error code.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace selvane::platform {

enum class FileCall {
  kOpenForReading,
  kRead,
  kCloseInput,
  kCreateBeside,
  kWrite,
  kFlush,
  kCloseOutput,
  kRemoveFile,
  kRenameFile,
  kReplaceKeepingBackup,
  kHoldForUpdate,
  kFindFile,
};

class ScriptedPlatform final : public Platform {
 public:
  ScriptedPlatform();
  // Files from `files`, which must outlive the platform (the fuzz targets serve them from memory).
  explicit ScriptedPlatform(FileSystem& files);
  ~ScriptedPlatform() override;

  // ---- The script

  CommandLine commandLine = std::vector<Bytes>{};
  Bytes executablePath = "/usr/bin/selvane-import";
  LocalTime now{2026, 3, 7, 9, 5};
  std::vector<ByteRange> leadByteRanges;
  // The lead bytes of file names; those of the contents when not set, as on Windows.
  std::optional<std::vector<ByteRange>> fileNameLeadByteRanges;

  bool userAtHand = true;
  // The ANSI code page's forms of Unicode; code page 932's when not set (a Japanese system).
  std::optional<std::vector<std::uint16_t>> ansiForms;
  std::atomic<int> formsAsked = 0;  // the blocks of the forms table asked for (by any thread)

  // A dialog's answer: the path it returns, or nothing for cancel.
  void QueueOpenDialog(std::optional<Bytes> answer) { openAnswers_.push_back(std::move(answer)); }
  void QueueSaveDialog(std::optional<Bytes> answer) { saveAnswers_.push_back(std::move(answer)); }
  // A box with only OK answers OK by itself; any other box takes the next queued answer.
  void QueueAnswer(BoxAnswer answer) { boxAnswers_.push_back(answer); }

  // The `nth` call of that kind (counted from 1) fails with `code`; for kReplaceKeepingBackup
  // `step` is the step that fails (kPutBack leaves the target under the backup name alone, as a
  // system would where both renames fail).
  void FailCall(FileCall call, int code, int nth = 1, ReplaceStep step = ReplaceStep::kKeepBackup);
  // The `nth` write stores one byte less than it was given and reports that, without an error.
  void ShortenWrite(int nth = 1);

  // The registry of the current user: key path ("Software\...", letter case as written) to its
  // values by name.
  std::map<Bytes, std::map<Bytes, RegistryValue>> registry;
  bool registryCreateFails = false;
  // Keys that can be opened for reading only.
  std::vector<Bytes> readOnlyKeys;

  // ---- What happened

  struct DialogShown {
    bool open = false;
    FileDialogSettings settings;
    Bytes fileNameBefore;
  };
  std::vector<DialogShown> dialogs;
  std::vector<MessageBoxSettings> boxes;
  std::vector<ScreenText> notes;
  std::vector<ScreenText> output;                                 // what WriteOutputLine was given
  std::vector<ScreenText> statuses;                               // what ShowStatus was given
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;  // ShowProgress: read, total
  std::optional<MainWindowSettings> window;
  bool closedByProgram = false;  // the program closed its window
  bool cameOnScreen = false;     // the window was shown, and its OnShow called
  bool leftOpen = false;         // after OnShow the window stayed until the user closed it
  int openKeys = 0;              // registry keys open right now
  int openFiles = 0;             // files open right now
  // Calls that the script did not expect (a dialog or a question without a queued answer).
  std::vector<std::string> unexpected;

  // ---- Platform

  FileStatus OpenForReading(const Bytes& path, Sharing sharing,
                            std::unique_ptr<InputFile>* file) override;
  FileStatus CreateBeside(const Bytes& target, std::unique_ptr<OutputFile>* file,
                          Bytes* path) override;
  FileStatus FindFile(const Bytes& path, bool* found) override;
  FileStatus RemoveFile(const Bytes& path) override;
  FileStatus RenameFile(const Bytes& from, const Bytes& to) override;
  FileStatus ReplaceKeepingBackup(const Bytes& target, const Bytes& replacement,
                                  const Bytes& backup, ReplaceStep* failed) override;
  FileStatus HoldForUpdate(const Bytes& path, std::unique_ptr<UpdateLock>* lock, Bytes* file,
                           Bytes* lockFile, const std::function<void()>& waiting) override;
  Bytes AbsolutePath(const Bytes& path) override;
  Bytes FolderSeparators() override;
  bool SameFileName(const Bytes& a, const Bytes& b) override;
  bool SameFile(const Bytes& a, const Bytes& b) override { return files_.SameFile(a, b); }
  std::vector<ByteRange> FileNameLeadByteRanges() override {
    return fileNameLeadByteRanges.value_or(leadByteRanges);
  }

  void RunMainWindow(const MainWindowSettings& settings, MainWindowEvents& events) override;
  void CloseMainWindow() override;
  bool RunOpenDialog(const FileDialogSettings& settings, Bytes* fileName) override;
  bool RunSaveDialog(const FileDialogSettings& settings, Bytes* fileName) override;
  BoxAnswer ShowMessageBox(const MessageBoxSettings& settings) override;
  std::unique_ptr<RegistryKey> CreateCurrentUserKey(const Bytes& path) override;
  std::unique_ptr<RegistryKey> OpenCurrentUserKey(const Bytes& path) override;
  CommandLine ProcessCommandLine() override { return commandLine; }
  Bytes ExecutablePath() override { return executablePath; }
  LocalTime Now() override { return now; }
  std::vector<ByteRange> LeadByteRanges() override { return leadByteRanges; }
  bool UserAtHand() override { return userAtHand; }
  void ShowNote(const ScreenText& text) override { notes.push_back(text); }
  void WriteOutputLine(const ScreenText& line) override { output.push_back(line); }
  void ShowStatus(const ScreenText& text) override { statuses.push_back(text); }
  void ShowProgress(std::uint64_t read, std::uint64_t total) override {
    progress.emplace_back(read, total);
  }
  std::vector<std::uint16_t> AnsiFormsOfUnicode(char16_t first, std::size_t count) override;

  // The fault planned for this call, if any; counts the call. Used by the file wrappers.
  struct Fault {
    int code = 0;
    bool shortWrite = false;
    ReplaceStep step = ReplaceStep::kKeepBackup;
  };
  std::optional<Fault> NextCall(FileCall call);

 private:
  bool RunDialog(bool open, const FileDialogSettings& settings, Bytes* fileName);
  // Whether the key, or a key below it, is in the registry.
  bool KeyExists(const Bytes& path) const;

  FileSystem& files_;
  std::deque<std::optional<Bytes>> openAnswers_;
  std::deque<std::optional<Bytes>> saveAnswers_;
  std::deque<BoxAnswer> boxAnswers_;
  std::map<FileCall, int> callCounts_;
  std::multimap<std::pair<FileCall, int>, Fault> faults_;
};

}  // namespace selvane::platform
