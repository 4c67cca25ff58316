#include "app/source_charset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "text/errors.h"
#include "text/message_box.h"
#include "text/messages.h"

namespace selvane {
namespace {

constexpr std::size_t kReadChunk = 256 * 1024;

// A source that can be read only once (a pipe, a device) is held whole for its look and its
// reader. One that grows past this would hold the memory for good: it never ends, as far as a
// run can tell.
constexpr std::size_t kLargestHeldSource = std::size_t{1} << 30;

// A file of a text in memory, open for reading; or one whose reading fails as it did.
class TextInputFile final : public platform::InputFile {
 public:
  TextInputFile(std::string_view text, platform::FileStatus failure)
      : text_(text), rest_(text), failure_(failure) {}
  std::uint64_t Size() const override { return text_.size(); }
  platform::FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = 0;
    if (!failure_.ok())
      return failure_;
    *count = std::min(capacity, rest_.size());
    std::memcpy(buffer, rest_.data(), *count);
    rest_.remove_prefix(*count);
    return platform::FileStatus::Ok();
  }
  platform::FileStatus Close() override { return platform::FileStatus::Ok(); }

 private:
  std::string_view text_;
  std::string_view rest_;
  platform::FileStatus failure_;
};

// The source as the reader reads it, telling the user after each piece how far it has come.
class ProgressInputFile final : public platform::InputFile {
 public:
  ProgressInputFile(std::unique_ptr<platform::InputFile> file, platform::Platform& system)
      : file_(std::move(file)), system_(system), total_(file_->Size()) {}
  bool IsRegularFile() const override { return file_->IsRegularFile(); }
  std::uint64_t Size() const override { return total_; }
  platform::FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    const platform::FileStatus status = file_->Read(buffer, capacity, count);
    read_ += *count;
    system_.ShowProgress(read_, total_);
    return status;
  }
  platform::FileStatus Close() override { return file_->Close(); }

 private:
  std::unique_ptr<platform::InputFile> file_;
  platform::Platform& system_;
  const std::uint64_t total_;
  std::uint64_t read_ = 0;
};

}  // namespace

// The system's files, but for the source as the reader is to read it: from the disk where it is
// read as it stands, else from a text in memory (the converted text, or the bytes of a source
// that could be read only once); and where the look at the source failed, with that failure, at
// the reader's open or at its first read. The reader's reading shows the progress.
class SourceText::ServedFiles final : public platform::FileSystemWrapper {
 public:
  ServedFiles(platform::Platform& system, Text path)
      : platform::FileSystemWrapper(system), system_(system), path_(std::move(path)) {}

  // The reader reads this text.
  void Serve(Text text) { text_ = std::move(text); }
  // The reader's open fails so, or else its first read.
  void Fail(platform::FileStatus open, platform::FileStatus read) {
    openFailure_ = open;
    readFailure_ = read;
    text_.emplace();
  }

  platform::FileStatus OpenForReading(const platform::Bytes& path, platform::Sharing sharing,
                                      std::unique_ptr<platform::InputFile>* file) override {
    if (path != path_)
      return files_.OpenForReading(path, sharing, file);
    if (!openFailure_.ok())
      return openFailure_;
    std::unique_ptr<platform::InputFile> source;
    if (text_) {
      source = std::make_unique<TextInputFile>(*text_, readFailure_);
    } else if (const platform::FileStatus status = files_.OpenForReading(path, sharing, &source);
               !status.ok()) {
      return status;
    }
    *file = std::make_unique<ProgressInputFile>(std::move(source), system_);
    return platform::FileStatus::Ok();
  }

 private:
  platform::Platform& system_;
  const Text path_;
  std::optional<Text> text_;  // nothing: the source is read from the disk
  platform::FileStatus openFailure_ = platform::FileStatus::Ok();
  platform::FileStatus readFailure_ = platform::FileStatus::Ok();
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
                       std::optional<SourceCharset> option, FileReading reading)
    : system_(system),
      path_(path),
      reading_(reading),
      encoder_(system),
      served_(std::make_unique<ServedFiles>(system, path)) {
  // The look opens and reads the source as its reader will. Where it fails, the reader meets
  // that failure, in its own time and with its own message, and never a second try that might
  // succeed with a source the look could not see.
  std::unique_ptr<platform::InputFile> file;
  if (const platform::FileStatus status = system_.OpenForReading(path_, SharingOf(reading_), &file);
      !status.ok()) {
    served_->Fail(status, platform::FileStatus::Ok());
    return;
  }
  // A source that can be read only once is read whole here, and the reader reads what was read.
  const bool once = !file->IsRegularFile();
  Text held;
  // The look also finds whether the text (up to a 0x1A, after which nothing is read) holds a CR:
  // where it holds none, its lines end in LF alone.
  CharsetDetector detector(vcard);
  bool crSeen = false;
  bool textEnded = false;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    std::size_t count = 0;
    if (const platform::FileStatus status = file->Read(chunk.data(), chunk.size(), &count);
        !status.ok()) {
      served_->Fail(platform::FileStatus::Ok(), status);
      return;
    }
    if (count == 0)
      break;
    const std::string_view piece(chunk.data(), count);
    if (once) {
      if (held.size() + piece.size() > kLargestHeldSource)
        throw Error(messages::kOutOfMemory);
      held.append(piece);
    }
    detector.Feed(piece);
    if (!crSeen && !textEnded) {
      const std::string_view text = piece.substr(0, piece.find('\x1A'));
      textEnded = text.size() < piece.size();
      crSeen = text.find('\r') != std::string_view::npos;
    }
    if (!once && detector.Settled() && (crSeen || textEnded))
      break;
  }
  (void)file->Close();
  file.reset();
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
    } else if (ShowMessage(system_, messages::kConvertFromUtf8Question, MessageKind::kInformation,
                           MessageButtons::kYesNo) == platform::BoxAnswer::kYes) {
      from = SourceCharset::kUtf8;
    }
  }
  if (from != SourceCharset::kAnsi) {
    if (!once)
      held = ReadWhole();
    Convert(from, found.marked == from ? found.markSize : 0, std::move(held));
    lineEnds_ = LineEnds::kCr;
  } else if (once) {
    served_->Serve(std::move(held));
  }
}

SourceText::~SourceText() = default;

Text SourceText::ReadWhole() {
  std::unique_ptr<platform::InputFile> file;
  if (const platform::FileStatus status = system_.OpenForReading(path_, SharingOf(reading_), &file);
      !status.ok())
    throw OpenError(reading_, path_, status);
  Text bytes;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    std::size_t count = 0;
    if (const platform::FileStatus status = file->Read(chunk.data(), chunk.size(), &count);
        !status.ok())
      throw ReadError(reading_, status);
    if (count == 0)
      break;
    bytes.append(chunk.data(), count);
  }
  (void)file->Close();
  return bytes;
}

void SourceText::Convert(SourceCharset from, std::size_t markSize, Text bytes) {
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
  converted_ = true;
  served_->Serve(std::move(converted));
}

platform::FileSystem& SourceText::files() {
  return *served_;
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
