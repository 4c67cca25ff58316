/*
 * Converts single decoded values into the code page; the view returned is of `value` itself or of
 * `room`, whichever holds the result.
 */
#include "readers/readers.h"

#include "text/charset_detector.h"
#include "text/source_decoder.h"

namespace selvane {

std::string_view ReaderRun::Utf8Value(std::string_view value, Text& room) const {
  if (utf8Values == nullptr || !IsUtf8BeyondAscii(value))
    return value;
  room.clear();
  utf8Values->FromUtf8(value, room);
  return room;
}

std::string_view ReaderRun::SourceCharsetValue(std::string_view value, Text& room) const {
  if (utf8Values == nullptr || !converted())
    return value;
  // `value` must not be a view of `room`, which is emptied before `value` is read.
  room.clear();
  SourceDecoder decoder(charset, *utf8Values);
  decoder.Feed(value, room);
  decoder.Finish(room);
  return room;
}

}  // namespace selvane
