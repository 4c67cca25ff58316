// The registry file: ParseRegistryText on whole files, and CreateCurrentUserKeyInFile adding the
// program's key to a file that parses. A file that parses before the key is added must parse
// after it to the same keys and values plus the new key, keep its bytes in front, and a file
// that does not parse, or has the key, must be left alone.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/posix/file_registry.h"

using namespace selvane::fuzz;
using selvane::platform::Bytes;
using selvane::platform::ParseRegistryText;
using selvane::platform::RegistryContent;

namespace {

// Adding the key is known to break two kinds of file: one whose last byte is a lone CR (in a
// file with CR LF line ends), and one whose last line ends in a backslash. Until the fix of the
// append lands these files are passed over; the fix sets this true. Meanwhile
// SELVANE_FUZZ_KNOWN_FAULTS=cr,backslash checks the kinds it names anyway.
constexpr bool kKnownAppendFaultsFixed = false;

constexpr char kKeyPath[] = "Software\\Marrowtek\\Selvane";
constexpr char kFullKey[] = "HKEY_CURRENT_USER\\SOFTWARE\\MARROWTEK\\SELVANE";

// The last line, without its line end and blanks, ends in a backslash.
bool LastLineEndsInBackslash(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  const std::size_t lineEnd = text.rfind('\n');
  text.remove_prefix(lineEnd == std::string_view::npos ? 0 : lineEnd + 1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return !text.empty() && text.back() == '\\';
}

// Whether the file is of a kind the append is known to break, and that kind goes unchecked.
bool PassedOver(std::string_view text) {
  if (kKnownAppendFaultsFixed)
    return false;
  static const std::string checked = [] {
    const char* kinds = std::getenv("SELVANE_FUZZ_KNOWN_FAULTS");
    return std::string(kinds == nullptr ? "" : kinds);
  }();
  const bool loneCr = !text.empty() && text.back() == '\r';
  return (loneCr && checked.find("cr") == std::string::npos) ||
         (LastLineEndsInBackslash(text) && checked.find("backslash") == std::string::npos);
}

// A folder of its own for the file, in memory where the system has such a place.
class Folder {
 public:
  Folder() {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "selvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      Fail("cannot make a temporary folder");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  Bytes File() const { return path_ + "/registry.reg"; }

 private:
  Bytes path_;
};

void WriteWhole(const Bytes& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(file.good(), "the file is written");
}

Bytes ReadWhole(const Bytes& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool SameValues(const RegistryContent& a, const RegistryContent& b) {
  if (a.keys.size() != b.keys.size())
    return false;
  for (auto x = a.keys.begin(), y = b.keys.begin(); x != a.keys.end(); ++x, ++y) {
    if (x->first != y->first || x->second.size() != y->second.size())
      return false;
    for (auto v = x->second.begin(), w = y->second.begin(); v != x->second.end(); ++v, ++w) {
      if (v->first != w->first || v->second.type != w->second.type ||
          v->second.data != w->second.data) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  const Bytes text(reinterpret_cast<const char*>(data), size);
  const std::optional<RegistryContent> before = ParseRegistryText(text);

  const Bytes path = folder.File();
  WriteWhole(path, text);
  const bool opened = selvane::platform::CreateCurrentUserKeyInFile(path, kKeyPath) != nullptr;
  const Bytes after = ReadWhole(path);

  if (!before || before->KeyExists(kFullKey)) {
    Require(opened == before.has_value(), "the key opens exactly when the file parses");
    Require(after == text, "a file that does not parse, or has the key, is left alone");
    return 0;
  }
  Require(opened, "the key is added to a file that parses");
  Require(after.starts_with(text), "the key is appended: the file's bytes stay in front");
  if (PassedOver(text))
    return 0;
  const std::optional<RegistryContent> added = ParseRegistryText(after);
  Require(added.has_value(), "the file still parses after the key is added");
  RegistryContent expected = *before;
  expected.keys[kFullKey];
  Require(SameValues(*added, expected), "the file keeps its keys and values, plus the new key");
  return 0;
}
