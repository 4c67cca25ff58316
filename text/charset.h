// The character sets that a source may be in, and the names the messages give them. A source's
// set is recognised in text/charset_detector.h, and its text made the code page's in
// text/source_decoder.h.
#pragma once

namespace selvane {

enum class SourceCharset {
  kAnsi,  // the system's own: the bytes stand as they are
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kEucJp,
};

// The name the messages give the character set ("UTF-8").
const char* CharsetName(SourceCharset charset);

}  // namespace selvane
