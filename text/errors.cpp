/*
 * Builds the Error objects for failed file operations and leaves throwing them to the caller. The
 * FileReading mode selects both the sharing and the wording. A string list gets fixed messages
 * that ignore the status, while a line reader goes through InOutError, which gives known codes
 * their own message and puts other numbers into a general one.
 */
#include "text/errors.h"

#include <string>

#include "text/messages.h"

namespace selvane {

platform::ScreenText FormatWithPath(const char* format, const Text& path) {
  const std::string_view whole(format);
  const std::size_t at = whole.find("%s");
  // Without a "%s", at is npos and this already takes the whole format, so the path is dropped.
  platform::ScreenText text(Text(whole.substr(0, at)));
  if (at == std::string_view::npos)
    return text;
  text.AppendVerbatim(path);
  text.Append(Text(whole.substr(at + 2)));
  return text;
}

Text FormatWithNumber(const char* format, std::size_t number) {
  Text text(format);
  if (const std::size_t at = text.find("%d"); at != Text::npos)
    text.replace(at, 2, std::to_string(number));
  return text;
}

Error InOutError(const platform::FileStatus& status) {
  switch (status.code()) {
    case 2:
      return Error(messages::kFileNotFound);
    case 3:
      return Error(messages::kInvalidFileName);
    case 4:
      return Error(messages::kTooManyOpenFiles);
    case 5:
      return Error(messages::kFileAccessDenied);
    case 100:
      return Error(messages::kReadBeyondEnd);
    case 101:
      return Error(messages::kDiskFull);
    case 106:
      return Error(messages::kInvalidNumericInput);
    default:
      break;
  }
  // Code 32 has no case above, so it is shown as 32; only a zero code gives way to the system's
  // number.
  const int number = status.code() != 0 ? status.code() : status.systemCode();
  return Error(FormatWithNumber(messages::kInOutError, static_cast<std::size_t>(number)));
}

platform::Sharing SharingOf(FileReading reading) {
  return reading == FileReading::kStringList ? platform::Sharing::kNone
                                             : platform::Sharing::kAllowRead;
}

Error OpenError(FileReading reading, const Text& path, const platform::FileStatus& status) {
  return reading == FileReading::kStringList
             ? Error(FormatWithPath(messages::kCannotOpenFile, path))
             : InOutError(status);
}

Error ReadError(FileReading reading, const platform::FileStatus& status) {
  return reading == FileReading::kStringList ? Error(messages::kStreamReadError)
                                             : InOutError(status);
}

}  // namespace selvane
