// The conversion driver: the main window TfrmMain, the choice of source and address book
// (FormCreate) and the conversion run (FormShow).
#pragma once

#include <memory>
#include <optional>

#include "platform/platform.h"
#include "text/charset.h"
#include "text/errors.h"
#include "text/string_list.h"
#include "text/text.h"

namespace selvane {

// The state of this start's one conversion, set by FormCreate and only read afterwards.
extern Text SourcePath;  // the file to import
extern Text BookPath;    // the address book to extend
extern bool SkipRun;     // true: nothing to convert
// The character set of the source that the command line names ("--charset=NAME"); nothing
// when it names none.
extern std::optional<SourceCharset> SourceCharsetOption;

// A common file dialog with the file name it keeps between runs.
class TFileDialog {
 public:
  enum class Kind { kOpen, kSave };
  TFileDialog(platform::Platform& system, Kind kind, const platform::FileDialogSettings& settings,
              Text fileName);

  // Shows the dialog; true when it was confirmed, which sets FileName.
  bool Execute();

  Text FileName;
  Text InitialDir;

 private:
  platform::Platform& system_;
  Kind kind_;
  platform::FileDialogSettings settings_;
};

class TfrmMain : public platform::MainWindowEvents {
 public:
  explicit TfrmMain(platform::Platform& system);

  void FormCreate();
  void FormShow();

  bool ErrorShown() const { return errorShown_; }
  bool Converted() const { return converted_; }

  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;

 private:
  void OnCreate() override;
  void OnShow() override;
  // The application's error box: the boundary at which an error that escapes a handler ends.
  template <typename Handler>
  void HandleEvent(Handler handler) noexcept;

  platform::Platform& system_;
  std::unique_ptr<TStringList> ImportList;
  bool errorShown_ = false;
  bool converted_ = false;
};

extern TfrmMain* frmMain;

// The data folder of Selvane, from the current user's registry; empty when it is not set.
Text ReadDataRoot(platform::Platform& system);

// Shows an error in the application's error box, captioned with the application's title.
void ShowApplicationError(platform::Platform& system, const platform::ScreenText& message);

// Exit statuses of the program.
inline constexpr int kExitConverted = 0;
inline constexpr int kExitErrorShown = 1;
inline constexpr int kExitNothingConverted = 2;

// Program start: creates the main window, runs it until it has been closed, and gives the exit
// status.
int RunProgram(platform::Platform& system);

}  // namespace selvane
