#include "text/entry_lines.h"

#include <algorithm>
#include <stdexcept>

namespace selvane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Each CR and LF from `from` on becomes a space. (No second byte of a double-byte character is a
// CR or a LF.) Lines hardly ever hold one: they are only looked through unless they do.
void BlankLineBreaks(Text& text, std::size_t from) {
  if (FirstLineBreak(text, from) == text.size())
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

void EntryLines::RemoveLast() {
  if (ends_.empty())
    return;
  ends_.pop_back();
  text_.resize(ends_.empty() ? 0 : ends_.back());
}

void EntryLines::Clear() {
  text_.clear();
  ends_.clear();
}

}  // namespace selvane
