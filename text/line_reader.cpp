#include "text/line_reader.h"

#include <cstring>

#include "text/errors.h"

namespace selvane {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// The first `byte` in [first, last), or last.
const char* FindByte(const char* first, const char* last, char byte) {
  const void* found = std::memchr(first, byte, static_cast<std::size_t>(last - first));
  return found != nullptr ? static_cast<const char*>(found) : last;
}

}  // namespace

LineReader::LineReader(platform::FileSystem& files, LineEnds lineEnds)
    : files_(files), lineEnd_(lineEnds == LineEnds::kLf ? kLineFeed : kCarriageReturn) {}

LineReader::~LineReader() {
  if (file_)
    (void)file_->Close();
}

void LineReader::Open(const Text& path) {
  std::unique_ptr<platform::InputFile> file;
  const platform::FileStatus status =
      files_.OpenForReading(path, SharingOf(FileReading::kLineReader), &file);
  if (!status.ok())
    throw OpenError(FileReading::kLineReader, path, status);
  file_ = std::move(file);
  buffer_.resize(kBufferSize);
  next_ = end_ = endOfText_ = 0;
  exhausted_ = false;
  if (passLineFeeds_)
    TakeLineFeeds();
}

bool LineReader::Fill() {
  if (next_ < end_)
    return true;
  if (exhausted_ || !file_)
    return false;
  std::size_t count = 0;
  const platform::FileStatus status = file_->Read(buffer_.data(), buffer_.size(), &count);
  if (!status.ok())
    throw ReadError(FileReading::kLineReader, status);
  next_ = 0;
  end_ = count;
  endOfText_ = static_cast<std::size_t>(
      FindByte(buffer_.data(), buffer_.data() + count, kEndOfText) - buffer_.data());
  exhausted_ = count == 0;
  return count > 0;
}

void LineReader::TakeLineFeeds() {
  while (Buffered() && buffer_[next_] == kLineFeed)
    ++next_;
}

Text LineReader::ReadLine() {
  Text line;
  ReadLine(line);
  return line;
}

void LineReader::ReadLine(Text& line) {
  line.clear();
  for (bool ended = false; !ended;) {
    const std::string_view part = NextLinePart(ended);
    line.append(part);
  }
}

std::string_view LineReader::NextLinePart(bool& ended) {
  ended = true;
  if (!Fill())
    return {};
  // The 0x1A of the buffer was found when it was filled: only the line end is sought per line.
  const char* const first = buffer_.data() + next_;
  const char* const stop = FindByte(first, buffer_.data() + endOfText_, lineEnd_);
  const std::string_view part(first, static_cast<std::size_t>(stop - first));
  next_ = static_cast<std::size_t>(stop - buffer_.data());
  if (next_ == end_) {
    ended = false;  // the line goes on past the buffer
    return part;
  }
  if (*stop == kEndOfText)
    return part;
  // The line end, and the LFs it takes along, are taken here only where the byte after them is
  // buffered too: the part stays valid while the caller asks about the next line.
  std::size_t after = next_ + 1;
  if (lineEnd_ == kCarriageReturn && after < end_ && buffer_[after] == kLineFeed) {
    ++after;
    while (after < end_ && buffer_[after] == kLineFeed && passLineFeeds_)
      ++after;
  }
  if (after < end_) {
    next_ = after;
    return part;
  }
  if (!part.empty()) {
    ended = false;  // the line end comes with the next call, which may fill the buffer again
    return part;
  }
  ++next_;  // the line end
  if (passLineFeeds_)
    TakeLineFeeds();
  else if (lineEnd_ == kCarriageReturn && Fill() && buffer_[next_] == kLineFeed)
    ++next_;
  return part;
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
