// The rules that take paths apart. `separators` are the bytes that separate folders on the
// system (FileSystem::FolderSeparators).
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

// The extension of the file name, period included; empty when the name has none.
Text ExtensionOf(const Text& path, std::string_view separators);

// The path with its extension replaced by ".bak" (a name without extension gains it). When that
// would name the file itself, as for a file whose extension is already ".bak", ".bak" is added
// to the whole path instead.
Text BackupPathOf(const Text& path, platform::FileSystem& files);

// The file name without its folder.
Text FileNamePart(const Text& path, std::string_view separators);

// The application's title, from the executable's path: its file name cut at the first period,
// with the first letter in upper case and the rest in lower case ("selvane-import" gives
// "Selvane-import").
Text ApplicationTitle(const Text& executablePath, std::string_view separators);

}  // namespace selvane
