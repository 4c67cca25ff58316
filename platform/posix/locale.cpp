/*
 * Finds the user's locale in the environment, derives a Windows code page and its lead bytes from
 * the name, and converts text with iconv. LocaleName feeds AnsiCodePageOfLocale, whose result
 * serves both as a key for LeadByteRangesOfCodeset and as an iconv name for AnsiFormsOfUnicodeIn.
 * Converter owns the iconv descriptor behind the conversions. LocaleCodeset switches the locale of
 * the whole process for a moment, so no other thread should depend on the locale during the call.
 */
#include "platform/posix/locale.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

namespace selvane::platform {
namespace {

// "ja_JP.UTF-8" gives "ja"; a name without any separator is returned whole.
std::string_view Language(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

// "zh_TW.Big5" gives "TW".
std::string_view Territory(std::string_view locale) {
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos)
    return {};
  locale.remove_prefix(underscore + 1);
  return locale.substr(0, locale.find_first_of(".@"));
}

// The part between the period and a modifier: "SJIS" of "ja_JP.SJIS@x".
std::string_view CodesetOfName(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos)
    return {};
  const std::string_view codeset = locale.substr(dot + 1);
  return codeset.substr(0, codeset.find('@'));
}

// "Shift_JIS", "shift-jis" and "SHIFTJIS" alike.
Bytes Normalized(std::string_view codeset) {
  // Names compared with the result must be written in upper case without hyphens or underscores,
  // as "BIG5HKSCS" is.
  Bytes name;
  for (char c : codeset) {
    if (c == '-' || c == '_')
      continue;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name;
}

// One iconv conversion, kept open for many texts.
class Converter {
 public:
  // iconv_open takes the target set first, the reverse of this constructor's order.
  Converter(const char* from, const char* to) : converter_(::iconv_open(to, from)) {}
  ~Converter() {
    if (valid())
      ::iconv_close(converter_);
  }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // To be checked before converting: iconv_open reports an unknown pair of sets with this value.
  bool valid() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

  // Converts a short text in one call; nothing when it does not convert whole.
  std::optional<Bytes> Short(std::string_view bytes) {
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    // Enough for the single characters that AnsiFormsOfUnicodeIn passes. Longer output makes iconv
    // fail and gives nothing.
    char buffer[16];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    // The second call writes the bytes that return a stateful set to its initial state.
    if (::iconv(converter_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        ::iconv(converter_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return Bytes(buffer, static_cast<std::size_t>(out - buffer));
  }

  // Unlike Short, this does not reset the descriptor first; ConvertCharset opens a fresh one for
  // each text.
  std::optional<Bytes> operator()(std::string_view bytes) {
    Bytes result;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[4096];
    for (;;) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      // The last call, with no input, writes what a stateful set needs to end.
      const std::size_t done = inLeft > 0 ? ::iconv(converter_, &in, &inLeft, &out, &outLeft)
                                          : ::iconv(converter_, nullptr, nullptr, &out, &outLeft);
      // Output is kept before the result is looked at, because a call that stops for a full buffer
      // has written valid bytes too.
      result.append(buffer, static_cast<std::size_t>(out - buffer));
      if (done != static_cast<std::size_t>(-1)) {
        // Text that produced output takes one more round, which flushes the state; the loop ends
        // when a round adds nothing.
        if (inLeft == 0 && out == buffer)
          return result;
      } else if (errno != E2BIG) {
        return std::nullopt;
      }
    }
  }

 private:
  iconv_t converter_;
};

class PosixCharacterSets final : public CharacterSets {
 public:
  std::vector<std::uint16_t> AnsiFormsOfUnicode(char16_t first, std::size_t count) override {
    return AnsiFormsOfUnicodeIn(AnsiCodePageOfLocale(LocaleName()), first, count);
  }
};

}  // namespace

Bytes LocaleName() {
  // The order is the precedence POSIX gives these variables. An empty one is passed over.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0')
      return value;
  }
  return {};
}

Bytes LocaleCodeset() {
  // The program itself runs in the "C" locale; the user's is looked at and put back.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // A copy, because a later setlocale may overwrite the string it returned.
  const Bytes saved = current != nullptr ? current : "C";
  Bytes codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    // Copied before the locale is put back, which may change what nl_langinfo points to.
    codeset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
  } else {
    // A setlocale that fails leaves the locale as it was, so there is nothing to restore.
    codeset = CodesetOfName(LocaleName());
  }
  return codeset;
}

bool IsJapaneseLocale(std::string_view locale) {
  return Language(locale) == "ja";
}

std::vector<ByteRange> LeadByteRangesOfLocale(std::string_view locale) {
  // The code page's own lead bytes: 932 as Shift_JIS, 936, 949 and 950 the whole upper range;
  // 1252 has none.
  return LeadByteRangesOfCodeset(AnsiCodePageOfLocale(locale));
}

std::vector<ByteRange> LeadByteRangesOfCodeset(std::string_view codeset) {
  if (IsShiftJisCodeset(codeset))
    return {{0x81, 0x9F}, {0xE0, 0xFC}};
  const Bytes name = Normalized(codeset);
  // The list has to cover the names AnsiCodePageOfLocale returns for Chinese and Korean; CP1252
  // falls through to no ranges.
  if (name == "GBK" || name == "CP936" || name == "GB18030" || name == "BIG5" ||
      name == "BIG5HKSCS" || name == "CP950" || name == "UHC" || name == "CP949") {
    return {{0x81, 0xFE}};
  }
  return {};
}

const char* AnsiCodePageOfLocale(std::string_view locale) {
  const std::string_view language = Language(locale);
  const std::string_view territory = Territory(locale);
  if (language == "ja")
    return "CP932";
  if (language == "ko")
    return "CP949";
  // Chinese needs a territory to choose between the two code pages; "zh" alone ends at CP1252.
  if (language == "zh" && (territory == "CN" || territory == "SG"))
    return "CP936";
  if (language == "zh" && (territory == "TW" || territory == "HK"))
    return "CP950";
  return "CP1252";
}

std::vector<std::uint16_t> AnsiFormsOfUnicodeIn(const char* codePage, char16_t first,
                                                std::size_t count) {
  // Each place starts without a form, so the loop can simply skip units that have none.
  std::vector<std::uint16_t> forms(count, kNoAnsiForm);
  Converter encode("UTF-16LE", codePage);
  Converter decode(codePage, "UTF-16LE");
  if (!encode.valid() || !decode.valid())
    return forms;
  // The counter is wider than char16_t, so a range that reaches past FFFF stops there instead of
  // wrapping to 0.
  for (std::uint32_t unit = first; unit < first + count && unit < 0x10000; ++unit) {
    // Half of a surrogate pair is no character by itself.
    if (unit >= 0xD800 && unit <= 0xDFFF)
      continue;
    const char utf16[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    const std::optional<Bytes> ansi = encode.Short(std::string_view(utf16, 2));
    if (!ansi || ansi->empty() || ansi->size() > 2)
      continue;
    // Only a character that converts back is the code page's own; a one-way mapping is a
    // best fit, which Windows does not take either.
    if (decode.Short(*ansi) != std::optional<Bytes>(Bytes(utf16, 2)))
      continue;
    const auto lead = static_cast<unsigned char>((*ansi)[0]);
    // Two bytes are packed with the lead byte high: U+3042 is 82 A0 in CP932 and gives 0x82A0,
    // while "A" gives 0x41.
    forms[unit - first] =
        ansi->size() == 1
            ? lead
            : static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>((*ansi)[1]));
  }
  return forms;
}

bool IsShiftJisCodeset(std::string_view codeset) {
  const Bytes name = Normalized(codeset);
  return name == "SJIS" || name == "SHIFTJIS" || name == "CP932" || name == "WINDOWS31J" ||
         name == "PCK" || name == "MSKANJI";
}

bool IsUtf8Codeset(std::string_view codeset) {
  return Normalized(codeset) == "UTF8";
}

std::optional<Bytes> ConvertCharset(std::string_view bytes, const char* from, const char* to) {
  Converter convert(from, to);
  // An unknown set name gives the same empty result as bytes that do not convert.
  if (!convert.valid())
    return std::nullopt;
  return convert(bytes);
}

CharacterSets& SystemCharacterSets() {
  // Made on the first call and shared by all callers until the program ends.
  static PosixCharacterSets charsets;
  return charsets;
}

}  // namespace selvane::platform
