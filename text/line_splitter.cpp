#include "text/line_splitter.h"

#include <memory>

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

// A file is read in pieces of the first size, doubled each time a piece fills them up to the
// largest: a small file costs little memory, a large one few calls, and the largest stays in the
// processor's cache while it is split (pieces of 1 MiB did not, and were slower for it).
constexpr std::size_t kFirstReadPiece = 64 * 1024;
constexpr std::size_t kLargestReadPiece = 256 * 1024;

}  // namespace

FileLines::FileLines(platform::FileSystem& files, const Text& path) {
  const platform::FileStatus status =
      files.OpenForReading(path, SharingOf(FileReading::kStringList), &file_);
  if (!status.ok())
    throw OpenError(FileReading::kStringList, path, status);
}

FileLines::~FileLines() = default;

std::string_view FileLines::ReadPiece() {
  // The piece before filled the buffer: the file is larger, take larger pieces.
  if (bufferSize_ == 0 || (filled_ && bufferSize_ < kLargestReadPiece)) {
    bufferSize_ = bufferSize_ == 0 ? kFirstReadPiece : bufferSize_ * 2;
    buffer_.reset(new char[bufferSize_]);
  }
  std::size_t count = 0;
  if (const platform::FileStatus status = file_->Read(buffer_.get(), bufferSize_, &count);
      !status.ok())
    throw ReadError(FileReading::kStringList, status);
  filled_ = count == bufferSize_;
  return std::string_view(buffer_.get(), count);
}

template <typename Feed>
void FileLines::ReadText(NulBytes nulBytes, const Feed& feed) {
  while (file_) {
    const std::string_view piece = ReadPiece();
    const std::size_t nul = nulBytes == NulBytes::kEndText ? piece.find('\0') : piece.npos;
    feed(piece.substr(0, nul));
    if (piece.empty() || nul != piece.npos)
      Close();  // the end, or the end of the text: the rest is not read
  }
}

void FileLines::ReadAll(NulBytes nulBytes, const std::function<void(std::string_view)>& onLine) {
  LineSplitter splitter;
  ReadText(nulBytes, [&](std::string_view text) { splitter.Feed(text, onLine); });
  splitter.Finish(onLine);
}

void FileLines::ReadParts(NulBytes nulBytes,
                          const std::function<void(std::string_view, bool)>& onPart) {
  LineSplitter splitter;
  ReadText(nulBytes, [&](std::string_view text) { splitter.FeedParts(text, onPart); });
  splitter.FinishParts(onPart);
}

void FileLines::ReadWithCrLf(const std::function<void(std::string_view)>& out) {
  CrLfLineEnds lineEnds;
  ReadText(NulBytes::kKeep, [&](std::string_view piece) { lineEnds.Feed(piece, out); });
  lineEnds.Finish(out);
}

void FileLines::Close() {
  const std::unique_ptr<platform::InputFile> file = std::move(file_);
  // As the line reader reports it: a file that did not close well was not read well either.
  if (const platform::FileStatus status = file->Close(); !status.ok())
    throw InOutError(status);
}

void ReadLinesOfFile(platform::FileSystem& files, const Text& path, NulBytes nulBytes,
                     const std::function<void(std::string_view)>& onLine) {
  FileLines(files, path).ReadAll(nulBytes, onLine);
}

}  // namespace selvane
