#include "text/string_list.h"

#include <iterator>
#include <stdexcept>

#include "text/replacement_file.h"

namespace selvane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A line break inside a line would end it in the saved text and make the rest a line of its own:
// each CR and LF from `from` on becomes a space. (No second byte of a double-byte character is
// a CR or a LF.)
void BlankLineBreaks(Text& text, std::size_t from) {
  // Lines hardly ever hold one: each byte is looked for at the speed of memchr.
  for (const char lineBreak : {'\r', '\n'}) {
    for (std::size_t at = text.find(lineBreak, from); at != Text::npos;
         at = text.find(lineBreak, at + 1)) {
      text[at] = ' ';
    }
  }
}

}  // namespace

std::string_view TStringList::operator[](std::size_t index) const {
  if (index >= ends_.size())
    throw std::out_of_range("TStringList index");
  const std::size_t start = StartOf(index);
  return std::string_view(text_).substr(start, ends_[index] - kLineEnd.size() - start);
}

void TStringList::Add(std::string_view line) {
  const std::size_t start = text_.size();
  text_.append(line);
  BlankLineBreaks(text_, start);
  text_.append(kLineEnd);
  ends_.push_back(text_.size());
  if (OnAdd)
    OnAdd();
}

void TStringList::Insert(std::size_t index, std::string_view line) {
  if (index >= ends_.size()) {
    Add(line);
    return;
  }
  const std::size_t start = StartOf(index);
  const std::size_t size = line.size() + kLineEnd.size();
  Text saved(line);
  BlankLineBreaks(saved, 0);
  text_.insert(start, saved.append(kLineEnd));
  ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(index), start);
  for (std::size_t i = index; i < ends_.size(); ++i)
    ends_[i] += size;
}

void TStringList::Delete(std::size_t index) {
  const std::size_t start = StartOf(index);
  const std::size_t size = ends_.at(index) - start;
  text_.erase(start, size);
  ends_.erase(ends_.begin() + static_cast<std::ptrdiff_t>(index));
  for (std::size_t i = index; i < ends_.size(); ++i)
    ends_[i] -= size;
}

void TStringList::Truncate(std::size_t count) {
  if (count >= ends_.size())
    return;
  text_.resize(StartOf(count));
  ends_.resize(count);
}

void TStringList::AddStrings(const TStringList& other) {
  const std::size_t offset = text_.size();
  text_ += other.text_;
  for (const std::size_t end : other.ends_)
    ends_.push_back(offset + end);
}

void TStringList::Clear() {
  text_.clear();
  ends_.clear();
}

void TStringList::SetText(std::string_view bytes, NulBytes nulBytes) {
  Clear();
  if (nulBytes == NulBytes::kEndText)
    bytes = bytes.substr(0, bytes.find('\0'));
  LineSplitter splitter;
  const auto add = [this](std::string_view line) { Add(line); };
  splitter.Feed(bytes, add);
  splitter.Finish(add);
}

void TStringList::LoadFromFile(platform::FileSystem& files, const Text& path, NulBytes nulBytes) {
  TStringList loaded;
  ReadLinesOfFile(files, path, nulBytes, [&loaded](std::string_view line) { loaded.Add(line); });
  text_ = std::move(loaded.text_);
  ends_ = std::move(loaded.ends_);
}

void TStringList::SaveToFile(platform::FileSystem& files, const Text& path,
                             const Text& backupPath) const {
  ReplacementFile replacement(files, path);
  replacement.Append(text_);
  replacement.Finish();
  replacement.PutInPlace(backupPath);
}

}  // namespace selvane
