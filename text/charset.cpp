/*
 * A switch turns each character set into a string literal; kAnsi falls out of it to the empty
 * string, never null.
 */
#include "text/charset.h"

namespace selvane {

const char* CharsetName(SourceCharset charset) {
  switch (charset) {
    case SourceCharset::kUtf8:
      return "UTF-8";
    case SourceCharset::kUtf16Le:
      return "UTF-16LE";
    case SourceCharset::kUtf16Be:
      return "UTF-16BE";
    case SourceCharset::kEucJp:
      return "EUC-JP";
    case SourceCharset::kAnsi:
      break;
  }
  return "";
}

}  // namespace selvane
