#include "app/paths.h"

namespace selvane {
namespace {

constexpr char kBackupExtension[] = ".bak";

// Position of the period that starts the file name's extension; 0 when there is none.
Pos ExtensionPos(const Text& path, std::string_view separators) {
  Text periodOrSeparator = ".";
  periodOrSeparator.append(separators);
  const Pos at = LastCharPos(periodOrSeparator, path);
  return at > 0 && path[static_cast<std::size_t>(at - 1)] == '.' ? at : 0;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAsciiByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

Text ExtensionOf(const Text& path, std::string_view separators) {
  const Pos at = ExtensionPos(path, separators);
  return at > 0 ? path.substr(static_cast<std::size_t>(at - 1)) : Text();
}

Text BackupPathOf(const Text& path, platform::FileSystem& files) {
  const Pos at = ExtensionPos(path, files.FolderSeparators());
  Text backup =
      (at > 0 ? path.substr(0, static_cast<std::size_t>(at - 1)) : path) + kBackupExtension;
  if (files.SameFileName(backup, path))
    backup = path + kBackupExtension;
  return backup;
}

Text FileNamePart(const Text& path, std::string_view separators) {
  return path.substr(static_cast<std::size_t>(LastCharPos(separators, path)));
}

Text ApplicationTitle(const Text& executablePath, std::string_view separators) {
  Text title = FileNamePart(executablePath, separators);
  title = title.substr(0, title.find('.'));
  const LeadByteSet& leadBytes = LeadBytes();
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (leadBytes.Contains(static_cast<unsigned char>(title[i]))) {
      ++i;  // a double-byte character keeps both its bytes
    } else {
      title[i] = i == 0 ? UpperAsciiByte(title[i]) : LowerAscii(title[i]);
    }
  }
  return title;
}

}  // namespace selvane
