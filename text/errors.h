// Errors are raised, never returned; they carry the message the user sees.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

class Error : public std::exception {
 public:
  explicit Error(platform::ScreenText message)
      : message_(std::move(message)), flat_(message_.Flat()) {}

  const platform::ScreenText& message() const { return message_; }
  const char* what() const noexcept override { return flat_.c_str(); }

 private:
  platform::ScreenText message_;
  std::string flat_;
};

// The message with its "%s" replaced by bytes shown as they stand (a path, a name).
platform::ScreenText FormatWithPath(const char* format, const Text& path);
// The message with its "%d" replaced by the number in decimal digits.
Text FormatWithNumber(const char* format, std::size_t number);

// The error a failed read of a file raises: the message of its Windows error code, or "I/O
// error (n)" with the system's own number.
Error InOutError(const platform::FileStatus& status);

// The two ways a file is read, which differ in how they share it and in what their failures
// say: as the string list loads a file (nobody else may open it meanwhile; "ﾌｧｲﾙ %s は開けません",
// "ｽﾄﾘｰﾑからの読み込みｴﾗｰ"), or as the line reader reads one (others may read it; the
// input/output error of the code).
enum class FileReading { kStringList, kLineReader };

platform::Sharing SharingOf(FileReading reading);
// The error a failed open of the file at `path` raises.
Error OpenError(FileReading reading, const Text& path, const platform::FileStatus& status);
// The error a failed read raises.
Error ReadError(FileReading reading, const platform::FileStatus& status);

}  // namespace selvane
