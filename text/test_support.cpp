#include "text/test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

#include "text/ansi_encoder.h"
#include "text/source_decoder.h"

namespace selvane::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() /
        ("selvane-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code error;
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
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

bool Exists(const Text& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string Escaped(const Text& bytes) {
  std::string shown;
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

EucJpComparison CompareEucJpDecoder(const ToUtf16& fromEucJp, const ToUtf16& fromCp932,
                                    std::vector<std::uint16_t> cp932Forms) {
  std::vector<Text> characters;
  for (int first = 0xA1; first <= 0xFE; ++first) {
    for (int second = 0xA1; second <= 0xFE; ++second)
      characters.push_back({static_cast<char>(first), static_cast<char>(second)});
  }
  for (int kana = 0xA1; kana <= 0xDF; ++kana)
    characters.push_back({'\x8E', static_cast<char>(kana)});

  AnsiEncoder encoder(std::move(cp932Forms));
  // The code page's own form of the character that the converter reads, or nothing.
  const auto formOf =
      [&encoder](const std::optional<std::u16string>& units) -> std::optional<Text> {
    const std::size_t lostBefore = encoder.lost();
    if (!units || units->empty())
      return std::nullopt;
    const Text form = encoder.FromUtf16(*units);
    return encoder.lost() == lostBefore ? std::optional<Text>(form) : std::nullopt;
  };
  EucJpComparison comparison;
  for (const Text& character : characters) {
    AnsiEncoder unused(std::vector<std::uint16_t>{});
    SourceDecoder decoder(SourceCharset::kEucJp, unused);
    Text decoded;
    decoder.Feed(character, decoded);
    decoder.Finish(decoded);
    const std::optional<Text> tool = unused.lost() == 0 ? formOf(fromCp932(decoded)) : std::nullopt;
    const std::optional<Text> system = formOf(fromEucJp(character));
    if (tool && system) {
      ++comparison.compared;
      if (*tool != *system)
        comparison.differences.push_back(Escaped(character) + ": " + Escaped(decoded) + " is " +
                                         Escaped(*tool) + ", not " + Escaped(*system));
    } else if (tool) {
      ++comparison.onlyTheTool;
    } else if (system) {
      ++comparison.onlyTheSystem;
    }
  }
  return comparison;
}

}  // namespace selvane::testing
