// The form resource: the settings of the main window and its two dialogs, as data from which
// each platform builds them.
#pragma once

#include "platform/platform.h"

namespace selvane {

const platform::MainWindowSettings& MainWindowResource();
const platform::FileDialogSettings& OpenDialogResource();
const platform::FileDialogSettings& SaveDialogResource();

// The file name the save dialog holds before it is first confirmed.
inline constexpr char kSaveDialogFileName[] = "AddressBook";

}  // namespace selvane
