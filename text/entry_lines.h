// The entry lines of a run, in the order the reader gives them, kept as the text they are saved
// as: each line followed by CR LF. A line costs no allocation of its own, and the text for the
// new book is there without being built.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace selvane {

class EntryLines {
 public:
  std::size_t Count() const { return ends_.size(); }
  // The line at the 0-based index; out of range raises std::out_of_range.
  std::string_view operator[](std::size_t index) const;

  // Adds the line at the end, then calls OnAdd. A line never holds a line break: a CR or LF
  // byte in it becomes a space, as the book would otherwise take the rest for a line of its own.
  void Add(std::string_view line);
  // Takes the last line out again (one that OnAdd does not keep); nothing where there is none.
  void RemoveLast();
  void Clear();

  // A record of the source that gave no line as it holds no address (a contact with a telephone
  // number only), for the completion message to tell. Clear keeps the count.
  void CountRecordWithoutAddress() { ++withoutAddress_; }
  std::size_t RecordsWithoutAddress() const { return withoutAddress_; }

  // Every line, the last one included, followed by CR LF.
  std::string_view SavedText() const { return text_; }

  // Called after each line that Add adds; it may take the lines out (Clear).
  std::function<void()> OnAdd;

 private:
  Text text_;                      // every line followed by CR LF
  std::vector<std::size_t> ends_;  // where each line's CR LF ends in text_
  std::size_t withoutAddress_ = 0;
};

}  // namespace selvane
