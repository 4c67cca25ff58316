#include "platform/posix/locale.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

namespace selvane::platform {
namespace {

std::string_view Language(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

std::string_view Territory(std::string_view locale) {
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos)
    return {};
  locale.remove_prefix(underscore + 1);
  return locale.substr(0, locale.find_first_of(".@"));
}

std::string_view CodesetOfName(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos)
    return {};
  const std::string_view codeset = locale.substr(dot + 1);
  return codeset.substr(0, codeset.find('@'));
}

// "Shift_JIS", "shift-jis" and "SHIFTJIS" alike.
Bytes Normalized(std::string_view codeset) {
  Bytes name;
  for (char c : codeset) {
    if (c == '-' || c == '_')
      continue;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name;
}

class Converter {
 public:
  Converter(const char* from, const char* to) : converter_(::iconv_open(to, from)) {}
  ~Converter() {
    if (valid())
      ::iconv_close(converter_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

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
      result.append(buffer, static_cast<std::size_t>(out - buffer));
      if (done != static_cast<std::size_t>(-1)) {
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

}  // namespace

Bytes LocaleName() {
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
  const Bytes saved = current != nullptr ? current : "C";
  Bytes codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codeset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
  } else {
    codeset = CodesetOfName(LocaleName());
  }
  return codeset;
}

std::vector<ByteRange> LeadByteRangesOfLocale(std::string_view locale) {
  const std::string_view language = Language(locale);
  const std::string_view territory = Territory(locale);
  if (language == "ja")
    return {{0x81, 0x9F}, {0xE0, 0xFC}};
  const bool wholeRange =
      language == "ko" || (language == "zh" && (territory == "CN" || territory == "SG" ||
                                                territory == "TW" || territory == "HK"));
  if (wholeRange)
    return {{0x81, 0xFE}};
  return {};
}

std::vector<ByteRange> LeadByteRangesOfCodeset(std::string_view codeset) {
  if (IsShiftJisCodeset(codeset))
    return {{0x81, 0x9F}, {0xE0, 0xFC}};
  const Bytes name = Normalized(codeset);
  if (name == "GBK" || name == "CP936" || name == "GB18030" || name == "BIG5" ||
      name == "BIG5HKSCS" || name == "CP950" || name == "UHC" || name == "CP949") {
    return {{0x81, 0xFE}};
  }
  return {};
}

bool IsShiftJisCodeset(std::string_view codeset) {
  const Bytes name = Normalized(codeset);
  return name == "SJIS" || name == "SHIFTJIS" || name == "CP932" || name == "WINDOWS31J" ||
         name == "PCK" || name == "MSKANJI";
}

std::optional<Bytes> ConvertCharset(std::string_view bytes, const char* from, const char* to) {
  Converter convert(from, to);
  if (!convert.valid())
    return std::nullopt;
  return convert(bytes);
}

}  // namespace selvane::platform
