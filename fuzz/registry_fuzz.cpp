// The registry file: ParseRegistryText on whole files, and CreateCurrentUserKeyInFile adding the
// program's key to a file that parses. A file that parses before the key is added must parse
// after it to the same keys and values plus the new key, keep its bytes in front, and a file
// that does not parse, or has the key, must be left alone.
#include <unistd.h>

#include <cstdint>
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

constexpr char kKeyPath[] = "Software\\Marrowtek\\Selvane";
constexpr char kFullKey[] = "HKEY_CURRENT_USER\\SOFTWARE\\MARROWTEK\\SELVANE";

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
  const std::optional<RegistryContent> added = ParseRegistryText(after);
  Require(added.has_value(), "the file still parses after the key is added");
  RegistryContent expected = *before;
  expected.keys[kFullKey];
  Require(SameValues(*added, expected), "the file keeps its keys and values, plus the new key");
  return 0;
}
