// Splitting text into lines as the string list does: a line ends at a CR, at a LF, or at a CR LF
// pair (one line end); LF CR is two line ends with an empty line between. A last line without
// line end counts; a line end at the very end adds no empty line. The bytes may come piece by
// piece: a line is handed on as a view into its piece, and gathered only where it spans two; or,
// for a reader that holds only what it uses of a line, in the parts that the pieces cut it into.
#pragma once

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

class LineSplitter {
 public:
  // Hands each line that ends in the piece to `onLine` (a callable taking std::string_view).
  template <typename OnLine>
  void Feed(std::string_view piece, OnLine&& onLine);
  // Hands on the last line, where it has no line end.
  template <typename OnLine>
  void Finish(OnLine&& onLine);

  // Hands each part of a line that the piece holds to `onPart` (a callable taking the part, a
  // std::string_view, and whether the line ends with it), without gathering anything: a line that
  // ends in the piece comes as one part, a line that goes on in the next piece as a part that
  // does not end it. Such a part is never empty.
  template <typename OnPart>
  void FeedParts(std::string_view piece, OnPart&& onPart);
  // Ends the last line with an empty part, where a part of it came without its end.
  template <typename OnPart>
  void FinishParts(OnPart&& onPart);

 private:
  Text partial_;             // the start of a line that the next piece goes on with
  bool hasPartial_ = false;  // (it may be empty only when it is not there)
  bool afterCr_ = false;   // the last piece ended in a CR, which a LF at the next one's start pairs
  bool lineOpen_ = false;  // a part of a line came without its end
};

// The bytes of a text as its lines are saved: each followed by CR LF. That is the text with each
// line end (CR, LF or CR LF) made CR LF, and CR LF added after a last line that has none. The
// bytes may come piece by piece; the runs between the line ends to mend are handed on as they
// are, so a text whose lines already end in CR LF passes in the pieces it came in.
class CrLfLineEnds {
 public:
  // Hands the piece's bytes on to `out` (a callable taking std::string_view), in one or more
  // runs; a CR at its end waits for the next piece.
  template <typename Out>
  void Feed(std::string_view piece, Out&& out);
  // Ends the last line.
  template <typename Out>
  void Finish(Out&& out);

 private:
  char last_ = '\0';  // the last byte fed
  bool any_ = false;  // whether a byte was fed
};

// What a NUL byte does in the bytes of a file that is split into lines.
enum class NulBytes {
  kEndText,  // the text ends at the first NUL
  kKeep,     // a NUL is a byte like any other
};

// The lines of a file, read piece by piece as the string list loads it. The file is opened
// without sharing when the object is made (failing with "ﾌｧｲﾙ %s は開けません") and closed when
// it has been read or goes.
class FileLines {
 public:
  FileLines(platform::FileSystem& files, const Text& path);
  ~FileLines();
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;

  // Hands each line to `onLine`, then closes the file. A failed read raises
  // "ｽﾄﾘｰﾑからの読み込みｴﾗｰ", a failed close the input/output error of its code.
  void ReadAll(NulBytes nulBytes, const std::function<void(std::string_view)>& onLine);
  // The same with each line in the parts that the pieces read cut it into (LineSplitter's
  // FeedParts), so that no line is held.
  void ReadParts(NulBytes nulBytes, const std::function<void(std::string_view, bool)>& onPart);
  // Hands on every byte, NUL included, with the line ends made CR LF (CrLfLineEnds), then
  // closes the file. A failed read raises "ｽﾄﾘｰﾑからの読み込みｴﾗｰ", a failed close the
  // input/output error of its code.
  void ReadWithCrLf(const std::function<void(std::string_view)>& out);

 private:
  // Hands each piece read to `feed` (a callable taking a std::string_view), up to a NUL where it
  // ends the text, then closes the file.
  template <typename Feed>
  void ReadText(NulBytes nulBytes, const Feed& feed);
  // Closes the file; a failure raises the input/output error of its code.
  void Close();
  // Reads the next piece into the buffer, which grows with the file up to its largest size;
  // an empty piece at the end. A failed read raises "ｽﾄﾘｰﾑからの読み込みｴﾗｰ".
  std::string_view ReadPiece();

  std::unique_ptr<platform::InputFile> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t bufferSize_ = 0;
  bool filled_ = false;  // the last piece filled the buffer
};

// Opens the file and hands each of its lines to `onLine`, as FileLines does.
void ReadLinesOfFile(platform::FileSystem& files, const Text& path, NulBytes nulBytes,
                     const std::function<void(std::string_view)>& onLine);

// ---- The template members

template <typename OnLine>
void LineSplitter::Feed(std::string_view piece, OnLine&& onLine) {
  FeedParts(piece, [this, &onLine](std::string_view part, bool ends) {
    if (!hasPartial_ && ends) {
      onLine(part);
      return;
    }
    partial_.append(part);
    hasPartial_ = true;
    if (!ends)
      return;
    onLine(std::string_view(partial_));
    partial_.clear();
    hasPartial_ = false;
  });
}

template <typename OnLine>
void LineSplitter::Finish(OnLine&& onLine) {
  FinishParts([this, &onLine](std::string_view, bool) { onLine(std::string_view(partial_)); });
  partial_.clear();
  hasPartial_ = false;
}

template <typename OnPart>
void LineSplitter::FeedParts(std::string_view piece, OnPart&& onPart) {
  std::size_t start = 0;
  if (afterCr_ && !piece.empty()) {
    afterCr_ = false;
    if (piece[0] == '\n')
      start = 1;
  }
  while (start < piece.size()) {
    const std::size_t end = FirstLineBreak(piece, start);
    if (end == piece.size())
      break;
    lineOpen_ = false;
    onPart(piece.substr(start, end - start), true);
    start = end + 1;
    if (piece[end] == '\r') {
      if (start == piece.size())
        afterCr_ = true;
      else if (piece[start] == '\n')
        ++start;  // a CR LF pair is one line end
    }
  }
  if (start < piece.size()) {
    lineOpen_ = true;
    onPart(piece.substr(start), false);
  }
}

template <typename OnPart>
void LineSplitter::FinishParts(OnPart&& onPart) {
  if (lineOpen_) {
    lineOpen_ = false;
    onPart(std::string_view(), true);
  }
  afterCr_ = false;
}

// The first i in [from, size - 1) where the byte at i is a CR and the next no LF, or the next is a
// LF and the byte at i no CR; size - 1 (or 0) when there is none. Sixteen places at a time where
// the processor has SSE2 (every x86-64): a book is mostly lines that already end in CR LF.
inline std::size_t NextUnpairedLineEnd(std::string_view bytes, std::size_t from) {
  const std::size_t last = bytes.empty() ? 0 : bytes.size() - 1;
  const char* const p = bytes.data();
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= last; i += 16) {
    const unsigned unpaired = SixteenBytesEqual(p + i, '\r') ^ SixteenBytesEqual(p + i + 1, '\n');
    if (unpaired != 0)
      return i + static_cast<std::size_t>(std::countr_zero(unpaired));
  }
#endif
  for (; i < last; ++i) {
    if ((p[i] == '\r') != (p[i + 1] == '\n'))
      return i;
  }
  return last;
}

template <typename Out>
void CrLfLineEnds::Feed(std::string_view piece, Out&& out) {
  if (piece.empty())
    return;
  // Where the last piece ended in a CR, or this one begins with a LF, the pair spans the two.
  if (last_ == '\r' && piece[0] != '\n')
    out(std::string_view("\n"));
  else if (last_ != '\r' && piece[0] == '\n')
    out(std::string_view("\r"));
  std::size_t start = 0;
  for (std::size_t i = NextUnpairedLineEnd(piece, 0); i + 1 < piece.size();
       i = NextUnpairedLineEnd(piece, i + 1)) {
    out(piece.substr(start, i + 1 - start));
    // A CR alone gets its LF after it; a LF alone its CR before it.
    out(std::string_view(piece[i] == '\r' ? "\n" : "\r"));
    start = i + 1;
  }
  out(piece.substr(start));
  last_ = piece.back();
  any_ = true;
}

template <typename Out>
void CrLfLineEnds::Finish(Out&& out) {
  if (any_ && last_ == '\r')
    out(std::string_view("\n"));
  else if (any_ && last_ != '\n')
    out(std::string_view("\r\n"));
  last_ = '\0';
  any_ = false;
}

}  // namespace selvane
