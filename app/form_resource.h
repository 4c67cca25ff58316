// TfrmMain's form resource: the settings of the main window and its two dialogs, as data from
// which each platform builds them.
#pragma once

#include "platform/platform.h"

namespace selvane {

const platform::MainWindowSettings& MainWindowResource();
const platform::FileDialogSettings& OpenDialog1Resource();
const platform::FileDialogSettings& SaveDialog1Resource();

// The file name SaveDialog1 holds before it is first confirmed.
inline constexpr char kSaveDialog1FileName[] = "AddressBook";

}  // namespace selvane
