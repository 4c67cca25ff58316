/*
 * Carries one program start from the choice of files to the exit status. RunProgram resets the
 * shared globals and sets the lead bytes, then runs the main window with a TfrmMain as its event
 * receiver. FormCreate leaves the chosen paths, the character set and the skip flag in those
 * globals, and FormShow reads them to run the conversion. Both go through HandleEvent, which turns
 * an escaping exception into an error box and a flag that decides the exit status.
 */
#include "app/main.h"

#include <new>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/form_resource.h"
#include "app/new_book.h"
#include "app/paths.h"
#include "app/source_charset.h"
#include "readers/readers.h"
#include "text/message_box.h"
#include "text/messages.h"

namespace selvane {

// These carry the choice from FormCreate to FormShow. They outlive the form, so RunProgram clears
// them before each run.
Text SourcePath;
Text BookPath;
bool SkipRun = false;
std::optional<SourceCharset> SourceCharsetOption;
TfrmMain* frmMain = nullptr;

namespace {

constexpr char kSelvaneKey[] = "Software\\Marrowtek\\Selvane";
constexpr char kPropertiesKey[] = "Properties";
constexpr char kRootPathValue[] = "rootPath";

// The equals sign is part of the prefix: an argument of just --charset does not match and is
// counted as a file.
constexpr char kCharsetOption[] = "--charset=";

struct ReaderEntry {
  std::string_view extension;
  void (*read)(const ReaderRun& run);
  FileReading reading;  // how the reader opens and reads its source
};

// Compared in this order, ignoring letter case.
constexpr ReaderEntry kReaders[] = {
    {".csv", ImportCsv, FileReading::kStringList},
    {".ldif", ImportLdif, FileReading::kLineReader},
    {".txt", ImportTextListing, FileReading::kLineReader},
    {".vcf", ImportVCard, FileReading::kLineReader},
    {".adr", ImportAdr, FileReading::kLineReader},
};

// Frees a list of the form when the scope ends, on every path.
class FreeOnExit {
 public:
  // Keeps a reference to the owning pointer itself, so the form's member is null again after the
  // scope and not just emptied.
  explicit FreeOnExit(std::unique_ptr<TStringList>& list) : list_(list) {}
  FreeOnExit(const FreeOnExit&) = delete;
  FreeOnExit& operator=(const FreeOnExit&) = delete;
  ~FreeOnExit() { list_.reset(); }

 private:
  std::unique_ptr<TStringList>& list_;
};

// The message followed by a period, unless its last character does not stand above the period.
platform::ScreenText WithFinalPeriod(const platform::ScreenText& message) {
  const Text flat = message.Flat();
  // Without a last byte there is nothing to test, and the index last - 1 below would be out of
  // range.
  if (flat.empty())
    return message;
  // The last character's first byte: the byte before the last when the last is a second byte.
  Pos last = static_cast<Pos>(flat.size());
  Pos lead = last;
  // Positions here count from 1. The loop measures the run of lead-byte values just before the
  // last byte; an odd run means that the last byte is a second byte. For 0x83 0x5C, with 0x83 a
  // lead byte, lead goes from 2 to 1, the difference is 1, and last moves back to 1.
  while (lead > 1 && LeadBytes().Contains(static_cast<unsigned char>(flat[lead - 2])))
    --lead;
  if ((last - lead) % 2 == 1)
    --last;
  // A message ending in "!" (0x21) or a line break stays as it is, while one ending in "?" (0x3F)
  // or a letter gets the period. The cast makes double-byte characters compare above it.
  if (static_cast<unsigned char>(flat[static_cast<std::size_t>(last - 1)]) <= '.')
    return message;
  platform::ScreenText shown = message;
  shown.Append(".");
  return shown;
}

}  // namespace

TFileDialog::TFileDialog(platform::Platform& system, Kind kind,
                         const platform::FileDialogSettings& settings, Text fileName)
    : FileName(std::move(fileName)), system_(system), kind_(kind), settings_(settings) {}

bool TFileDialog::Execute() {
  // Works on a copy, so InitialDir may be set at any time before Execute and the stored settings
  // stay unchanged.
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

// The bad_alloc handler has to precede the one for std::exception, its base class. The flag is set
// before each box is shown, so the error counts even if showing it throws.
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
  // Set before anything can throw: if ReadDataRoot fails or a dialog is cancelled, the flag stays
  // true and FormShow only closes the window.
  SkipRun = true;
  SaveDialog1.InitialDir = ReadDataRoot(system_);

  std::vector<Text> arguments = ProgramArguments(system_.ProcessCommandLine());
  // The option is taken out before the files are counted.
  if (const std::optional<Text> charset = TakeOption(arguments, kCharsetOption))
    SourceCharsetOption = CharsetOfOption(*charset);
  switch (arguments.size()) {
    case 0:
      // Cancelling the open dialog means the save dialog never appears. The names are copied below
      // in either case, but FormShow does not use them while SkipRun is true.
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
  std::size_t added = 0;  // the entry lines the reader gave
  {
    // Declared before source and book, so it is destroyed after them: the list is still there
    // while they go, also on an early return or an exception.
    FreeOnExit freeImportList(ImportList);

    const Text extension = ExtensionOf(SourcePath, NameRules::Of(system_));
    const ReaderEntry* reader = nullptr;
    for (const ReaderEntry& entry : kReaders) {
      if (SameTextAscii(extension, entry.extension)) {
        reader = &entry;
        break;
      }
    }
    // Checked before source and book are constructed, so an unsupported format touches neither
    // file.
    if (reader == nullptr) {
      MessageDlg(system_, messages::kUnsupportedFormat, MessageKind::kError, MessageButtons::kOk);
      system_.CloseMainWindow();
      return;
    }
    // The vCard reader is recognised by its function address, so replacing or wrapping it in
    // kReaders would change this argument.
    SourceText source(system_, SourcePath, reader->read == ImportVCard, SourceCharsetOption,
                      reader->reading);
    NewBook book(system_, BookPath);
    ImportList->OnAdd = [this, &book, &added] {
      ++added;
      book.Take(*ImportList);
    };
    reader->read(ReaderRun{system_, source.files(), SourcePath, *ImportList, source.lineEnds(),
                           &source.utf8Values(), source.converted()});
    // Save gets the same list below. With the callback gone, a line added from here on is neither
    // counted nor handed to the book again.
    ImportList->OnAdd = nullptr;
    if (added == 0) {
      // Nothing is written: the book and its backup stay as they were.
      MessageDlg(system_, messages::kNothingFound, MessageKind::kInformation, MessageButtons::kOk);
      system_.CloseMainWindow();
      return;
    }
    // Report and backup path are kept outside the block because source and book are gone when the
    // message is built.
    conversionReport = source.Report();
    backupPath = book.Save(*ImportList);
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
  Text count(messages::kEntriesAdded);
  // The text must contain %d: otherwise find gives npos and replace throws, after the book has
  // been saved. With 12 entries the two characters become 12.
  count.replace(count.find("%d"), 2, std::to_string(added));
  message.Append("\r\n").Append(count).Append(conversionReport);
  converted_ = true;
  MessageDlg(system_, message, MessageKind::kInformation, MessageButtons::kOk);
  system_.CloseMainWindow();
}

Text ReadDataRoot(platform::Platform& system) {
  const std::unique_ptr<platform::RegistryKey> selvane = system.CreateCurrentUserKey(kSelvaneKey);
  if (!selvane)
    return {};
  // Falls back to read access where full access is not granted; reading the value needs no more.
  std::unique_ptr<platform::RegistryKey> properties =
      selvane->OpenSubKey(kPropertiesKey, platform::KeyAccess::kFull);
  if (!properties)
    properties = selvane->OpenSubKey(kPropertiesKey, platform::KeyAccess::kRead);
  if (!properties)
    return {};

  const std::optional<platform::RegistryValue> value = properties->QueryValue(kRootPathValue);
  // Tested before the type, so an empty value of the wrong type counts as not set and does not
  // throw.
  if (!value || value->data.empty())
    return {};
  if (value->type != platform::value_types::kString &&
      value->type != platform::value_types::kExpandString) {
    throw Error(FormatWithPath(messages::kInvalidDataType, kRootPathValue));
  }
  // Drops a stored terminator and whatever follows it. Without a NUL, find gives npos and the
  // whole text is returned.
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
  // Has to come before the form runs, since WithFinalPeriod relies on the lead bytes to find a
  // message's last character.
  SetLeadBytes(LeadByteSet(system.LeadByteRanges()));

  TfrmMain form(system);
  frmMain = &form;
  system.RunMainWindow(MainWindowResource(), form);
  frmMain = nullptr;

  // An error box outranks a finished conversion: if showing the completion message fails after the
  // book is saved, the status is still kExitErrorShown.
  if (form.ErrorShown())
    return kExitErrorShown;
  return form.Converted() ? kExitConverted : kExitNothingConverted;
}

}  // namespace selvane
