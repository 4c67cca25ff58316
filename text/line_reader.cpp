#include "text/line_reader.h"

#include <algorithm>

#include "text/errors.h"

namespace selvane {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A';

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
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(next_);
    const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
    const auto stop =
        std::find_if(first, last, [](char c) { return c == kCarriageReturn || c == kEndOfText; });
    line.append(first, stop);
    next_ = static_cast<std::size_t>(stop - buffer_.begin());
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
