// The conversion driver. A program start chooses the two files to work on (from the command line
// or the file dialogs), then runs the one conversion of the start on them: the source's reader
// gives the entry lines, which go into a new book before the previous one, and the new book
// takes the place of the book, the previous one kept as its backup.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "text/charset.h"
#include "text/text.h"

namespace selvane {

// What a start chose to work on.
struct FileChoice {
  Text source;  // the file to import
  Text book;    // the address book to add its entries to
  // The character set the command line names for the source ("--charset=NAME"); nothing where
  // it names none.
  std::optional<SourceCharset> charset;
  // "--skip-existing": an entry whose address the book or an earlier entry has is left out.
  bool skipExisting = false;
  // "--dry-run": the source and the book are read as for the run, and nothing is written; the
  // entries go to the program's output instead.
  bool dryRun = false;
  // False where there is nothing to convert: a dialog was cancelled, the user has been told why
  // (too many arguments, a source that does not exist or is a folder, an unsupported format), or
  // would not have an export chosen as the book rewritten. The files are then not to be used.
  bool run = false;
};

// Chooses the source and the book: from the command line, or where it does not give both, from
// the open and the save dialog, which opens in Selvane's data folder. The source is checked
// before the save dialog opens, the book once it is chosen: a book that is the source is an
// error, and one that looks like an export is rewritten only where the user says so (or, with
// no user at hand to ask, with a note).
FileChoice ChooseFiles(platform::Platform& system);

// Runs the conversion of the chosen files, asking and telling the user as it goes. True when the
// book was written (or, in a dry run, would have been); false when there was nothing to write (a
// source without any entry, none left to add, an unsupported format where the choice was not
// checked), which the user has been told.
bool RunConversion(platform::Platform& system, const FileChoice& choice);

// How a start uses Selvane's key in the registry.
enum class SelvaneKey {
  kCreate,    // created where it is absent, as every start that may write does
  kOpenOnly,  // only read: a dry run changes nothing
};

// The data folder of Selvane, from the current user's registry; empty when it is not set.
Text ReadDataRoot(platform::Platform& system, SelvaneKey key = SelvaneKey::kCreate);

// Shows an error in the application's error box, captioned with the application's title.
void ShowApplicationError(platform::Platform& system, const platform::ScreenText& message);
// The same box, its message as it stands: one that ends its own sentences.
void ShowApplicationBox(platform::Platform& system, const platform::ScreenText& message);

// Exit statuses of the program.
inline constexpr int kExitConverted = 0;
inline constexpr int kExitErrorShown = 1;
inline constexpr int kExitNothingConverted = 2;

// Program start: the main window, while which the files are chosen and the conversion runs;
// gives the exit status.
int RunProgram(platform::Platform& system);

}  // namespace selvane
