// The rules that take paths apart. A path is in the character set of the system's file names,
// which need not be that of the file contents: its bytes are scanned with the lead bytes of that
// character set (FileSystem::FileNameLeadByteRanges).
#pragma once

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

// How a system's paths are taken apart.
struct NameRules {
  Text separators;  // the bytes that separate folders
  LeadByteSet leadBytes;

  static NameRules Of(platform::FileSystem& files);
};

// The extension of the file name, period included; empty when the name has none.
Text ExtensionOf(const Text& path, const NameRules& rules);

// The path with its extension replaced by ".bak" (a name without extension gains it). When that
// would name the file itself, as for a file whose extension is already ".bak", ".bak" is added
// to the whole path instead.
Text BackupPathOf(const Text& path, platform::FileSystem& files);

// The file name without its folder.
Text FileNamePart(const Text& path, const NameRules& rules);

// The application's title, from the executable's path: its file name cut at the first period,
// with the first letter in upper case and the rest in lower case ("selvane-import" gives
// "Selvane-import").
Text ApplicationTitle(const Text& executablePath, const NameRules& rules);

}  // namespace selvane
