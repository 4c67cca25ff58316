/*
 * Gives the text tests temporary folders, raw file access, a printable form for bytes, and a small
 * code page with the conversion cases whose expected bytes hold for it. CompareEucJpDecoder sets
 * SourceDecoder against converters that the caller passes in, and brings both results to code page
 * forms through one AnsiEncoder. The UTF-16 cases are written little-endian, and Swapped makes
 * big-endian input of them. A form changed in SmallCodePage can change what the case tables must
 * expect.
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
#include <utility>

#include "platform/platform.h"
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
    // False without an error also means that the folder exists already: a name that is taken leads
    // to another try, not to a shared folder.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code error;
  // A test may have taken rights from the folder, and without write permission its entries could
  // not be removed. Folders inside it are not changed.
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
  // The iterator's order is unspecified; sorted, the names can be compared with a fixed list.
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
  // Unsigned, or a byte from 80 on would be negative and print as more than two digits. The
  // backslash is escaped too, so different bytes never look alike: 8E 52 gives "\x8ER".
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

// Tries 94 x 94 two-byte codes and 63 katakana. Code page forms are compared, not UTF-16, so that
// two Unicode characters which the encoder writes as the same bytes count as equal. A code that
// neither side can read is not counted.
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
  const auto formOf = [&encoder](const std::optional<Text>& utf16) -> std::optional<Text> {
    // One encoder serves every call, so only a change in its count tells that this character was
    // lost.
    const std::size_t lostBefore = encoder.lost();
    if (!utf16 || utf16->empty())
      return std::nullopt;
    // False means little-endian, which both converters must therefore give.
    const Text form = encoder.FromUtf16(*utf16, false);
    return encoder.lost() == lostBefore ? std::optional<Text>(form) : std::nullopt;
  };
  EucJpComparison comparison;
  for (const Text& character : characters) {
    // EUC-JP only counts losses in its encoder, so an empty table will do; a new one for each
    // character starts the count at zero.
    AnsiEncoder unused(std::vector<std::uint16_t>{});
    SourceDecoder decoder(SourceCharset::kEucJp, unused);
    Text decoded;
    decoder.Feed(character, decoded);
    decoder.Finish(decoded);
    // A lost character is decoded as "?", which has a form of its own and would otherwise be
    // compared as if it had been read.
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

namespace {

using namespace std::literals;

// The last number is how many "?" stand for lost input. E0 A0 80 is well formed but has no form,
// hence one; the overlong E0 80 AF loses each byte, hence three.
const ConversionCase kUtf8CaseTable[] = {
    {"ASCII, NUL and Ctrl-Z", "a\0b\x1A\r\n"s, "a\0b\x1A\r\n"s, 0},
    {"a kanji", "\xE5\xB1\xB1", "\x8E\x52", 0},
    {"WAVE DASH", "\xE3\x80\x9C", "\x81\x60", 0},
    {"DOUBLE VERTICAL LINE", "\xE2\x80\x96", "\x81\x61", 0},
    {"MINUS SIGN", "\xE2\x88\x92", "\x81\x7C", 0},
    {"CENT SIGN", "\xC2\xA2", "\x81\x91", 0},
    {"POUND SIGN, which the code page has", "\xC2\xA3", "\xA3", 0},
    {"NOT SIGN", "\xC2\xAC", "\x81\xCA", 0},
    {"EM DASH", "\xE2\x80\x94", "\x81\x5C", 0},
    {"BROKEN BAR", "\xC2\xA6", "\xFA\x55", 0},
    {"no such character", "a\xC3\xA9z", "a?z", 1},
    {"beyond the BMP", "\xF0\x9F\x98\x80!", "?!", 1},
    {"invalid bytes, one each", "\xE5\xB1x\xFF", "??x?", 3},
    {"an overlong form", "\xC0\xAF", "??", 2},
    {"a surrogate", "\xED\xA0\x80", "???", 3},
    {"an overlong three-byte form", "\xE0\x80\xAF", "???", 3},
    {"the first three-byte character", "\xE0\xA0\x80", "?", 1},
    {"the last character before the surrogates", "\xED\x9F\xBF", "?", 1},
    {"a half-width katakana, one byte in the code page", "a\xEF\xBD\xB1", "a\xB1", 0},
    {"a character cut short by the end", "a\xE5\xB1", "a??", 2},
};

// Literals are split where a hex escape would take in the next letter, as in 5C before "c". The
// suffix s keeps what follows a NUL.
const ConversionCase kUtf16CaseTable[] = {
    {"ASCII with NUL", "A\0\0\0\r\0\n\0"s, "A\0\r\n"s, 0},
    {"a kanji and WAVE DASH", "\x71\x5C\x1C\x30", "\x8E\x52\x81\x60", 0},
    {"runs of ASCII shorter and longer than four units between kanji",
     "a\0b\0\x71\x5C"
     "c\0d\0e\0f\0g\0\x71\x5C"
     "h\0"s,
     "ab\x8E\x52"
     "cdefg\x8E\x52h",
     0},
    {"a surrogate pair",
     "\x3D\xD8\x00\xDE"
     "a\0"s,
     "?a", 1},
    {"a lone surrogate",
     "\x3D\xD8"
     "a\0"s,
     "?a", 1},
    {"a lone surrogate at the end", "a\0\x3D\xD8"s, "a?", 1},
    {"half a code unit", "a\0b"s, "a?", 1},
};

}  // namespace

std::vector<std::uint16_t> SmallCodePage() {
  // Indexed by UTF-16 code unit; a two-byte form has its lead byte in the high half, so 0x8E52 is
  // 8E 52.
  std::vector<std::uint16_t> forms(0x10000, platform::kNoAnsiForm);
  for (std::uint16_t c = 0; c < 0x80; ++c)
    forms[c] = c;
  // U+301C itself gets no entry: the WAVE DASH cases expect the encoder to arrive at this form.
  forms[0xFF5E] = 0x8160;
  forms[0x5C71] = 0x8E52;
  forms[0x2225] = 0x8161;
  forms[0xFF0D] = 0x817C;
  forms[0xFFE0] = 0x8191;
  forms[0xFFE1] = 0x8192;
  forms[0xFFE2] = 0x81CA;
  forms[0x2015] = 0x815C;
  forms[0xFFE4] = 0xFA55;
  forms[0x00A3] = 0xA3;  // a code page that has POUND SIGN keeps it
  forms[0xFF71] = 0xB1;  // HALFWIDTH KATAKANA LETTER A: one byte
  return forms;
}

const std::span<const ConversionCase> kUtf8Cases = kUtf8CaseTable;
const std::span<const ConversionCase> kUtf16Cases = kUtf16CaseTable;

Text Swapped(Text bytes) {
  // An odd last byte stays where it is, so half a code unit is still half a unit after the swap.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

}  // namespace selvane::testing
