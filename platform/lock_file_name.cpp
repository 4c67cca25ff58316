/*
 * Makes the two parts of a shortened lock file name from the bytes of the name alone, with no call
 * to the system. NameHashDigits covers the whole name, while WholeCharactersWithin measures how
 * much of its start fits the limit.
 */
#include "platform/lock_file_name.h"

#include <cstdint>

namespace selvane::platform {

Bytes NameHashDigits(std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : name)
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  Bytes digits(16, '0');
  // Fills from the last digit back, lowest four bits first, so leading zeros are kept.
  for (std::size_t i = digits.size(); i-- > 0; hash >>= 4)
    digits[i] = "0123456789abcdef"[hash & 0xF];
  return digits;
}

std::size_t WholeCharactersWithin(std::string_view name, std::size_t limit,
                                  const std::vector<ByteRange>& leadBytes, HighBytes highBytes) {
  const auto byteAt = [name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  const auto isLead = [&leadBytes](unsigned char byte) {
    for (const ByteRange& range : leadBytes) {
      if (byte >= range.first && byte <= range.last)
        return true;
    }
    return false;
  };
  std::size_t end = 0;
  while (end < name.size()) {
    std::size_t next = end + 1;
    // `highBytes` counts only when there are no lead bytes.
    if (!leadBytes.empty()) {
      if (isLead(byteAt(end)) && next < name.size())
        ++next;
    } else if (highBytes == HighBytes::kUtf8) {
      while (next < name.size() && (byteAt(next) & 0xC0) == 0x80)
        ++next;
    } else if (highBytes == HighBytes::kInRuns && byteAt(end) >= 0x80) {
      while (next < name.size() && byteAt(next) >= 0x80)
        ++next;
    }
    // A character that passes the limit is dropped whole: "a\x83\x41\x83\x43" with limit 4 and
    // Shift_JIS lead bytes goes 1, 3, then 5, and gives 3.
    if (next > limit)
      break;
    end = next;
  }
  return end;
}

}  // namespace selvane::platform
