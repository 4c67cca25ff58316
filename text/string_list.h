// An ordered list of texts, never sorted, duplicates kept; with the load and save of a text file.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/line_splitter.h"
#include "text/text.h"

namespace selvane {

class TStringList {
 public:
  std::size_t Count() const { return lines_.size(); }
  const Text& operator[](std::size_t index) const { return lines_.at(index); }
  Text& operator[](std::size_t index) { return lines_.at(index); }

  void Add(Text line) { lines_.push_back(std::move(line)); }
  void Insert(std::size_t index, Text line);
  void Delete(std::size_t index);
  // Keeps the first `count` lines and removes the rest.
  void Truncate(std::size_t count);
  void AddStrings(const TStringList& other);
  void Clear() { lines_.clear(); }

  // Replaces the lines by those of the bytes. A line ends at a CR, at a LF or at a CR LF pair; a
  // last line without line end counts, and a line end at the very end adds no empty line.
  void SetText(std::string_view bytes, NulBytes nulBytes);
  // Every line, the last one included, followed by CR LF.
  Text GetText() const;

  // Replaces the lines by those of the file, opened without sharing.
  void LoadFromFile(platform::FileSystem& files, const Text& path,
                    NulBytes nulBytes = NulBytes::kEndText);

  // Writes the text to the file at `path`. The new file is written completely beside the old one
  // and only then takes its name, so `path` names a complete file at every moment. When
  // `backupPath` is not empty, the previous file is kept under it, replacing an older file there.
  void SaveToFile(platform::FileSystem& files, const Text& path, const Text& backupPath = {}) const;

 private:
  std::vector<Text> lines_;
};

}  // namespace selvane
