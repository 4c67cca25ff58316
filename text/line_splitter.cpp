#include "text/line_splitter.h"

#include <memory>

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

constexpr std::size_t kReadPiece = 1024 * 1024;

}  // namespace

void ReadLinesOfFile(platform::FileSystem& files, const Text& path, NulBytes nulBytes,
                     const std::function<void(std::string_view)>& onLine) {
  std::unique_ptr<platform::InputFile> file;
  if (!files.OpenForReading(path, platform::Sharing::kNone, &file).ok())
    throw Error(FormatWithPath(messages::kCannotOpenFile, path));
  LineSplitter splitter;
  const std::unique_ptr<char[]> buffer(new char[kReadPiece]);
  for (;;) {
    std::size_t count = 0;
    if (!file->Read(buffer.get(), kReadPiece, &count).ok())
      throw Error(messages::kStreamReadError);
    if (count == 0)
      break;
    std::string_view piece(buffer.get(), count);
    const std::size_t nul = nulBytes == NulBytes::kEndText ? piece.find('\0') : piece.npos;
    splitter.Feed(piece.substr(0, nul), onLine);
    if (nul != piece.npos)
      break;  // the text ends here; the rest is not read
  }
  file.reset();
  splitter.Finish(onLine);
}

}  // namespace selvane
