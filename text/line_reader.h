// Sequential reading of the lines of a text file, for the readers that go through a source line by
// line.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

// What ends a line of a source.
enum class LineEnds {
  // A CR, which takes one LF right after it along; a LF elsewhere is an ordinary byte of the
  // line.
  kCr,
  // A LF: the source holds no CR at all, as files written on Unix systems do.
  kLf,
};

// A line ends as `lineEnds` says. A byte 0x1A ends the input for good: it is never consumed.
// Every failure raises InOutError. The destructor closes a file that is still open and ignores
// any error, so that an error on the way through the lines never leaves the file open.
class LineReader {
 public:
  explicit LineReader(platform::FileSystem& files, LineEnds lineEnds = LineEnds::kCr);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Asked before Open: the LF bytes that a line begins with (at the start of the file, or right
  // after the line end before it) are passed over, so that the line is what follows them, as a
  // vCard reads an empty line written as a bare LF between lines that end in CR LF. Where a LF
  // ends the lines, it changes nothing.
  void PassOverLineFeedsAtLineStarts() { passLineFeeds_ = lineEnd_ == '\r'; }
  // Opens the existing file; other processes may read it meanwhile, but not write it.
  void Open(const Text& path);
  // True when no byte is left or the next byte is 0x1A. (Inline, as NextLineStartsWith: the
  // readers ask them of every line.)
  bool AtEnd() { return !Buffered() || buffer_[next_] == kEndOfText; }
  // The bytes up to the next line end, 0x1A or the end of the file, without the line end.
  Text ReadLine();
  // The same into `line`, which keeps its memory from one line to the next.
  void ReadLine(Text& line);
  // The next bytes of the line being read, as a view into the buffer, without a copy: the whole
  // line where it lies in the buffer together with the first byte after its line end, else a part
  // of it, the part that follows coming from the next call. `ended` tells whether the line ends
  // with the part; a part that ends it may be empty after one that did not, and one that does not
  // is never empty. So a line of any length may be passed over piece by piece. The part stays
  // valid until the next NextLinePart, ReadLine or Close; AtEnd and NextLineStartsWith leave a part
  // that ends its line valid.
  std::string_view NextLinePart(bool& ended);
  // Whether the next line begins with the byte; false at the end.
  bool NextLineStartsWith(char byte) { return !AtEnd() && buffer_[next_] == byte; }
  void Close();

 private:
  static constexpr char kEndOfText = '\x1A';

  // Makes sure a byte is buffered unless the file is exhausted; false when none is left.
  bool Buffered() { return next_ < end_ || Fill(); }
  // The same, reading the file where the buffer is used up.
  bool Fill();
  // Takes the LF bytes at the next byte on, as PassOverLineFeedsAtLineStarts asks.
  void TakeLineFeeds();

  platform::FileSystem& files_;
  const char lineEnd_;  // the byte that ends a line
  std::unique_ptr<platform::InputFile> file_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;  // the buffered bytes not taken yet are [next_, end_)
  std::size_t end_ = 0;
  std::size_t endOfText_ = 0;  // the first 0x1A at or after next_, or end_
  bool exhausted_ = false;
  bool passLineFeeds_ = false;
};

}  // namespace selvane
