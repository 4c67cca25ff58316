#include "app/source_charset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "text/errors.h"
#include "text/message_box.h"
#include "text/messages.h"

namespace selvane {
namespace {

constexpr std::size_t kReadChunk = 256 * 1024;

// Reads the file piece by piece, giving each piece to `take` until it answers false. The status
// of the open or read that failed, if one did.
platform::FileStatus ReadPieces(platform::FileSystem& files, const Text& path,
                                const std::function<bool(std::string_view)>& take) {
  std::unique_ptr<platform::InputFile> file;
  platform::FileStatus status = files.OpenForReading(path, platform::Sharing::kAllowRead, &file);
  std::string chunk(kReadChunk, '\0');
  while (status.ok()) {
    std::size_t count = 0;
    status = file->Read(chunk.data(), chunk.size(), &count);
    if (!status.ok() || count == 0 || !take(std::string_view(chunk.data(), count)))
      break;
  }
  return status;
}

// A file of the converted text, open for reading.
class TextInputFile final : public platform::InputFile {
 public:
  explicit TextInputFile(std::string_view text) : rest_(text) {}
  platform::FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = std::min(capacity, rest_.size());
    std::memcpy(buffer, rest_.data(), *count);
    rest_.remove_prefix(*count);
    return platform::FileStatus::Ok();
  }
  platform::FileStatus Close() override { return platform::FileStatus::Ok(); }

 private:
  std::string_view rest_;
};

}  // namespace

// The system's files, but for the source, which is read from its converted text.
class SourceText::ConvertedFiles final : public platform::FileSystem {
 public:
  ConvertedFiles(platform::FileSystem& files, const Text& path, Text text)
      : files_(files), path_(path), text_(std::move(text)) {}

  platform::FileStatus OpenForReading(const platform::Bytes& path, platform::Sharing sharing,
                                      std::unique_ptr<platform::InputFile>* file) override {
    if (path != path_)
      return files_.OpenForReading(path, sharing, file);
    *file = std::make_unique<TextInputFile>(text_);
    return platform::FileStatus::Ok();
  }
  platform::FileStatus CreateBeside(const platform::Bytes& target,
                                    std::unique_ptr<platform::OutputFile>* file,
                                    platform::Bytes* path) override {
    return files_.CreateBeside(target, file, path);
  }
  bool FileExists(const platform::Bytes& path) override { return files_.FileExists(path); }
  platform::FileStatus RemoveFile(const platform::Bytes& path) override {
    return files_.RemoveFile(path);
  }
  platform::FileStatus RenameFile(const platform::Bytes& from, const platform::Bytes& to) override {
    return files_.RenameFile(from, to);
  }
  platform::FileStatus ReplaceKeepingBackup(const platform::Bytes& target,
                                            const platform::Bytes& replacement,
                                            const platform::Bytes& backup,
                                            platform::ReplaceStep* failed) override {
    return files_.ReplaceKeepingBackup(target, replacement, backup, failed);
  }
  platform::FileStatus HoldForUpdate(const platform::Bytes& path,
                                     std::unique_ptr<platform::UpdateLock>* lock,
                                     platform::Bytes* file) override {
    return files_.HoldForUpdate(path, lock, file);
  }
  platform::Bytes AbsolutePath(const platform::Bytes& path) override {
    return files_.AbsolutePath(path);
  }
  platform::Bytes FolderSeparators() override { return files_.FolderSeparators(); }
  bool SameFileName(const platform::Bytes& a, const platform::Bytes& b) override {
    return files_.SameFileName(a, b);
  }
  std::vector<platform::ByteRange> FileNameLeadByteRanges() override {
    return files_.FileNameLeadByteRanges();
  }

 private:
  platform::FileSystem& files_;
  const Text& path_;
  const Text text_;
};

SourceCharset CharsetOfOption(const Text& name) {
  struct Known {
    const char* name;
    SourceCharset charset;
  } static constexpr kKnown[] = {
      {"utf-8", SourceCharset::kUtf8},       {"utf-16le", SourceCharset::kUtf16Le},
      {"utf-16be", SourceCharset::kUtf16Be}, {"euc-jp", SourceCharset::kEucJp},
      {"cp932", SourceCharset::kAnsi},       {"shift_jis", SourceCharset::kAnsi},
      {"sjis", SourceCharset::kAnsi},
  };
  for (const Known& known : kKnown) {
    if (SameTextAscii(name, known.name))
      return known.charset;
  }
  throw Error(FormatWithPath(messages::kUnknownCharset, name));
}

SourceText::SourceText(platform::Platform& system, const Text& path, bool vcard,
                       std::optional<SourceCharset> option)
    : system_(system), path_(path), encoder_(system) {
  // A source that cannot be read here is read as it stands: the reader tells what went wrong.
  // The look also finds whether the text (up to a 0x1A, after which nothing is read) holds a CR:
  // where it holds none, its lines end in LF alone.
  CharsetDetector detector(vcard);
  bool crSeen = false;
  bool textEnded = false;
  const platform::FileStatus looked = ReadPieces(system_, path_, [&](std::string_view piece) {
    detector.Feed(piece);
    if (!crSeen && !textEnded) {
      const std::string_view text = piece.substr(0, piece.find('\x1A'));
      textEnded = text.size() < piece.size();
      crSeen = text.find('\r') != std::string_view::npos;
    }
    return !(detector.Settled() && (crSeen || textEnded));
  });
  if (!looked.ok())
    return;
  const CharsetDetector::Result found = detector.Finish();
  if (!crSeen)
    lineEnds_ = LineEnds::kLf;

  // A mark cannot be wrong; the option decides for a source without one; a guess is confirmed.
  SourceCharset from = SourceCharset::kAnsi;
  if (found.marked != SourceCharset::kAnsi) {
    from = found.marked;
  } else if (option) {
    from = *option;
  } else if (found.looksUtf8) {
    if (!system_.UserAtHand()) {
      system_.ShowNote(messages::kLooksLikeUtf8Hint);
    } else if (MessageDlg(system_, messages::kConvertFromUtf8Question, MessageKind::kInformation,
                          MessageButtons::kYesNo) == platform::BoxAnswer::kYes) {
      from = SourceCharset::kUtf8;
    }
  }
  if (from != SourceCharset::kAnsi) {
    Convert(from, found.marked == from ? found.markSize : 0);
    lineEnds_ = LineEnds::kCr;
  }
}

SourceText::~SourceText() = default;

void SourceText::Convert(SourceCharset from, std::size_t markSize) {
  Text bytes;
  const platform::FileStatus read = ReadPieces(system_, path_, [&bytes](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
  if (!read.ok())
    throw InOutError(read);
  const std::string_view text = std::string_view(bytes).substr(std::min(markSize, bytes.size()));

  Text converted;
  switch (from) {
    case SourceCharset::kUtf8:
      converted = encoder_.FromUtf8(text);
      break;
    case SourceCharset::kUtf16Le:
    case SourceCharset::kUtf16Be:
      converted = encoder_.FromUtf16(text, from == SourceCharset::kUtf16Be);
      break;
    case SourceCharset::kEucJp: {
      const std::optional<std::u16string> units = system_.ToUtf16(text, CharsetName(from));
      if (!units)
        throw Error(FormatWithPath(messages::kUnknownCharset, CharsetName(from)));
      converted = encoder_.FromUtf16(*units);
      break;
    }
    case SourceCharset::kAnsi:
      return;
  }
  bytes.clear();
  bytes.shrink_to_fit();
  MakeUnixLineEndsCrLf(converted);
  from_ = from;
  converted_ = std::make_unique<ConvertedFiles>(system_, path_, std::move(converted));
}

platform::FileSystem& SourceText::files() {
  if (converted_)
    return *converted_;
  return system_;
}

platform::ScreenText SourceText::Report() const {
  platform::ScreenText report;
  if (converted_)
    report.Append("\r\n").Append(CharsetName(from_)).Append(messages::kConvertedFrom);
  if (encoder_.lost() > 0) {
    Text lost(messages::kCharactersLost);
    lost.replace(lost.find("%d"), 2, std::to_string(encoder_.lost()));
    report.Append("\r\n").Append(lost);
  }
  return report;
}

}  // namespace selvane
