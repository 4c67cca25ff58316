// The seam between the tool and the operating system.
//
// Everything the tool needs from the system (its window, the file dialogs, message boxes, the
// registry, files, the command line, the clock and the lead bytes) goes through the interfaces
// below. Each operating system has one implementation (platform/posix, platform/win32); the tests
// use a scripted one (platform/scripted). Nothing here includes a system header, and no name here
// is one that <windows.h> turns into a macro.
//
// Every text that crosses the seam is a byte string: contents and the tool's own texts in the
// system's ANSI code page, paths in the character set of the system's file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace selvane::platform {

using Bytes = std::string;

struct ByteRange {
  std::uint8_t first = 0;
  std::uint8_t last = 0;  // inclusive
};

// ---------------------------------------------------------------------------------------------
// Files

// Outcome of a file call. `code` is the Windows error code (0: success). An error that has no
// Windows code keeps only the system's own number, in `systemCode`.
class FileStatus {
 public:
  static FileStatus Ok() { return {}; }
  static FileStatus Code(int code) { return FileStatus(code, code); }
  static FileStatus Unmapped(int systemCode) { return FileStatus(0, systemCode); }

  bool ok() const { return code_ == 0 && systemCode_ == 0; }
  int code() const { return code_; }
  int systemCode() const { return systemCode_; }

 private:
  FileStatus() = default;
  FileStatus(int code, int systemCode) : code_(code), systemCode_(systemCode) {}
  int code_ = 0;
  int systemCode_ = 0;
};

// Windows error codes that the tool's messages name.
namespace errors {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kDiskFull = 101;
}  // namespace errors

// How an open file is shared with other processes while it is open.
enum class Sharing {
  kAllowRead,  // others may read it, nobody may write it
  kNone,       // nobody else may open it at all
};

// A file open for reading. The destructor closes it when Close was not called (errors ignored).
class InputFile {
 public:
  virtual ~InputFile() = default;
  // False for what is no file on a disk (a pipe, a device): its bytes can be read only once,
  // and need not end.
  virtual bool IsRegularFile() const { return true; }
  // The size of the file in bytes where it is known (a file on a disk), else 0.
  virtual std::uint64_t Size() const { return 0; }
  // Reads up to `capacity` bytes; `*count` is 0 only at the end of the file.
  virtual FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) = 0;
  virtual FileStatus Close() = 0;
};

// A new file open for writing, shared with nobody.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes the bytes; `*written` may come back smaller than `size` (the disk is full).
  virtual FileStatus Write(const char* data, std::size_t size, std::size_t* written) = 0;
  // Forces what was written onto the disk.
  virtual FileStatus Flush() = 0;
  virtual FileStatus Close() = 0;
};

// The step of ReplaceKeepingBackup that failed.
enum class ReplaceStep {
  kSetAsideBackup,  // the older file under the backup name could not be set aside
  kKeepBackup,      // the previous file could not be put under the backup name
  kPutInPlace,      // the replacement could not be put under the target name
  kPutBack,         // nor could the previous file go back: it is now under the backup name alone
};

// Keeps other runs of this tool from updating a file while it is held; released when it goes.
class UpdateLock {
 public:
  virtual ~UpdateLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual FileStatus OpenForReading(const Bytes& path, Sharing sharing,
                                    std::unique_ptr<InputFile>* file) = 0;

  // Creates a new, empty file in the folder of `target`, under a name that no file had, and
  // gives its path. Used to write a file completely before it takes the place of `target`.
  virtual FileStatus CreateBeside(const Bytes& target, std::unique_ptr<OutputFile>* file,
                                  Bytes* path) = 0;

  // Whether an entry of that name exists and is not a folder, in `*found`. An entry that is not
  // there (nor a folder on its way) is no failure; a path that cannot be looked at (a folder on
  // its way that may not be searched) is, and the status says why.
  virtual FileStatus FindFile(const Bytes& path, bool* found) = 0;

  // True when an entry of that name exists and is not a folder; false also where that cannot be
  // told.
  bool FileExists(const Bytes& path) {
    bool found = false;
    (void)FindFile(path, &found);
    return found;
  }

  virtual FileStatus RemoveFile(const Bytes& path) = 0;

  // Gives a file a new name; fails when an entry of the new name exists.
  virtual FileStatus RenameFile(const Bytes& from, const Bytes& to) = 0;

  // Puts the file `replacement` under the name `target`, where a file exists, and keeps that
  // previous file under the name `backup`. An older file under `backup` gives way only once the
  // replacement is in place. The name `target` never stops naming a complete file: on failure
  // every file keeps its name and `*failed` tells which step failed, but where even the way back
  // fails (kPutBack) the previous file is left under the backup name alone. The replacement
  // takes the previous file's permissions.
  virtual FileStatus ReplaceKeepingBackup(const Bytes& target, const Bytes& replacement,
                                          const Bytes& backup, ReplaceStep* failed) = 0;

  // Waits until no other run of this tool is updating the file at `path`, then holds it until
  // `*lock` goes. `*file` is the file itself: where `path` is a symbolic link, the file that the
  // link names (which need not exist yet), so that an update goes there and the link stays.
  // Runs that update other files never wait for each other. A wait that lasts a second calls
  // `waiting` once; one that lasts a minute gives up with kSharingViolation. Where the hold fails
  // at a lock file that is in the way (one there already that this run may not open, or that is
  // no file: a link, a folder), `*lockFile` names it, for the user to remove; it stays empty
  // otherwise.
  virtual FileStatus HoldForUpdate(const Bytes& path, std::unique_ptr<UpdateLock>* lock,
                                   Bytes* file, Bytes* lockFile,
                                   const std::function<void()>& waiting) = 0;

  // The path from the root, for a message that must locate a file wherever it is read.
  virtual Bytes AbsolutePath(const Bytes& path) = 0;

  // The bytes that separate folders in a path: "\\:/" on Windows, "/" elsewhere.
  virtual Bytes FolderSeparators() = 0;

  // Whether two paths name the same entry as the file system compares names (Windows ignores
  // letter case).
  virtual bool SameFileName(const Bytes& a, const Bytes& b) = 0;

  // Whether the two paths name one file: the same path once resolved, or, for a file that
  // exists, the file itself by another name (a link, another way to its folder).
  virtual bool SameFile(const Bytes& a, const Bytes& b) = 0;

  // The lead-byte ranges of the character set that file names are in: those of the ANSI code
  // page on Windows, those of the locale's character set elsewhere (none for UTF-8). A path is
  // scanned with these, never with the lead bytes of the file contents.
  virtual std::vector<ByteRange> FileNameLeadByteRanges() = 0;
};

// The file functions of the system the program runs on.
FileSystem& SystemFileSystem();

// Hands every file call on to another file system, so that a wrapper overrides only the calls it
// changes (the stage that serves a converted source, say). `Interface` is FileSystem, or an
// interface that extends it.
template <typename Interface>
class FilesHandedOn : public Interface {
 public:
  explicit FilesHandedOn(FileSystem& files) : files_(files) {}

  FileStatus OpenForReading(const Bytes& path, Sharing sharing,
                            std::unique_ptr<InputFile>* file) override {
    return files_.OpenForReading(path, sharing, file);
  }
  FileStatus CreateBeside(const Bytes& target, std::unique_ptr<OutputFile>* file,
                          Bytes* path) override {
    return files_.CreateBeside(target, file, path);
  }
  FileStatus FindFile(const Bytes& path, bool* found) override {
    return files_.FindFile(path, found);
  }
  FileStatus RemoveFile(const Bytes& path) override { return files_.RemoveFile(path); }
  FileStatus RenameFile(const Bytes& from, const Bytes& to) override {
    return files_.RenameFile(from, to);
  }
  FileStatus ReplaceKeepingBackup(const Bytes& target, const Bytes& replacement,
                                  const Bytes& backup, ReplaceStep* failed) override {
    return files_.ReplaceKeepingBackup(target, replacement, backup, failed);
  }
  FileStatus HoldForUpdate(const Bytes& path, std::unique_ptr<UpdateLock>* lock, Bytes* file,
                           Bytes* lockFile, const std::function<void()>& waiting) override {
    return files_.HoldForUpdate(path, lock, file, lockFile, waiting);
  }
  Bytes AbsolutePath(const Bytes& path) override { return files_.AbsolutePath(path); }
  Bytes FolderSeparators() override { return files_.FolderSeparators(); }
  bool SameFileName(const Bytes& a, const Bytes& b) override { return files_.SameFileName(a, b); }
  bool SameFile(const Bytes& a, const Bytes& b) override { return files_.SameFile(a, b); }
  std::vector<ByteRange> FileNameLeadByteRanges() override {
    return files_.FileNameLeadByteRanges();
  }

 protected:
  FileSystem& files_;
};

// A file system that hands every call on to another; see FilesHandedOn.
using FileSystemWrapper = FilesHandedOn<FileSystem>;

// ---------------------------------------------------------------------------------------------
// Character sets

// The ANSI code page's form of a UTF-16 code unit: a byte (0000-00FF), or a lead byte and a
// second byte (lead << 8 | second); kNoAnsiForm where the code page has no character that
// converts back to that code unit.
inline constexpr std::uint16_t kNoAnsiForm = 0xFFFF;

// A converted source is converted on a thread of its own while the run goes on: these calls may
// come from another thread than the run's, and so keep no state that the run's other calls use.
class CharacterSets {
 public:
  virtual ~CharacterSets() = default;

  // The ANSI code page's forms of the `count` code units from `first` on, taking only the
  // characters that convert back (no "best fit"), so that every system gives the same. The ANSI
  // code pages are ASCII with more: code units below 0080 are their own forms.
  virtual std::vector<std::uint16_t> AnsiFormsOfUnicode(char16_t first, std::size_t count) = 0;
};

// The character sets of the system the program runs on.
CharacterSets& SystemCharacterSets();

// ---------------------------------------------------------------------------------------------
// Texts on the screen

// A text to be shown. The tool's own texts are code page 932 bytes, which a platform may convert
// to the character set of its screen; paths and other bytes from outside are shown verbatim.
class ScreenText {
 public:
  struct Piece {
    Bytes bytes;
    bool verbatim = false;
  };

  ScreenText() = default;
  ScreenText(Bytes text) { Append(std::move(text)); }        // NOLINT: a text of the tool's own
  ScreenText(const char* text) : ScreenText(Bytes(text)) {}  // NOLINT

  ScreenText& Append(Bytes text) { return Add(std::move(text), false); }
  ScreenText& Append(const char* text) { return Add(text, false); }
  ScreenText& AppendVerbatim(Bytes bytes) { return Add(std::move(bytes), true); }
  ScreenText& Append(const ScreenText& other) {
    for (const Piece& piece : other.pieces_)
      Add(piece.bytes, piece.verbatim);
    return *this;
  }

  const std::vector<Piece>& pieces() const { return pieces_; }
  // All the bytes, as a system that shows code page 932 as it stands shows them.
  Bytes Flat() const {
    Bytes all;
    for (const Piece& piece : pieces_)
      all += piece.bytes;
    return all;
  }
  bool operator==(const ScreenText& other) const { return Flat() == other.Flat(); }

 private:
  ScreenText& Add(Bytes bytes, bool verbatim) {
    if (bytes.empty())
      return *this;
    if (!pieces_.empty() && pieces_.back().verbatim == verbatim) {
      pieces_.back().bytes += bytes;
    } else {
      pieces_.push_back({std::move(bytes), verbatim});
    }
    return *this;
  }
  std::vector<Piece> pieces_;
};

// ---------------------------------------------------------------------------------------------
// The main window, dialogs and message boxes

struct FontSettings {
  Bytes face;
  int height = 0;   // character height in pixels at the design resolution
  int charset = 0;  // Windows character set number (128: Shift-JIS)
};

// The main window as its form resource describes it. Sizes are pixels at `designDpi`.
struct MainWindowSettings {
  Bytes caption;
  int outerWidth = 0;
  int outerHeight = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  int designDpi = 96;
  FontSettings font;
  int panelBorderWidth = 0;  // the panel fills the client area
  bool panelOuterBevel = false;
  int labelLeft = 0;  // the label stands on the panel
  int labelTop = 0;
  int labelWidth = 0;  // at least: the window grows to fit its text
  int labelHeight = 0;
  Bytes labelCaption;
  // The progress bar: below the label, a border's width away, and as wide as the panel's inside.
  int progressHeight = 0;
};

// What the main window tells the program. The handlers never throw.
class MainWindowEvents {
 public:
  virtual ~MainWindowEvents() = default;
  // While the window is created, before it is shown. Closing the window here keeps it off the
  // screen.
  virtual void OnCreate() = 0;
  // Once the window is on the screen: the work that it shows. A platform may call it on a
  // thread of its own, so that the window stays responsive meanwhile; the platform's calls are
  // then safe from that thread, and the boxes it shows still belong to the window.
  virtual void OnShow() = 0;
};

struct FileFilter {
  Bytes description;
  Bytes patterns;  // "*.csv;*.txt"
};

struct FileDialogSettings {
  Bytes title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;     // 1-based: the filter selected when the dialog opens
  Bytes defaultExtension;  // without period; empty for none
  bool hideReadOnly = false;
  bool fileMustExist = false;
  Bytes initialFolder;  // empty: the dialog's own default
};

enum class BoxIcon { kError, kInformation };

enum class BoxAnswer {
  kOk,
  kYes,
  kNo,
  kClosed,  // closed by its close button: neither Yes nor No
};

struct BoxButton {
  Bytes label;  // "&" marks the access key
  BoxAnswer answer;
};

struct MessageBoxSettings {
  ScreenText caption;
  ScreenText message;  // CR LF starts a new line
  BoxIcon icon = BoxIcon::kInformation;
  std::vector<BoxButton> buttons;
  BoxAnswer enterAnswer = BoxAnswer::kOk;   // the default button
  BoxAnswer escapeAnswer = BoxAnswer::kOk;  // what the Escape key answers
};

// ---------------------------------------------------------------------------------------------
// Registry

enum class KeyAccess { kFull, kRead };

// Windows registry value types.
namespace value_types {
inline constexpr std::uint32_t kString = 1;
inline constexpr std::uint32_t kExpandString = 2;
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDword = 4;
}  // namespace value_types

struct RegistryValue {
  std::uint32_t type = 0;
  Bytes data;  // as stored, terminating NUL included
};

// An open registry key; the destructor closes it.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Opens an existing subkey; null when it is absent or the access is refused.
  virtual std::unique_ptr<RegistryKey> OpenSubKey(const Bytes& name, KeyAccess access) = 0;
  // The value of that name; nothing when there is none.
  virtual std::optional<RegistryValue> QueryValue(const Bytes& name) = 0;
};

// ---------------------------------------------------------------------------------------------
// The system

struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

// The command line: Windows gives one text that the program splits itself; other systems give
// the arguments after the executable's name, already split.
using CommandLine = std::variant<Bytes, std::vector<Bytes>>;

// ---------------------------------------------------------------------------------------------

class Platform : public FileSystem, public CharacterSets {
 public:
  // Creates the main window (calling events.OnCreate); unless it was closed meanwhile, shows
  // it, calls events.OnShow once it is on the screen, and processes messages until the main
  // window has been closed.
  virtual void RunMainWindow(const MainWindowSettings& settings, MainWindowEvents& events) = 0;
  // Closes the main window, which ends RunMainWindow once OnShow has returned.
  virtual void CloseMainWindow() = 0;

  // The common file dialogs. A confirmed dialog sets `*fileName` to the full path of the chosen
  // file and gives true; otherwise `*fileName` keeps its value and the answer is false.
  virtual bool RunOpenDialog(const FileDialogSettings& settings, Bytes* fileName) = 0;
  virtual bool RunSaveDialog(const FileDialogSettings& settings, Bytes* fileName) = 0;

  // A modal message box centred on the screen.
  virtual BoxAnswer ShowMessageBox(const MessageBoxSettings& settings) = 0;

  // Creates the key under HKEY_CURRENT_USER, or opens it when it exists, with full access; null
  // when that fails. `path` has no leading backslash.
  virtual std::unique_ptr<RegistryKey> CreateCurrentUserKey(const Bytes& path) = 0;
  // Opens the key under HKEY_CURRENT_USER to read it, changing nothing; null when it is absent
  // or cannot be opened.
  virtual std::unique_ptr<RegistryKey> OpenCurrentUserKey(const Bytes& path) = 0;

  virtual CommandLine ProcessCommandLine() = 0;
  virtual Bytes ExecutablePath() = 0;
  virtual LocalTime Now() = 0;
  // The lead-byte ranges of the ANSI code page; empty without double-byte support.
  virtual std::vector<ByteRange> LeadByteRanges() = 0;

  // Whether a user is there to answer a question that can also be settled without one: false
  // where the answers come from a file or a pipe. Such a question is then not put, and the user
  // is told by a note what was done.
  virtual bool UserAtHand() = 0;
  // A line for the user outside any window (standard error); nothing where there is no such
  // place.
  virtual void ShowNote(const ScreenText& text) = 0;
  // A line of the program's output, which the user may keep or hand on (standard output):
  // contents, shown in the screen's character set. Nothing where there is no such place.
  virtual void WriteOutputLine(const ScreenText& line) = 0;
  // Tells the user what the run is waiting for while it goes on: in the main window, in place of
  // its label; on a console, as a line of its own on standard error.
  virtual void ShowStatus(const ScreenText& text) = 0;
  // How much of the source the run has read: `read` bytes of `total` (0 where the size is not
  // known). Called after every piece the reader takes, so often; showing it is the platform's
  // affair.
  virtual void ShowProgress(std::uint64_t read, std::uint64_t total) = 0;
};

// A platform whose files and character sets are the system's own.
class SystemFilesPlatform : public FilesHandedOn<Platform> {
 public:
  SystemFilesPlatform() : FilesHandedOn<Platform>(SystemFileSystem()) {}

  std::vector<std::uint16_t> AnsiFormsOfUnicode(char16_t first, std::size_t count) override {
    return SystemCharacterSets().AnsiFormsOfUnicode(first, count);
  }
};

}  // namespace selvane::platform
