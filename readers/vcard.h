// The pieces of the ".vcf" reader, for its tests.
#pragma once

#include <string_view>

#include "text/text.h"

namespace selvane {

// Whether the line begins with the prefix, ignoring ASCII letter case.
bool LineStartsWith(std::string_view prefix, std::string_view line);

// Whether the value of the line is the expected text, ignoring ASCII letter case.
bool ValueIs(std::string_view expected, std::string_view line);

// The text after the line's first colon, without leading and trailing bytes up to space. A line
// that mentions "QUOTED-PRINTABLE" anywhere, in any letter case, is decoded first, whole.
Text VCardValue(std::string_view line);

// Each "=" with the two bytes after it becomes the byte those hexadecimal digits give, or a space
// when they are not hexadecimal digits (a soft line break gives a space).
Text DecodeQuotedPrintable(std::string_view line);

// Each line break (CR LF, CR or LF) becomes the two characters backslash and n, the notes'
// line break mark. The second byte of a double-byte character is never taken for a line break.
Text EscapeLineBreaks(std::string_view text);

}  // namespace selvane
