// The piecewise decoder: a source in another character set than the system's made into the ANSI
// code page as its bytes come, UTF-8 and UTF-16 through the encoder, EUC-JP by arithmetic of its
// own.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/charset.h"
#include "text/text.h"

namespace selvane {

class AnsiEncoder;

// Makes a source in another character set into the ANSI code page as its bytes come, piece by
// piece: a character that one piece ends in the middle of is finished with the next, and what
// the source ends in the middle of counts as it does in a whole text. UTF-8 and UTF-16 go
// through the encoder. EUC-JP is made into code page 932 by arithmetic, as Windows reads it (the
// characters of JIS X 0208 and NEC's of row 13, half-width katakana); a character of JIS X 0212
// and a byte that opens no character are each lost as one "?", which the encoder counts.
class SourceDecoder {
 public:
  SourceDecoder(SourceCharset from, AnsiEncoder& encoder);

  // Appends the converted text of the piece to `out`.
  void Feed(std::string_view piece, Text& out);
  // The end of the source.
  void Finish(Text& out);

 private:
  std::size_t Decode(std::string_view bytes, Text& out, bool last);

  SourceCharset from_;
  AnsiEncoder& encoder_;
  Text carry_;  // the start of a character that the last piece ended in
};

}  // namespace selvane
