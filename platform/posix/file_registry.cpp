/*
 * Turns the text of a registry file into a map of keys and values, looks keys and values up in it,
 * and adds a section to the file when a key is to be created. The bytes pass through
 * DecodeRegistryFile, which settles the encoding, then LogicalLines, which joins continued lines,
 * then ParseLines and ParseData. CurrentUserKeyInFile drives the whole: it reads, parses, looks
 * for the key and, if asked to, appends it, parsing the result again before the file is replaced.
 * The keys it hands out share one constant snapshot of the content, so later changes to the file
 * do not show in them.
 */
#include "platform/posix/file_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/posix/locale.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/system_calls.h"

namespace selvane::platform {
namespace {

constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kVersion4Header = "REGEDIT4";
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
// The registry's type number for a list of strings, written hex(7) in the file.
constexpr std::uint32_t kMultiString = 7;

// Folds ASCII letters alone, whatever the locale. Paths and names are stored in this form, so
// whatever is looked up in the map has to pass through here as well.
Bytes Upper(std::string_view text) {
  Bytes upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The result is a view into the caller's bytes and holds no longer than they do.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Gives -1 for other characters, which keeps them apart from the digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Parses 1 to `maxDigits` hexadecimal digits that make up all of `text`.
std::optional<std::uint32_t> ParseHex(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits)
    return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0)
      return std::nullopt;
    // The callers allow 8 digits at most, so 32 bits are enough. "1f" gives 1, then 1 * 16 + 15 =
    // 31.
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Reads a quoted text with \\ and \" escapes from the start of `rest`, leaving what follows.
std::optional<Bytes> TakeQuoted(std::string_view& rest) {
  if (rest.empty() || rest.front() != '"')
    return std::nullopt;
  Bytes text;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == '"') {
      // `rest` moves on only here, when the closing quote is found; on failure it is left as it
      // was.
      rest.remove_prefix(i + 1);
      return text;
    }
    // A backslash may stand before a backslash or a quote and nothing else: "C:\\a" reads as C:\a,
    // while "C:\a" makes the text invalid.
    if (rest[i] == '\\') {
      if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"')) {
        return std::nullopt;
      }
      // Steps over the backslash so that the character after it is added below without being
      // tested. An escaped quote thus does not end the text.
      ++i;
    }
    text += rest[i];
  }
  // The line ended before the closing quote.
  return std::nullopt;
}

// What the texts of a file are in, and the character set of file names they are made into.
struct TextForm {
  bool utf8Texts = false;   // quoted texts: a file with a byte-order mark holds UTF-8
  bool utf16Data = false;   // hex(2) and hex(7) data: version 5.00 stores UTF-16 LE there
  // Borrowed from the Bytes passed to ParseLines, which outlive the form.
  const char* nameCodeset;  // the character set of file names
};

// A text in the character set of file names; where it has no form there, it stays UTF-8, the
// character set that names take where the locale says nothing.
Bytes ForFileNames(std::string_view text, const char* from, const char* nameCodeset) {
  if (std::optional<Bytes> converted = ConvertCharset(text, from, nameCodeset))
    return *converted;
  if (std::optional<Bytes> utf8 = ConvertCharset(text, from, "UTF-8"))
    return *utf8;
  // Reached when the bytes are not valid in `from`, such as UTF-16 data with an odd number of
  // bytes. They are kept rather than failing the whole file.
  return Bytes(text);
}

// The data after the equals sign of a value line; nothing for "-" (the value is deleted) is told
// by `deleted`.
std::optional<RegistryValue> ParseData(std::string_view data, const TextForm& form, bool* deleted) {
  *deleted = false;
  data = TrimBlanks(data);
  if (data == "-") {
    *deleted = true;
    // An empty value, not an empty optional: the caller takes an empty optional for a syntax error
    // and gives up the file.
    return RegistryValue{};
  }
  if (!data.empty() && data.front() == '"') {
    std::optional<Bytes> text = TakeQuoted(data);
    // TakeQuoted has moved `data` behind the closing quote, where blanks alone may follow. A
    // comment after the value is an error.
    if (!text || !TrimBlanks(data).empty())
      return std::nullopt;
    if (form.utf8Texts)
      *text = ForFileNames(*text, "UTF-8", form.nameCodeset);
    // The terminating null belongs to the data, as in the Windows registry, so "ab" is stored as
    // three bytes. It is added after the conversion.
    return RegistryValue{value_types::kString, *text + '\0'};
  }
  if (data.substr(0, 6) == "dword:") {
    const std::optional<std::uint32_t> number = ParseHex(data.substr(6), 8);
    if (!number)
      return std::nullopt;
    // A number is stored low byte first, whatever the machine's byte order: dword:0000000a becomes
    // 0A 00 00 00.
    Bytes bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[i] = static_cast<char>((*number >> (8 * i)) & 0xFF);
    return RegistryValue{value_types::kDword, bytes};
  }
  if (data.substr(0, 3) != "hex")
    return std::nullopt;
  data.remove_prefix(3);
  // Plain "hex:" means binary data; a number in brackets replaces the type below.
  std::uint32_t type = value_types::kBinary;
  if (!data.empty() && data.front() == '(') {
    const std::size_t close = data.find(')');
    if (close == std::string_view::npos)
      return std::nullopt;
    // The type is itself hexadecimal, so hex(10) is type 16. In "(2):41" the bracket closes at
    // index 2, and the one character from index 1 is taken.
    const std::optional<std::uint32_t> number = ParseHex(data.substr(1, close - 1), 8);
    if (!number)
      return std::nullopt;
    type = *number;
    data.remove_prefix(close + 1);
  }
  if (data.empty() || data.front() != ':')
    return std::nullopt;
  data.remove_prefix(1);
  Bytes bytes;
  // Blanks around a byte are ignored. "hex:" with nothing after it gives empty data and a comma at
  // the end is accepted, but an empty place between two commas is an error.
  while (!TrimBlanks(data).empty()) {
    const std::size_t comma = data.find(',');
    const std::optional<std::uint32_t> byte = ParseHex(TrimBlanks(data.substr(0, comma)), 2);
    if (!byte)
      return std::nullopt;
    bytes += static_cast<char>(*byte);
    if (comma == std::string_view::npos)
      break;
    data.remove_prefix(comma + 1);
  }
  // Must wait until the bytes are complete, as a UTF-16 unit spans two of them. 41,00,00,00
  // becomes 41 00 in UTF-8: the nulls are converted with the text. Other types keep their bytes.
  if (form.utf16Data && (type == value_types::kExpandString || type == kMultiString))
    bytes = ForFileNames(bytes, "UTF-16LE", form.nameCodeset);
  return RegistryValue{type, bytes};
}

// A line of the file, with the lines that go on after a final backslash joined to it.
struct LogicalLine {
  Bytes text;
  std::size_t number = 0;  // of its first line in the file, from 1
};

// The lines of the file. `*endsContinued` tells whether the last line asks for one more to be
// joined to it.
std::vector<LogicalLine> LogicalLines(const Bytes& text, bool* endsContinued = nullptr) {
  std::vector<LogicalLine> lines;
  bool continued = false;
  std::size_t start = 0;
  std::size_t number = 0;
  // A line end at the very end of the file starts no further line: "a\n" gives one line, not two.
  while (start < text.size()) {
    ++number;
    std::size_t end = text.find('\n', start);
    if (end == Bytes::npos)
      end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (continued) {
      // The indentation of a continuation line is dropped, so "hex:01,\" followed by "  02" joins
      // to "hex:01,02".
      lines.back().text += TrimBlanks(line);
    } else {
      lines.push_back({Bytes(line), number});
    }
    // The test looks at the joined text, so a continuation line can itself ask for another. A line
    // that begins with "[" does not go on, even with a backslash at its end; a comment line does.
    std::string_view joined = TrimBlanks(lines.back().text);
    continued = !joined.empty() && joined.back() == '\\' && joined.front() != '[';
    if (continued)
      lines.back().text.resize(lines.back().text.rfind('\\'));
    start = end + 1;
  }
  if (endsContinued != nullptr)
    *endsContinued = continued;
  return lines;
}

bool MakeFolders(const Bytes& folder) {
  // Works from the top down, since mkdir makes one level at a time: for "/a/b" first "/a", then
  // "/a/b". The search starts at 1 to pass over a leading slash. Levels that exist are accepted.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const Bytes part = folder.substr(0, slash);
    if (RetryOnSignal([&] { return ::mkdir(part.c_str(), 0700); }) != 0 && errno != EEXIST)
      return false;
    if (slash == Bytes::npos)
      return true;
  }
}

// Absent is kept apart from failed because a missing file stands for an empty registry, while one
// that exists but cannot be read must be left alone.
enum class ReadResult { kRead, kAbsent, kFailed };

// Appends to `*text`. After kFailed a part of the file may already be there, so the result has to
// be checked before the text is used.
ReadResult ReadWholeFile(const Bytes& path, Bytes* text) {
  const int fd = RetryOnSignal([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0)
    return errno == ENOENT ? ReadResult::kAbsent : ReadResult::kFailed;
  char buffer[8192];
  ReadResult result = ReadResult::kRead;
  for (;;) {
    const ssize_t got = RetryOnSignal([&] { return ::read(fd, buffer, sizeof buffer); });
    if (got == 0)
      break;
    if (got < 0) {
      result = ReadResult::kFailed;  // a folder, too
      break;
    }
    text->append(buffer, static_cast<std::size_t>(got));
  }
  CloseDescriptor(fd);
  return result;
}

// Answers from the parsed content without going back to the file. `path_` has to be in upper case,
// as the map's keys are.
class FileRegistryKey final : public RegistryKey {
 public:
  FileRegistryKey(std::shared_ptr<const RegistryContent> content, Bytes path, bool writable)
      : content_(std::move(content)), path_(std::move(path)), writable_(writable) {}

  std::unique_ptr<RegistryKey> OpenSubKey(const Bytes& name, KeyAccess access) override {
    const Bytes path = path_ + "\\" + Upper(name);
    // A request for full access to a key that is not writable is refused, not reduced to reading.
    // The sub-key inherits `writable_` from this key.
    if (!content_->KeyExists(path) || (access == KeyAccess::kFull && !writable_))
      return nullptr;
    return std::make_unique<FileRegistryKey>(content_, path, writable_);
  }

  std::optional<RegistryValue> QueryValue(const Bytes& name) override {
    const auto key = content_->keys.find(path_);
    // A key that exists only as the parent of a listed section has no entry of its own in the map,
    // hence no values.
    if (key == content_->keys.end())
      return std::nullopt;
    // An empty name asks for the default value, which the file writes as "@".
    const auto value = key->second.find(Upper(name));
    if (value == key->second.end())
      return std::nullopt;
    return value->second;
  }

 private:
  std::shared_ptr<const RegistryContent> content_;
  Bytes path_;
  bool writable_;
};

// The registry of the file's bytes, or nothing, with `*lineNumber` the line (from 1) that is
// not registry text, 0 for a file that is not text at all.
std::optional<RegistryContent> ParseLines(const Bytes& bytes, const Bytes& nameCodeset,
                                          std::size_t* lineNumber) {
  *lineNumber = 0;
  const std::optional<RegistryText> text = DecodeRegistryFile(bytes);
  if (!text)
    return std::nullopt;
  RegistryContent content;
  TextForm form{text->encoding != RegistryEncoding::kBytes, false, nameCodeset.c_str()};
  bool headerSeen = false;
  // Points at the key inside the map. The nodes of a std::map do not move, so the pointer holds
  // while more sections are added.
  const Bytes* section = nullptr;
  std::size_t lastLine = 0;
  for (const LogicalLine& logical : LogicalLines(text->text)) {
    const Bytes& line = logical.text;
    *lineNumber = lastLine = logical.number;
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';')
      continue;
    // The header must be the first line that is neither blank nor a comment, and match exactly. It
    // also decides how string data in hex form is read.
    if (!headerSeen) {
      if (trimmed != kVersion4Header && trimmed != kVersion5Header)
        return std::nullopt;
      form.utf16Data = trimmed == kVersion5Header;
      headerSeen = true;
      continue;
    }
    if (trimmed.front() == '[') {
      // Refuses "[]" and the "[-...]" form that deletes a key; either one fails the whole file.
      if (trimmed.back() != ']' || trimmed.size() < 3 || trimmed[1] == '-')
        return std::nullopt;
      // A section that appears twice goes on filling the same entry, and for a repeated name the
      // later value wins.
      const auto [key, added] =
          content.keys.try_emplace(Upper(trimmed.substr(1, trimmed.size() - 2)));
      section = &key->first;
      continue;
    }
    if (section == nullptr)
      return std::nullopt;
    std::string_view rest = trimmed;
    Bytes name;
    // "@" leaves the name empty.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      std::optional<Bytes> quoted = TakeQuoted(rest);
      if (!quoted)
        return std::nullopt;
      name = std::move(*quoted);
    }
    rest = TrimBlanks(rest);
    if (rest.empty() || rest.front() != '=')
      return std::nullopt;
    bool deleted = false;
    std::optional<RegistryValue> value = ParseData(rest.substr(1), form, &deleted);
    if (!value)
      return std::nullopt;
    auto& values = content.keys[*section];
    if (deleted) {
      // Takes out a value given earlier in the file; a value line further down can set it again.
      values.erase(Upper(name));
    } else {
      values[Upper(name)] = std::move(*value);
    }
  }
  if (!headerSeen) {
    *lineNumber = lastLine + 1;  // the header is missing: where it would have been
    return std::nullopt;
  }
  return content;
}

}  // namespace

// `path` must be in upper case. A key also exists through the sections below it: "A\B" is found by
// "A\B" or "A\B\C", but not by "A\BC", because the next character has to be a backslash.
bool RegistryContent::KeyExists(const Bytes& path) const {
  for (const auto& [key, values] : keys) {
    if (key.compare(0, path.size(), path) == 0 &&
        (key.size() == path.size() || key[path.size()] == '\\')) {
      return true;
    }
  }
  return false;
}

std::optional<RegistryContent> ParseRegistryText(const Bytes& bytes, const Bytes& nameCodeset,
                                                 std::size_t* badLine) {
  std::size_t lineNumber = 0;
  std::optional<RegistryContent> content = ParseLines(bytes, nameCodeset, &lineNumber);
  // ParseLines leaves the last line's number behind even when it succeeds, so success is turned
  // into 0 here.
  if (badLine != nullptr)
    *badLine = content ? 0 : lineNumber;
  return content;
}

std::optional<RegistryText> DecodeRegistryFile(const Bytes& bytes) {
  const std::string_view utf8Mark = "\xEF\xBB\xBF";
  const std::string_view utf16Mark = "\xFF\xFE";
  if (bytes.starts_with(utf8Mark))
    return RegistryText{RegistryEncoding::kUtf8, bytes.substr(utf8Mark.size())};
  if (bytes.starts_with(utf16Mark)) {
    // Conversion to UTF-8 lets the parser compare single bytes for every encoding. The mark is cut
    // off first, or it would stand before the header.
    std::optional<Bytes> text =
        ConvertCharset(std::string_view(bytes).substr(utf16Mark.size()), "UTF-16LE", "UTF-8");
    if (!text)
      return std::nullopt;
    return RegistryText{RegistryEncoding::kUtf16Le, std::move(*text)};
  }
  return RegistryText{RegistryEncoding::kBytes, bytes};
}

Bytes AppendKeySection(const Bytes& text, const Bytes& keyPath) {
  // The file's own line ends; a new file gets LF, as text files here have.
  const char* newline = "\n";
  // One CR LF anywhere is enough to choose CR LF, even where other lines end in LF.
  if (text.find("\r\n") != Bytes::npos ||
      (text.find('\n') == Bytes::npos && text.find('\r') != Bytes::npos)) {
    newline = "\r\n";
  }
  // Text that is empty gets a header first, giving "REGEDIT4", a blank line and the section.
  Bytes appended = text.empty() ? Bytes(kVersion4Header) + newline : Bytes();
  if (!text.empty() && text.back() == '\r') {
    appended += '\n';  // a last line ended by CR alone: the parser ends lines at LF
  } else if (!text.empty() && text.back() != '\n') {
    appended += newline;
  }
  // A last line that ends in a backslash would take the next line in; each empty line takes
  // one backslash away.
  for (;;) {
    bool continued = false;
    LogicalLines(text + appended, &continued);
    if (!continued)
      break;
    appended += newline;
  }
  appended += newline;
  appended += "[" + keyPath + "]" + newline;
  return appended;
}

Bytes RegistryFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  Bytes folder;
  // A variable that is set but empty counts as unset. Nothing is checked or created here.
  if (config != nullptr && *config != '\0') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
      return {};
    folder = Bytes(home) + "/.config";
  }
  return folder + "/selvane-import/registry.reg";
}

namespace {

// The key of CreateCurrentUserKeyInFile, or with `create` false that of OpenCurrentUserKeyInFile.
std::unique_ptr<RegistryKey> CurrentUserKeyInFile(const Bytes& filePath, const Bytes& keyPath,
                                                  const Bytes& nameCodeset,
                                                  std::optional<std::size_t>* unreadLine,
                                                  bool create) {
  if (filePath.empty())
    return nullptr;
  Bytes bytes;
  const ReadResult read = ReadWholeFile(filePath, &bytes);
  if (read == ReadResult::kFailed) {
    // Set for reading and parsing failures alone. The other null results leave `*unreadLine`
    // untouched, which lets the caller tell them apart.
    if (unreadLine != nullptr)
      *unreadLine = 0;
    return nullptr;
  }
  if (read == ReadResult::kAbsent)
    bytes.clear();

  std::size_t badLine = 0;
  // A missing file skips the parser, which would refuse empty bytes for want of a header. A file
  // that exists but is empty is refused.
  std::optional<RegistryContent> content = read == ReadResult::kAbsent
                                               ? std::optional<RegistryContent>(RegistryContent{})
                                               : ParseRegistryText(bytes, nameCodeset, &badLine);
  if (!content) {
    if (unreadLine != nullptr)
      *unreadLine = badLine;
    return nullptr;
  }

  // The file gets the path in the caller's spelling; the upper-case form serves for lookups.
  const Bytes fullPath = Bytes(kCurrentUser) + "\\" + keyPath;
  const Bytes upperPath = Upper(fullPath);
  if (!content->KeyExists(upperPath)) {
    if (!create)
      return nullptr;
    if (read == ReadResult::kAbsent) {
      const std::size_t slash = filePath.rfind('/');
      if (slash != Bytes::npos && slash > 0 && !MakeFolders(filePath.substr(0, slash))) {
        return nullptr;
      }
    }
    // The section goes after the file's own bytes, in the file's own encoding.
    const std::optional<RegistryText> text = DecodeRegistryFile(bytes);
    // `text` holds a value here: the same bytes were decoded during parsing, or there are none.
    const Bytes appended = AppendKeySection(text->text, fullPath);
    if (text->encoding == RegistryEncoding::kUtf16Le) {
      const std::optional<Bytes> encoded = ConvertCharset(appended, "UTF-8", "UTF-16LE");
      if (!encoded)
        return nullptr;
      // The existing bytes stay exactly as they are and keep their mark; just the addition is
      // encoded.
      bytes += *encoded;
    } else {
      bytes += appended;
    }
    // Never write a file that would no longer give every key it gave.
    std::optional<RegistryContent> written = ParseRegistryText(bytes, nameCodeset);
    // The count must grow by exactly one, which shows that the new section did not merge with what
    // stood before it.
    if (!written || !written->KeyExists(upperPath) ||
        written->keys.size() != content->keys.size() + 1) {
      return nullptr;
    }
    if (!ReplaceFileContents(filePath, bytes).ok())
      return nullptr;
    content = std::move(written);
  }
  // Needs both the creating call and write permission on the file. A key opened for reading
  // therefore refuses full access to its sub-keys.
  const bool writable =
      create && RetryOnSignal([&] { return ::access(filePath.c_str(), W_OK); }) == 0;
  return std::make_unique<FileRegistryKey>(
      std::make_shared<const RegistryContent>(std::move(*content)), upperPath, writable);
}

}  // namespace

std::unique_ptr<RegistryKey> CreateCurrentUserKeyInFile(const Bytes& filePath, const Bytes& keyPath,
                                                        const Bytes& nameCodeset,
                                                        std::optional<std::size_t>* unreadLine) {
  return CurrentUserKeyInFile(filePath, keyPath, nameCodeset, unreadLine, true);
}

std::unique_ptr<RegistryKey> OpenCurrentUserKeyInFile(const Bytes& filePath, const Bytes& keyPath,
                                                      const Bytes& nameCodeset,
                                                      std::optional<std::size_t>* unreadLine) {
  // With a missing file this finds an empty registry and gives null, leaving `*unreadLine` alone.
  return CurrentUserKeyInFile(filePath, keyPath, nameCodeset, unreadLine, false);
}

}  // namespace selvane::platform
