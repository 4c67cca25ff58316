#include "text/entry_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace selvane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Whether the text holds a CR or a LF, eight bytes at a time: a word holds a byte equal to `b`
// exactly when (x - 0x01..01) & ~x & 0x80..80 is not zero, for x = word ^ (b in every byte). The
// last word overlaps the one before it; a text shorter than a word is padded with NUL bytes.
bool HoldsLineBreak(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const auto holdsLineBreak = [](std::uint64_t word) {
    const std::uint64_t cr = word ^ (kOnes * '\r');
    const std::uint64_t lf = word ^ (kOnes * '\n');
    return (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighBits;
  };
  std::uint64_t word = 0;
  if (text.size() < sizeof word) {
    std::memcpy(&word, text.data(), text.size());
    return holdsLineBreak(word) != 0;
  }
  for (std::size_t at = 0; at + sizeof word < text.size(); at += sizeof word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if (holdsLineBreak(word) != 0)
      return true;
  }
  std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
  return holdsLineBreak(word) != 0;
}

// Each CR and LF from `from` on becomes a space. (No second byte of a double-byte character is a
// CR or a LF.) Lines hardly ever hold one, and are only looked through once.
void BlankLineBreaks(Text& text, std::size_t from) {
  if (!HoldsLineBreak(std::string_view(text).substr(from)))
    return;
  std::replace_if(
      text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
      [](char c) { return c == '\r' || c == '\n'; }, ' ');
}

}  // namespace

std::string_view EntryLines::operator[](std::size_t index) const {
  if (index >= ends_.size())
    throw std::out_of_range("EntryLines index");
  const std::size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(text_).substr(start, ends_[index] - kLineEnd.size() - start);
}

void EntryLines::Add(std::string_view line) {
  const std::size_t start = text_.size();
  text_.append(line);
  BlankLineBreaks(text_, start);
  text_.append(kLineEnd);
  ends_.push_back(text_.size());
  if (OnAdd)
    OnAdd();
}

void EntryLines::Clear() {
  text_.clear();
  ends_.clear();
}

}  // namespace selvane
