// The current user's registry, kept in a registry text file as the Registry Editor writes it:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Marrowtek\Selvane\Properties]
//   "rootPath"="/home/user/Selvane"
//
// Values: "text" (with \\ and \" escapes), hex(2):.. (expandable string), dword:0000000a,
// hex:.. and hex(N):.. for other types; long hex lists may go on after a backslash at the end of
// a line. Key and value names ignore letter case. A file that cannot be read or parsed is never
// rewritten. The tool writes REGEDIT4 files; version 5.00 exports (UTF-16 LE with a byte-order
// mark) and files in UTF-8 with a byte-order mark are read as well.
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

// How the text of a registry file is stored.
enum class RegistryEncoding {
  kBytes,    // no byte-order mark: the bytes as they stand
  kUtf8,     // UTF-8 after a byte-order mark
  kUtf16Le,  // UTF-16 LE after a byte-order mark, as the Registry Editor exports
};

struct RegistryText {
  RegistryEncoding encoding;
  Bytes text;  // without the byte-order mark; UTF-8 where the file had one
};

// The text of the file's bytes; nothing when a byte-order mark promises UTF-16 that is not.
std::optional<RegistryText> DecodeRegistryFile(const Bytes& bytes);

// The registry that the file's bytes hold; nothing when they are no registry file ("REGEDIT4"
// or "Windows Registry Editor Version 5.00"). The texts of a file with a byte-order mark, and
// the expandable and multiple strings of version 5.00 (UTF-16 LE), are given in `nameCodeset`,
// the character set of file names.
// Where they are not, `*badLine` is the line (from 1) that is no registry text, or 0 where the
// bytes are no text at all.
std::optional<RegistryContent> ParseRegistryText(const Bytes& bytes,
                                                 const Bytes& nameCodeset = "UTF-8",
                                                 std::size_t* badLine = nullptr);

// What goes after the file's text so that it ends with a new section for the key: the text's
// own line ends, its last line ended, a continuation at its end closed. A file that parses
// parses afterwards to the same keys and the new one.
Bytes AppendKeySection(const Bytes& text, const Bytes& keyPath);

// $XDG_CONFIG_HOME/selvane-import/registry.reg, XDG_CONFIG_HOME defaulting to $HOME/.config;
// empty when neither is set.
Bytes RegistryFilePath();

// Creates the key under HKEY_CURRENT_USER in the file, or opens it; null when the file cannot be
// read, parsed or, for a new key, written. A file that cannot be read sets `*unreadLine` to 0, a
// line that cannot be parsed to its number. A new file is a REGEDIT4 file; a section added to a
// file is written in that file's encoding, the way the address book is written (through a
// symbolic link to the file, into a new private file that takes its name when complete).
std::unique_ptr<RegistryKey> CreateCurrentUserKeyInFile(
    const Bytes& filePath, const Bytes& keyPath, const Bytes& nameCodeset = "UTF-8",
    std::optional<std::size_t>* unreadLine = nullptr);

// Opens the key under HKEY_CURRENT_USER in the file to read it, writing nothing; null when the
// file cannot be read or parsed (`*unreadLine` as above), or has no such key.
std::unique_ptr<RegistryKey> OpenCurrentUserKeyInFile(
    const Bytes& filePath, const Bytes& keyPath, const Bytes& nameCodeset = "UTF-8",
    std::optional<std::size_t>* unreadLine = nullptr);

}  // namespace selvane::platform
