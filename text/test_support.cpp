/*
 * Gives the tests folders of their own on the real file system, and reads and writes whole files
 * in binary mode so that bytes compare exactly. Reading and writing throw on failure, while Exists
 * and the folder's removal use the error_code forms and do not report one.
 */
#include "text/test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace selvane::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // The counter keeps names apart within the process, also between threads; the random number does
  // so between processes.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() /
        ("selvane-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::error_code error;
    // Gives false for a name that already exists, so a folder is never shared: the loop tries
    // another name.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code error;
  // A test may have taken rights from the folder; without them its entries could not be listed or
  // removed. Errors are dropped because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

std::vector<Text> TempFolder::Names() const {
  return NamesIn(path_);
}

std::vector<Text> NamesIn(const Text& folder) {
  std::vector<Text> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().generic_string());
  }
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

Text ReadFile(const Text& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return Text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const Text& path, const Text& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so one check covers both.
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

bool Exists(const Text& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string Escaped(const Text& bytes) {
  std::string shown;
  // Unsigned, or a byte such as 0x81 would be negative and print as more than two digits. The
  // backslash is escaped too, so that "\x" in the output always starts a code.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      shown += code;
    }
  }
  return shown;
}

}  // namespace selvane::testing
