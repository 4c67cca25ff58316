// The locale's character sets: that of the file names (the locale's own) and the code page that
// Windows would take for the locale's language (the file contents); and conversion between
// character sets with iconv.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace selvane::platform {

// The locale's name: the first set of LC_ALL, LC_CTYPE and LANG.
Bytes LocaleName();

// The character set of the locale, as the C library names it ("UTF-8", "EUC-JP"); where the
// locale is not installed, the part of its name after the period ("SJIS" of "ja_JP.SJIS"), and
// empty when there is none.
Bytes LocaleCodeset();

// Whether the locale's language is Japanese ("ja", "ja_JP.UTF-8", ...).
bool IsJapaneseLocale(std::string_view locale);

// The lead-byte ranges of the code page that Windows would use for the locale: "ja" gives 932,
// "zh_CN" and "zh_SG" 936, "ko" 949, "zh_TW" and "zh_HK" 950; other locales have none.
std::vector<ByteRange> LeadByteRangesOfLocale(std::string_view locale);

// The lead-byte ranges of a character set: Shift_JIS and its kin 81-9F and E0-FC; GBK, GB18030,
// Big5, Big5-HKSCS and UHC 81-FE; none for UTF-8, EUC-* and every other set, in which no byte of
// a multi-byte character can be taken for "/" or ".".
std::vector<ByteRange> LeadByteRangesOfCodeset(std::string_view codeset);

// The iconv name of the code page that Windows would take as its ANSI code page for the locale:
// "ja" gives CP932, "zh_CN" and "zh_SG" CP936, "ko" CP949, "zh_TW" and "zh_HK" CP950, any other
// CP1252.
const char* AnsiCodePageOfLocale(std::string_view locale);

// The forms of the `count` code units from `first` on in that code page, as CharacterSets gives
// them.
std::vector<std::uint16_t> AnsiFormsOfUnicodeIn(const char* codePage, char16_t first,
                                                std::size_t count);

// Whether the character set is a Shift-JIS one ("SJIS", "Shift_JIS", "CP932", ...).
bool IsShiftJisCodeset(std::string_view codeset);

// Whether the character set is UTF-8 ("UTF-8", "utf8").
bool IsUtf8Codeset(std::string_view codeset);

// The bytes converted from one character set to another (iconv's names); nothing when the bytes
// are not valid in `from` or a character has no equivalent in `to`.
std::optional<Bytes> ConvertCharset(std::string_view bytes, const char* from, const char* to);

}  // namespace selvane::platform
