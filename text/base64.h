// Base64 (RFC 4648), as LDIF writes the values that are not plain ASCII.
#pragma once

#include <string_view>

#include "text/text.h"

namespace selvane {

// Appends the bytes that the base64 text gives to `decoded`. Whitespace anywhere in the text is
// passed over, and the padding "=" at its end may be left out. False, with `decoded` as it was,
// when the text is no valid base64: another byte, a lone character at the end, or padding that is
// not the end's.
bool AppendDecodedBase64(std::string_view text, Text& decoded);

}  // namespace selvane
