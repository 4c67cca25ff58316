#include "text/line_splitter.h"

#include <memory>

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

constexpr std::size_t kReadPiece = 1024 * 1024;

}  // namespace

FileLines::FileLines(platform::FileSystem& files, const Text& path) {
  if (!files.OpenForReading(path, platform::Sharing::kNone, &file_).ok())
    throw Error(FormatWithPath(messages::kCannotOpenFile, path));
}

FileLines::~FileLines() = default;

void FileLines::ReadAll(NulBytes nulBytes, const std::function<void(std::string_view)>& onLine) {
  LineSplitter splitter;
  const std::unique_ptr<char[]> buffer(new char[kReadPiece]);
  while (file_) {
    std::size_t count = 0;
    if (!file_->Read(buffer.get(), kReadPiece, &count).ok())
      throw Error(messages::kStreamReadError);
    const std::string_view piece(buffer.get(), count);
    const std::size_t nul = nulBytes == NulBytes::kEndText ? piece.find('\0') : piece.npos;
    splitter.Feed(piece.substr(0, nul), onLine);
    if (count == 0 || nul != piece.npos)
      file_.reset();  // the end, or the end of the text: the rest is not read
  }
  splitter.Finish(onLine);
}

void ReadLinesOfFile(platform::FileSystem& files, const Text& path, NulBytes nulBytes,
                     const std::function<void(std::string_view)>& onLine) {
  FileLines(files, path).ReadAll(nulBytes, onLine);
}

}  // namespace selvane
