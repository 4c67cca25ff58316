#include "app/main.h"

#include <cstdio>
#include <new>
#include <string_view>

#include "app/command_line.h"
#include "app/form_resource.h"
#include "app/paths.h"
#include "app/source_charset.h"
#include "readers/readers.h"
#include "text/message_box.h"
#include "text/messages.h"
#include "text/replacement_file.h"

namespace selvane {

Text SourcePath;
Text BookPath;
bool SkipRun = false;
std::optional<SourceCharset> SourceCharsetOption;
TfrmMain* frmMain = nullptr;

namespace {

constexpr char kSelvaneKey[] = "Software\\Marrowtek\\Selvane";
constexpr char kPropertiesKey[] = "Properties";
constexpr char kRootPathValue[] = "rootPath";

constexpr char kCharsetOption[] = "--charset=";

constexpr char kGroupHeader[] = "GROUP Import";
constexpr char kGroupEnd[] = "END GROUP";

struct ReaderEntry {
  std::string_view extension;
  void (*read)(const ReaderRun& run);
};

// Compared in this order, ignoring letter case.
constexpr ReaderEntry kReaders[] = {
    {".csv", ImportCsv},   {".ldif", ImportLdif}, {".txt", ImportTextListing},
    {".vcf", ImportVCard}, {".adr", ImportAdr},
};

// Frees a list of the form when the scope ends, on every path.
class FreeOnExit {
 public:
  explicit FreeOnExit(std::unique_ptr<TStringList>& list) : list_(list) {}
  FreeOnExit(const FreeOnExit&) = delete;
  FreeOnExit& operator=(const FreeOnExit&) = delete;
  ~FreeOnExit() { list_.reset(); }

 private:
  std::unique_ptr<TStringList>& list_;
};

// "GROUP Import" and the local date and time as yyyymmddhhnn.
Text GroupHeader(const platform::LocalTime& now) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute);
  return Text(kGroupHeader) + stamp;
}

// The message followed by a period, unless its last character does not stand above the period.
platform::ScreenText WithFinalPeriod(const platform::ScreenText& message) {
  const Text flat = message.Flat();
  if (flat.empty())
    return message;
  // The last character's first byte: the byte before the last when the last is a second byte.
  Pos last = static_cast<Pos>(flat.size());
  Pos lead = last;
  while (lead > 1 && LeadBytes().Contains(static_cast<unsigned char>(flat[lead - 2])))
    --lead;
  if ((last - lead) % 2 == 1)
    --last;
  if (static_cast<unsigned char>(flat[static_cast<std::size_t>(last - 1)]) <= '.')
    return message;
  platform::ScreenText shown = message;
  shown.Append(".");
  return shown;
}

// Holds the book for this run; from here on BookPath names the file itself, where the path given
// was a symbolic link.
void HoldBook(platform::FileSystem& files, std::unique_ptr<platform::UpdateLock>* lock) {
  Text file;
  const platform::FileStatus status = files.HoldForUpdate(BookPath, lock, &file);
  if (!status.ok()) {
    throw Error(FormatWithPath(status.code() == platform::errors::kSharingViolation
                                   ? messages::kCannotOpenFile
                                   : messages::kCannotCreateFile,
                               BookPath));
  }
  BookPath = file;
}

}  // namespace

TFileDialog::TFileDialog(platform::Platform& system, Kind kind,
                         const platform::FileDialogSettings& settings, Text fileName)
    : FileName(std::move(fileName)), system_(system), kind_(kind), settings_(settings) {}

bool TFileDialog::Execute() {
  platform::FileDialogSettings settings = settings_;
  settings.initialFolder = InitialDir;
  return kind_ == Kind::kOpen ? system_.RunOpenDialog(settings, &FileName)
                              : system_.RunSaveDialog(settings, &FileName);
}

TfrmMain::TfrmMain(platform::Platform& system)
    : OpenDialog1(system, TFileDialog::Kind::kOpen, OpenDialog1Resource(), Text()),
      SaveDialog1(system, TFileDialog::Kind::kSave, SaveDialog1Resource(), kSaveDialog1FileName),
      system_(system) {}

void TfrmMain::OnCreate() {
  HandleEvent([this] { FormCreate(); });
}

void TfrmMain::OnShow() {
  HandleEvent([this] { FormShow(); });
}

template <typename Handler>
void TfrmMain::HandleEvent(Handler handler) noexcept {
  try {
    try {
      handler();
    } catch (const Error& error) {
      errorShown_ = true;
      ShowApplicationError(system_, error.message());
    } catch (const std::bad_alloc&) {
      errorShown_ = true;
      ShowApplicationError(system_, messages::kOutOfMemory);
    } catch (const std::exception& error) {
      errorShown_ = true;
      ShowApplicationError(system_, platform::ScreenText().AppendVerbatim(error.what()));
    }
  } catch (...) {
    // Showing the error failed as well; there is no one left to tell.
    errorShown_ = true;
  }
}

void TfrmMain::FormCreate() {
  SkipRun = true;
  SaveDialog1.InitialDir = ReadDataRoot(system_);

  std::vector<Text> arguments = ProgramArguments(system_.ProcessCommandLine());
  // The option is taken out before the files are counted.
  if (const std::optional<Text> charset = TakeOption(arguments, kCharsetOption))
    SourceCharsetOption = CharsetOfOption(*charset);
  switch (arguments.size()) {
    case 0:
      if (OpenDialog1.Execute())
        SkipRun = !SaveDialog1.Execute();
      SourcePath = OpenDialog1.FileName;
      BookPath = SaveDialog1.FileName;
      break;
    case 1:
      SourcePath = arguments[0];
      if (system_.FileExists(SourcePath))
        SkipRun = !SaveDialog1.Execute();
      BookPath = SaveDialog1.FileName;
      break;
    case 2:
      SourcePath = arguments[0];
      BookPath = arguments[1];
      SkipRun = !system_.FileExists(SourcePath);
      break;
    default:
      SkipRun = true;
      break;
  }
}

void TfrmMain::FormShow() {
  if (SkipRun) {
    system_.CloseMainWindow();
    return;
  }

  ImportList = std::make_unique<TStringList>();
  Text backupPath;
  platform::ScreenText conversionReport;
  {
    FreeOnExit freeImportList(ImportList);

    const Text extension = ExtensionOf(SourcePath, NameRules::Of(system_));
    const ReaderEntry* reader = nullptr;
    for (const ReaderEntry& entry : kReaders) {
      if (SameTextAscii(extension, entry.extension)) {
        reader = &entry;
        break;
      }
    }
    if (reader == nullptr) {
      MessageDlg(system_, messages::kUnsupportedFormat, MessageKind::kError, MessageButtons::kOk);
      system_.CloseMainWindow();
      return;
    }
    SourceText source(system_, SourcePath, reader->read == ImportVCard, SourceCharsetOption);
    reader->read(ReaderRun{system_, source.files(), SourcePath, *ImportList, source.utf8Values()});
    conversionReport = source.Report();

    if (ImportList->Count() >= 2) {
      ImportList->Insert(0, GroupHeader(system_.Now()));
      ImportList->Add(kGroupEnd);
    }

    // From the reading of the book to its swap, no other run may change it.
    std::unique_ptr<platform::UpdateLock> bookLock;
    HoldBook(system_, &bookLock);
    std::optional<FileLines> existingBook;
    if (system_.FileExists(BookPath)) {
      existingBook.emplace(system_, BookPath);
      backupPath = BackupPathOf(BookPath, system_);
    }
    // The new book is written beside the old one: the new lines, then the previous book as it
    // is read, each piece as it comes, so that neither book is ever held whole in memory.
    ReplacementFile replacement(system_, BookPath);
    replacement.Append(ImportList->SavedText());
    if (existingBook)
      AppendExistingBook(*existingBook, replacement);
    replacement.Finish();
    replacement.PutInPlace(backupPath);
  }

  platform::ScreenText message(messages::kConversionDone);
  if (!backupPath.empty()) {
    message.Append("\r\n")
        .Append(messages::kAddedToBook)
        .Append("\r\n")
        .Append(messages::kPreviousBookIs)
        .AppendVerbatim(FileNamePart(backupPath, NameRules::Of(system_)))
        .Append(messages::kSavedAs);
  }
  message.Append(conversionReport);
  converted_ = true;
  MessageDlg(system_, message, MessageKind::kInformation, MessageButtons::kOk);
  system_.CloseMainWindow();
}

void TfrmMain::AppendExistingBook(FileLines& book, ReplacementFile& replacement) {
  // Every byte of the previous book is carried over, NUL bytes included; its lines end in CR LF
  // as every line of the list does.
  book.ReadAll(NulBytes::kKeep, [&replacement](std::string_view line) {
    replacement.Append(line);
    replacement.Append("\r\n");
  });
}

Text ReadDataRoot(platform::Platform& system) {
  const std::unique_ptr<platform::RegistryKey> selvane = system.CreateCurrentUserKey(kSelvaneKey);
  if (!selvane)
    return {};
  std::unique_ptr<platform::RegistryKey> properties =
      selvane->OpenSubKey(kPropertiesKey, platform::KeyAccess::kFull);
  if (!properties)
    properties = selvane->OpenSubKey(kPropertiesKey, platform::KeyAccess::kRead);
  if (!properties)
    return {};

  const std::optional<platform::RegistryValue> value = properties->QueryValue(kRootPathValue);
  if (!value || value->data.empty())
    return {};
  if (value->type != platform::value_types::kString &&
      value->type != platform::value_types::kExpandString) {
    throw Error(FormatWithPath(messages::kInvalidDataType, kRootPathValue));
  }
  return value->data.substr(0, value->data.find('\0'));
}

void ShowApplicationError(platform::Platform& system, const platform::ScreenText& message) {
  platform::MessageBoxSettings box;
  box.caption = platform::ScreenText().AppendVerbatim(
      ApplicationTitle(system.ExecutablePath(), NameRules::Of(system)));
  box.message = WithFinalPeriod(message);
  box.icon = platform::BoxIcon::kError;
  box.buttons = {{messages::kOkButton, platform::BoxAnswer::kOk}};
  system.ShowMessageBox(box);
}

int RunProgram(platform::Platform& system) {
  SourcePath.clear();
  BookPath.clear();
  SkipRun = false;
  SourceCharsetOption.reset();
  SetLeadBytes(LeadByteSet(system.LeadByteRanges()));

  TfrmMain form(system);
  frmMain = &form;
  system.RunMainWindow(MainWindowResource(), form);
  frmMain = nullptr;

  if (form.ErrorShown())
    return kExitErrorShown;
  return form.Converted() ? kExitConverted : kExitNothingConverted;
}

}  // namespace selvane
