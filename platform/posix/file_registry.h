// The current user's registry, kept in a REGEDIT4 text file:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Marrowtek\Selvane\Properties]
//   "rootPath"="/home/user/Selvane"
//
// Values: "text" (with \\ and \" escapes), hex(2):.. (expandable string), dword:0000000a,
// hex:.. and hex(N):.. for other types; long hex lists may go on after a backslash at the end of
// a line. Key and value names ignore letter case. A file that cannot be read or parsed is never
// rewritten.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/platform.h"

namespace selvane::platform {

struct RegistryContent {
  // Upper-case key path ("HKEY_CURRENT_USER\SOFTWARE\...") to its values by upper-case name.
  std::map<Bytes, std::map<Bytes, RegistryValue>> keys;
  bool KeyExists(const Bytes& path) const;
};

// Nothing when the text is not a REGEDIT4 file.
std::optional<RegistryContent> ParseRegistryText(const Bytes& text);

// $XDG_CONFIG_HOME/selvane-import/registry.reg, XDG_CONFIG_HOME defaulting to $HOME/.config;
// empty when neither is set.
Bytes RegistryFilePath();

// Creates the key under HKEY_CURRENT_USER in the file, or opens it; null when the file cannot be
// read, parsed or, for a new key, written.
std::unique_ptr<RegistryKey> CreateCurrentUserKeyInFile(const Bytes& filePath,
                                                        const Bytes& keyPath);

}  // namespace selvane::platform
