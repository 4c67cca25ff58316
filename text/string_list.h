// An ordered list of texts, never sorted, duplicates kept; with the load and save of a text file.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/line_splitter.h"
#include "text/text.h"

namespace selvane {

// The lines are kept as the text they are saved as, one after the other, each followed by CR LF:
// a line costs no allocation of its own, and the saved text is there without being built. A line
// never holds a line break: a CR or LF byte in a line that is added or inserted becomes a space.
class TStringList {
 public:
  std::size_t Count() const { return ends_.size(); }
  // The line at the 0-based index; out of range raises std::out_of_range.
  std::string_view operator[](std::size_t index) const;

  // Adds the line at the end, then calls OnAdd.
  void Add(std::string_view line);
  void Insert(std::size_t index, std::string_view line);
  void Delete(std::size_t index);
  // Keeps the first `count` lines and removes the rest.
  void Truncate(std::size_t count);
  void AddStrings(const TStringList& other);
  void Clear();

  // Replaces the lines by those of the bytes. A line ends at a CR, at a LF or at a CR LF pair; a
  // last line without line end counts, and a line end at the very end adds no empty line.
  void SetText(std::string_view bytes, NulBytes nulBytes);
  // Every line, the last one included, followed by CR LF.
  Text GetText() const { return text_; }
  std::string_view SavedText() const { return text_; }

  // Replaces the lines by those of the file, opened without sharing.
  void LoadFromFile(platform::FileSystem& files, const Text& path,
                    NulBytes nulBytes = NulBytes::kEndText);

  // Writes the text to the file at `path`. The new file is written completely beside the old one
  // and only then takes its name, so `path` names a complete file at every moment. When
  // `backupPath` is not empty, the previous file is kept under it, replacing an older file there.
  void SaveToFile(platform::FileSystem& files, const Text& path, const Text& backupPath = {}) const;

  // Called after each line that Add adds; it may change the list.
  std::function<void()> OnAdd;

 private:
  std::size_t StartOf(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }

  Text text_;                      // every line followed by CR LF
  std::vector<std::size_t> ends_;  // where each line's CR LF ends in text_
};

}  // namespace selvane
