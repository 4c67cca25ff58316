#include "app/conversion.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/book_addresses.h"
#include "app/command_line.h"
#include "app/form_resource.h"
#include "app/new_book.h"
#include "app/paths.h"
#include "app/source_charset.h"
#include "readers/readers.h"
#include "text/entry_lines.h"
#include "text/errors.h"
#include "text/message_box.h"
#include "text/messages.h"

namespace selvane {
namespace {

constexpr char kSelvaneKey[] = "Software\\Marrowtek\\Selvane";
constexpr char kPropertiesKey[] = "Properties";
constexpr char kRootPathValue[] = "rootPath";

constexpr char kCharsetOption[] = "--charset=";
constexpr char kSkipExistingOption[] = "--skip-existing";
constexpr char kDryRunOption[] = "--dry-run";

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

// The reader that the extension of the source selects; null for none.
const ReaderEntry* ReaderOf(const Text& source, platform::Platform& system) {
  const Text extension = ExtensionOf(source, NameRules::Of(system));
  for (const ReaderEntry& entry : kReaders) {
    if (SameTextAscii(extension, entry.extension))
      return &entry;
  }
  return nullptr;
}

// A common file dialog with the file name it keeps from one showing to the next.
class FileDialog {
 public:
  enum class Kind { kOpen, kSave };
  FileDialog(platform::Platform& system, Kind kind, const platform::FileDialogSettings& settings,
             Text initialFileName)
      : fileName(std::move(initialFileName)), system_(system), kind_(kind), settings_(settings) {}

  // Shows the dialog; true when it was confirmed, which sets the file name.
  bool Execute() {
    platform::FileDialogSettings settings = settings_;
    settings.initialFolder = initialFolder;
    return kind_ == Kind::kOpen ? system_.RunOpenDialog(settings, &fileName)
                                : system_.RunSaveDialog(settings, &fileName);
  }

  Text fileName;
  Text initialFolder;

 private:
  platform::Platform& system_;
  Kind kind_;
  platform::FileDialogSettings settings_;
};

// The message followed by a period, unless its last character does not stand above the period or
// is the full-width full stop that ends the tool's own sentences.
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
  if (static_cast<unsigned char>(flat[static_cast<std::size_t>(last - 1)]) <= '.' ||
      flat.compare(static_cast<std::size_t>(last - 1), Text::npos, "\x81\x44") == 0) {
    return message;
  }
  platform::ScreenText shown = message;
  shown.Append(".");
  return shown;
}

// What a run tells of its entries.
struct EntryCounts {
  std::size_t added = 0;           // the entry lines that went into the book
  std::size_t withoutAddress = 0;  // records of the source that hold no address
  std::size_t alsoInBook = 0;      // added lines whose address the previous book has
  std::size_t skipped = 0;         // lines left out, their address known already
};

// The sentences that follow the count of the entries added: which of them the previous book
// has, or with --skip-existing which the run left out as known (in the same place, as a run
// tells one or the other); then the contacts without an address. Each on a line of its own.
platform::ScreenText LeftOutSentences(const EntryCounts& counts) {
  platform::ScreenText sentences;
  if (counts.alsoInBook > 0)
    sentences.Append("\r\n").Append(
        FormatWithNumber(messages::kAlsoInPreviousBook, counts.alsoInBook));
  if (counts.skipped > 0)
    sentences.Append("\r\n").Append(
        FormatWithNumber(messages::kSkippedKnownAddresses, counts.skipped));
  if (counts.withoutAddress > 0) {
    sentences.Append("\r\n").Append(
        FormatWithNumber(messages::kContactsWithoutAddress, counts.withoutAddress));
  }
  return sentences;
}

// The completion message: done, where the previous book went, how many entries were added, what
// was left out, and what the conversion of the source's character set says.
platform::ScreenText CompletionMessage(platform::Platform& system, const Text& backupPath,
                                       const EntryCounts& counts,
                                       const platform::ScreenText& conversionReport) {
  platform::ScreenText message(messages::kConversionDone);
  if (!backupPath.empty()) {
    message.Append("\r\n")
        .Append(messages::kAddedToBook)
        .Append("\r\n")
        .Append(messages::kPreviousBookIs)
        .AppendVerbatim(FileNamePart(backupPath, NameRules::Of(system)))
        .Append(messages::kSavedAs);
  }
  return message.Append("\r\n")
      .Append(FormatWithNumber(messages::kEntriesAdded, counts.added))
      .Append(LeftOutSentences(counts))
      .Append(conversionReport);
}

// A dry run's message: what a run would have added, in place of what it did.
platform::ScreenText DryRunMessage(const EntryCounts& counts,
                                   const platform::ScreenText& conversionReport) {
  return platform::ScreenText(messages::kTriedOnly)
      .Append("\r\n")
      .Append(messages::kBookUnchanged)
      .Append("\r\n")
      .Append(FormatWithNumber(messages::kEntriesCanBeAdded, counts.added))
      .Append(LeftOutSentences(counts))
      .Append(conversionReport);
}

// The main window of a start: while it is created the files are chosen, once it is on the
// screen the conversion runs. An error that escapes either is shown in the application's error
// box. The window goes when the run ends, however it ends, and never comes on the screen when
// there is nothing to run: a window left behind would say that something still works.
class ConversionWindow final : public platform::MainWindowEvents {
 public:
  explicit ConversionWindow(platform::Platform& system) : system_(system) {}

  bool errorShown() const { return errorShown_; }
  bool converted() const { return converted_; }

 private:
  void OnCreate() override {
    ShowingErrors([this] { choice_ = ChooseFiles(system_); });
    if (!choice_.run)
      system_.CloseMainWindow();
  }

  void OnShow() override {
    ShowingErrors([this] { converted_ = RunConversion(system_, choice_); });
    system_.CloseMainWindow();
  }

  // The application's error box: the boundary at which an error that escapes a step ends.
  template <typename Step>
  void ShowingErrors(Step step) noexcept {
    try {
      try {
        step();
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

  platform::Platform& system_;
  FileChoice choice_;
  bool errorShown_ = false;
  bool converted_ = false;
};

// Whether the chosen book may be rewritten: never the source itself (two files dropped onto the
// program, or the source chosen in the save dialog), and an existing file named as an export only
// once the user has said so. A dry run rewrites nothing and need not ask.
bool MayRewriteAsBook(platform::Platform& system, const FileChoice& choice) {
  if (system.SameFile(choice.source, choice.book))
    throw Error(messages::kSourceIsTheBook);
  if (choice.dryRun || !system.FileExists(choice.book) || ReaderOf(choice.book, system) == nullptr)
    return true;
  const Text name = FileNamePart(choice.book, NameRules::Of(system));
  if (!system.UserAtHand()) {
    system.ShowNote(FormatWithPath(messages::kBookLooksLikeSourceNote, name));
    return true;
  }
  return ShowMessage(system, FormatWithPath(messages::kBookLooksLikeSourceQuestion, name),
                     MessageKind::kInformation,
                     MessageButtons::kYesNo) == platform::BoxAnswer::kYes;
}

}  // namespace

FileChoice ChooseFiles(platform::Platform& system) {
  FileChoice choice;
  std::vector<Text> arguments = ProgramArguments(system.ProcessCommandLine());
  // The options are taken out before the files are counted.
  choice.skipExisting = TakeFlag(arguments, kSkipExistingOption);
  choice.dryRun = TakeFlag(arguments, kDryRunOption);

  FileDialog openDialog(system, FileDialog::Kind::kOpen, OpenDialogResource(), Text());
  FileDialog saveDialog(system, FileDialog::Kind::kSave, SaveDialogResource(), kSaveDialogFileName);
  saveDialog.initialFolder =
      ReadDataRoot(system, choice.dryRun ? SelvaneKey::kOpenOnly : SelvaneKey::kCreate);

  if (const std::optional<Text> charset = TakeOption(arguments, kCharsetOption))
    choice.charset = CharsetOfOption(*charset);
  // Whatever keeps the run from starting is said before the user is asked for the book: a
  // mistyped shortcut must not end without a word, nor after a choice that led nowhere.
  if (arguments.size() > 2) {
    ShowApplicationBox(system, messages::kTooManyArguments);
    return choice;
  }
  if (arguments.empty()) {
    if (!openDialog.Execute())
      return choice;
    choice.source = openDialog.fileName;
  } else {
    choice.source = arguments[0];
    bool found = false;
    // A source that cannot even be looked at is an error; one that is not there, nothing to do.
    if (!system.FindFile(choice.source, &found).ok())
      throw Error(FormatWithPath(messages::kCannotOpenFile, choice.source));
    if (!found) {
      ShowApplicationError(system, FormatWithPath(messages::kCannotOpenFile, choice.source));
      return choice;
    }
  }
  if (ReaderOf(choice.source, system) == nullptr) {
    ShowMessage(system, messages::kUnsupportedFormat, MessageKind::kError, MessageButtons::kOk);
    return choice;
  }
  if (arguments.size() == 2) {
    choice.book = arguments[1];
    choice.run = true;
  } else {
    choice.run = saveDialog.Execute();
    choice.book = saveDialog.fileName;
  }
  choice.run = choice.run && MayRewriteAsBook(system, choice);
  return choice;
}

bool RunConversion(platform::Platform& system, const FileChoice& choice) {
  const ReaderEntry* reader = ReaderOf(choice.source, system);
  if (reader == nullptr) {
    ShowMessage(system, messages::kUnsupportedFormat, MessageKind::kError, MessageButtons::kOk);
    return false;
  }

  EntryLines entries;
  EntryCounts counts;
  Text backupPath;
  platform::ScreenText conversionReport;
  {
    SourceText source(system, choice.source, reader->read == ImportVCard, choice.charset,
                      reader->reading);
    std::optional<NewBook> book;  // none in a dry run, which reads the book only
    if (!choice.dryRun)
      book.emplace(system, choice.book);
    // Where every entry is added, the entries are counted against the previous book as it is
    // copied: until the book is held, whether there is one is not known (another run may put
    // it in place while this one waits). With --skip-existing the book is known before the
    // first entry.
    std::optional<BookAddressCount> bookCount;
    std::optional<KnownAddresses> known;
    if (!choice.skipExisting) {
      bookCount.emplace();
      if (book)
        book->CountAddresses(*bookCount);
    } else {
      known.emplace();
      const auto learn = [&known](std::string_view bytes) { known->TakeBook(bytes); };
      if (book)
        book->ReadPreviousBook(learn);  // holding the book from now on
      else
        ReadBookBytes(system, choice.book, learn);
      known->FinishBook();
    }
    entries.OnAdd = [&] {
      const std::string_view entry = entries[entries.Count() - 1];
      if (bookCount) {
        if (!book || book->MayCopyPreviousBook())
          bookCount->AddEntry(entry);
      } else if (!known->Admit(entry)) {
        entries.RemoveLast();
        ++counts.skipped;
        return;
      }
      ++counts.added;
      if (book) {
        book->Take(entries);
      } else {
        system.WriteOutputLine(platform::ScreenText(Text(entry)));
        entries.Clear();
      }
    };
    reader->read(ReaderRun{system, source.files(), choice.source, entries, source.lineEnds(),
                           &source.utf8Values(), source.charset()});
    entries.OnAdd = nullptr;
    counts.withoutAddress = entries.RecordsWithoutAddress();
    if (counts.added == 0) {
      // Nothing is written: the book and its backup stay as they were.
      ShowMessage(system,
                  platform::ScreenText(messages::kNothingFound).Append(LeftOutSentences(counts)),
                  MessageKind::kInformation, MessageButtons::kOk);
      return false;
    }
    conversionReport = source.Report();
    if (book)
      backupPath = book->Save(entries);
    else if (bookCount)
      ReadBookBytes(system, choice.book,
                    [&bookCount](std::string_view bytes) { bookCount->TakeBook(bytes); });
    if (bookCount)
      counts.alsoInBook = bookCount->Finish();
  }
  ShowMessage(system,
              choice.dryRun ? DryRunMessage(counts, conversionReport)
                            : CompletionMessage(system, backupPath, counts, conversionReport),
              MessageKind::kInformation, MessageButtons::kOk);
  return true;
}

Text ReadDataRoot(platform::Platform& system, SelvaneKey key) {
  const std::unique_ptr<platform::RegistryKey> selvane =
      key == SelvaneKey::kCreate ? system.CreateCurrentUserKey(kSelvaneKey)
                                 : system.OpenCurrentUserKey(kSelvaneKey);
  if (!selvane)
    return {};
  std::unique_ptr<platform::RegistryKey> properties;
  if (key == SelvaneKey::kCreate)
    properties = selvane->OpenSubKey(kPropertiesKey, platform::KeyAccess::kFull);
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
  ShowApplicationBox(system, WithFinalPeriod(message));
}

void ShowApplicationBox(platform::Platform& system, const platform::ScreenText& message) {
  platform::MessageBoxSettings box;
  box.caption = platform::ScreenText().AppendVerbatim(
      ApplicationTitle(system.ExecutablePath(), NameRules::Of(system)));
  box.message = message;
  box.icon = platform::BoxIcon::kError;
  box.buttons = {{messages::kOkButton, platform::BoxAnswer::kOk}};
  system.ShowMessageBox(box);
}

int RunProgram(platform::Platform& system) {
  SetLeadBytes(LeadByteSet(system.LeadByteRanges()));
  ConversionWindow window(system);
  system.RunMainWindow(MainWindowResource(), window);
  if (window.errorShown())
    return kExitErrorShown;
  return window.converted() ? kExitConverted : kExitNothingConverted;
}

}  // namespace selvane
