// The code page's encoder: UTF-8 and UTF-16 text made into the ANSI code page character by
// character, from the forms the system gives and a best fit of its own for what other systems
// write in place of the code page's characters, counting the characters the code page lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

// Makes UTF-8 and UTF-16 text into the ANSI code page, character by character, from the forms
// the system gives (CharacterSets::AnsiFormsOfUnicode). A character that other systems write
// where the code page has a character of its own (WAVE DASH where code page 932 has FULLWIDTH
// TILDE, say) takes that character, as Windows' "best fit" does; any other character the code
// page lacks becomes "?" and is counted. Every other byte keeps its meaning, NUL included, and
// ASCII stands as it is, as it does in every ANSI code page.
class AnsiEncoder {
 public:
  explicit AnsiEncoder(std::vector<std::uint16_t> forms);
  // Takes the forms from the system block by block, as the characters met need them: a source
  // of ASCII never pays for the table, one of Japanese text only for the blocks it uses.
  explicit AnsiEncoder(platform::CharacterSets& system);

  // Invalid sequences count as characters that cannot be converted, one per byte.
  Text FromUtf8(std::string_view bytes);
  // The same, appended to `out`. Where `last` is false, a character that the bytes end in the
  // middle of is left for the next bytes: the bytes taken are given.
  std::size_t FromUtf8(std::string_view bytes, Text& out, bool last = true);
  Text FromUtf16(std::string_view bytes, bool bigEndian);
  // The same, appended to `out`, as FromUtf8 does; a half code unit at the very end is lost.
  std::size_t FromUtf16(std::string_view bytes, bool bigEndian, Text& out, bool last = true);

  // Counts a character that could not be converted, and puts "?" for it.
  void Lose(Text& out);
  // Counts characters that became "?" in a text that another decoder made (EUC-JP's).
  void CountLost(std::size_t count) { lost_ += count; }

  // The characters that became "?" so far.
  std::size_t lost() const { return lost_; }

 private:
  // Writes the character's form at `out`; gives the place after it. Inline for ASCII and for
  // what most characters of a Japanese text beyond it are: one with a double-byte form.
  char* Put(char32_t character, char* out) {
    if (character < 0x80) {
      *out++ = static_cast<char>(character);
      return out;
    }
    if (character <= 0xFFFF && (character < 0xD800 || character > 0xDFFF)) {
      const std::uint16_t form = FormOf(character);
      if (form > 0xFF && form != platform::kNoAnsiForm) {
        *out++ = static_cast<char>(form >> 8);
        *out++ = static_cast<char>(form & 0xFF);
        return out;
      }
    }
    return PutOther(character, out);
  }
  // The same for any character.
  char* PutOther(char32_t character, char* out);
  template <bool kBigEndian>
  std::size_t FromUtf16Units(std::string_view bytes, Text& out, bool last);
  std::uint16_t FormOf(char32_t unit) {
    const std::size_t block = unit >> 8;
    if (!loaded_[block])
      LoadBlock(block);
    return forms_[unit];
  }
  void LoadBlock(std::size_t block);

  platform::CharacterSets* system_ = nullptr;
  std::vector<std::uint16_t> forms_;
  std::vector<char> loaded_;  // by block of 256 code units: bytes, as it is asked per character
  std::size_t lost_ = 0;
};

}  // namespace selvane
