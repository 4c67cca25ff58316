#include "text/line_reader.h"

#include <cstring>

#include "text/errors.h"

namespace selvane {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A';

// The first `byte` in [first, last), or last.
const char* FindByte(const char* first, const char* last, char byte) {
  const void* found = std::memchr(first, byte, static_cast<std::size_t>(last - first));
  return found != nullptr ? static_cast<const char*>(found) : last;
}

}  // namespace

LineReader::LineReader(platform::FileSystem& files) : files_(files) {}

LineReader::~LineReader() {
  if (file_)
    (void)file_->Close();
}

void LineReader::Open(const Text& path) {
  std::unique_ptr<platform::InputFile> file;
  const platform::FileStatus status =
      files_.OpenForReading(path, platform::Sharing::kAllowRead, &file);
  if (!status.ok())
    throw InOutError(status);
  file_ = std::move(file);
  buffer_.resize(kBufferSize);
  next_ = end_ = 0;
  exhausted_ = false;
}

bool LineReader::Fill() {
  if (next_ < end_)
    return true;
  if (exhausted_ || !file_)
    return false;
  std::size_t count = 0;
  const platform::FileStatus status = file_->Read(buffer_.data(), buffer_.size(), &count);
  if (!status.ok())
    throw InOutError(status);
  next_ = 0;
  end_ = count;
  exhausted_ = count == 0;
  return count > 0;
}

bool LineReader::AtEnd() {
  return !Fill() || buffer_[next_] == kEndOfText;
}

Text LineReader::ReadLine() {
  Text line;
  while (Fill()) {
    const char* first = buffer_.data() + next_;
    const char* last = buffer_.data() + end_;
    // The nearer of the next CR and the next Ctrl-Z, each found by one search.
    const char* stop = FindByte(first, last, kCarriageReturn);
    stop = FindByte(first, stop, kEndOfText);
    line.append(first, stop);
    next_ = static_cast<std::size_t>(stop - buffer_.data());
    if (stop == last)
      continue;
    if (*stop == kEndOfText)
      return line;
    ++next_;  // the CR
    if (Fill() && buffer_[next_] == kLineFeed)
      ++next_;
    return line;
  }
  return line;
}

void LineReader::Close() {
  if (!file_)
    return;
  const std::unique_ptr<platform::InputFile> file = std::move(file_);
  const platform::FileStatus status = file->Close();
  if (!status.ok())
    throw InOutError(status);
}

}  // namespace selvane
