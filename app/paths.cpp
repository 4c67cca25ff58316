/*
 * Takes a path apart by finding its last separator or period, reading double-byte characters
 * whole, and derives from that the extension, the backup name, the file name and the application's
 * title.
 */
#include "app/paths.h"

namespace selvane {
namespace {

constexpr char kBackupExtension[] = ".bak";

// Position of the period that starts the file name's extension; 0 when there is none.
Pos ExtensionPos(const Text& path, const NameRules& rules) {
  // The separators are searched along with the period, so whichever stands last decides:
  // "/home/x.y/book" ends the search at the last "/", and the period of the folder starts no
  // extension.
  const Text periodOrSeparator = "." + rules.separators;
  const Pos at = LastCharPos(periodOrSeparator, path, rules.leadBytes);
  return at > 0 && path[static_cast<std::size_t>(at - 1)] == '.' ? at : 0;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

NameRules NameRules::Of(platform::FileSystem& files) {
  return {files.FolderSeparators(), LeadByteSet(files.FileNameLeadByteRanges())};
}

Text ExtensionOf(const Text& path, const NameRules& rules) {
  const Pos at = ExtensionPos(path, rules);
  return at > 0 ? path.substr(static_cast<std::size_t>(at - 1)) : Text();
}

Text BackupPathOf(const Text& path, platform::FileSystem& files) {
  const Pos at = ExtensionPos(path, NameRules::Of(files));
  Text backup =
      (at > 0 ? path.substr(0, static_cast<std::size_t>(at - 1)) : path) + kBackupExtension;
  if (files.SameFileName(backup, path))
    backup = path + kBackupExtension;
  return backup;
}

Text FileNamePart(const Text& path, const NameRules& rules) {
  // Positions count from 1, so the position of a separator is also the index of the byte after it;
  // 0, when there is none, keeps the whole path.
  return path.substr(
      static_cast<std::size_t>(LastCharPos(rules.separators, path, rules.leadBytes)));
}

Text ApplicationTitle(const Text& executablePath, const NameRules& rules) {
  Text title = FileNamePart(executablePath, rules);
  title = title.substr(0, title.find('.'));
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (rules.leadBytes.Contains(static_cast<unsigned char>(title[i]))) {
      ++i;  // a double-byte character keeps both its bytes
    } else {
      title[i] = i == 0 ? ToUpperAscii(title[i]) : LowerAscii(title[i]);
    }
  }
  return title;
}

}  // namespace selvane
