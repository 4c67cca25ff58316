// The parts of a shortened lock file name that every system makes alike: the start of the
// book's name, cut between whole characters, and a hash of the whole name.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace selvane::platform {

// The hash of a file name that a shortened lock file name carries: FNV-1a (64 bits) of its
// bytes, the same on every system and in every run, as 16 lowercase hexadecimal digits.
Bytes NameHashDigits(std::string_view name);

// How a set of names without lead bytes makes characters of the bytes of 0x80 and above.
enum class HighBytes {
  kAlone,   // each is one (a single-byte code page)
  kUtf8,    // a UTF-8 character is taken with its continuation bytes
  kInRuns,  // a run of them is taken whole (the characters of EUC-JP are made of such bytes)
};

// The length of the longest start of `name`, of at most `limit` bytes, that cuts no character of
// the names' set: a byte of `leadBytes` goes with the byte after it (Shift_JIS, GBK, Big5);
// in a set with no lead bytes, as `highBytes` says.
std::size_t WholeCharactersWithin(std::string_view name, std::size_t limit,
                                  const std::vector<ByteRange>& leadBytes, HighBytes highBytes);

}  // namespace selvane::platform
