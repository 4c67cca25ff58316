// What a UTF-8 lead byte opens, as the check of UTF-8 (text/charset_detector.h) and the encoder's
// reading of it (text/ansi_encoder.h) both need it.
#pragma once

namespace selvane {

// The number of continuation bytes after a UTF-8 lead byte and the range the first of them must
// be in (overlong forms and surrogates excluded); 0 continuations for a byte that opens nothing.
struct Utf8Lead {
  int continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

inline Utf8Lead Utf8LeadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF)
    return {1};
  if (byte == 0xE0)
    return {2, 0xA0, 0xBF};
  if (byte == 0xED)
    return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF)
    return {2};
  if (byte == 0xF0)
    return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3)
    return {3};
  if (byte == 0xF4)
    return {3, 0x80, 0x8F};
  return {0};
}

}  // namespace selvane
