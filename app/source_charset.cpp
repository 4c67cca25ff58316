#include "app/source_charset.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "text/ansi_encoder.h"
#include "text/charset_detector.h"
#include "text/decoded_file.h"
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

// Where a source's text holds a CR, which decides what ends its lines: read as it stands, a CR
// byte before any 0x1A (after which nothing is read); converted from UTF-8 or EUC-JP, a CR byte
// anywhere; converted from UTF-16, the code unit 000D in either byte order.
class CarriageReturns {
 public:
  void Feed(std::string_view piece) {
    if (piece.empty())
      return;
    // UTF-16 LE has the CR's code unit as 0D 00 from an even offset, BE as 00 0D to an odd one.
    if (crEndedLastPiece_ && piece[0] == '\0')
      littleEndian_ = true;
    crEndedLastPiece_ = false;
    const std::size_t endOfText = ended_ ? 0 : piece.find('\x1A');
    for (std::size_t at = piece.find('\r'); at != std::string_view::npos;
         at = piece.find('\r', at + 1)) {
      anywhere_ = true;
      beforeEnd_ = beforeEnd_ || (!ended_ && at < endOfText);
      if ((offset_ + at) % 2 == 0) {
        if (at + 1 == piece.size())
          crEndedLastPiece_ = true;
        else if (piece[at + 1] == '\0')
          littleEndian_ = true;
      } else if ((at > 0 ? static_cast<unsigned char>(piece[at - 1]) : lastByte_) == 0) {
        bigEndian_ = true;
      }
    }
    ended_ = ended_ || endOfText != std::string_view::npos;
    lastByte_ = static_cast<unsigned char>(piece.back());
    offset_ += piece.size();
  }

  // Whether the text in that character set holds a CR.
  bool In(SourceCharset charset) const {
    switch (charset) {
      case SourceCharset::kAnsi:
        return beforeEnd_;
      case SourceCharset::kUtf16Le:
        return littleEndian_;
      case SourceCharset::kUtf16Be:
        return bigEndian_;
      case SourceCharset::kUtf8:
      case SourceCharset::kEucJp:
        break;
    }
    return anywhere_;
  }
  // Whether nothing still to come can change what In says for that character set; where the
  // set is not known yet, for both the bytes as they stand and UTF-8.
  bool Known(std::optional<SourceCharset> charset) const {
    if (!charset)
      return beforeEnd_;
    return *charset == SourceCharset::kAnsi ? beforeEnd_ || ended_ : In(*charset);
  }

 private:
  std::uint64_t offset_ = 0;  // of the piece in the source
  int lastByte_ = -1;         // of the pieces so far
  bool ended_ = false;        // a 0x1A was met
  bool beforeEnd_ = false;
  bool anywhere_ = false;
  bool littleEndian_ = false;
  bool bigEndian_ = false;
  bool crEndedLastPiece_ = false;  // at an even offset
};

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

// The source as it is read, telling the user after each piece how far the reading has come.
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

// The system's files, but for the source as the reader is to read it: from the disk, or from
// the bytes the look held; converted where it is in another character set; and where the look
// at the source failed, with that failure, at the reader's open or at its first read. The
// reading of the source's own bytes shows the progress.
class SourceText::ServedFiles final : public platform::FileSystemWrapper {
 public:
  ServedFiles(platform::Platform& system, Text path, AnsiEncoder& encoder)
      : platform::FileSystemWrapper(system),
        system_(system),
        path_(std::move(path)),
        encoder_(encoder) {}

  // The source's bytes are these, not the disk's.
  void Hold(Text bytes) { held_ = std::move(bytes); }
  // The reader reads the source converted from that character set, after its byte-order mark.
  void Convert(SourceCharset from, std::size_t markSize) {
    from_ = from;
    markSize_ = markSize;
  }
  // The reader's open fails so, or else its first read.
  void Fail(platform::FileStatus open, platform::FileStatus read) {
    openFailure_ = open;
    readFailure_ = read;
    held_.emplace();
  }

  platform::FileStatus OpenForReading(const platform::Bytes& path, platform::Sharing sharing,
                                      std::unique_ptr<platform::InputFile>* file) override {
    if (path != path_)
      return files_.OpenForReading(path, sharing, file);
    if (!openFailure_.ok())
      return openFailure_;
    std::unique_ptr<platform::InputFile> source;
    if (held_) {
      source = std::make_unique<TextInputFile>(*held_, readFailure_);
    } else if (const platform::FileStatus status = files_.OpenForReading(path, sharing, &source);
               !status.ok()) {
      return status;
    }
    source = std::make_unique<ProgressInputFile>(std::move(source), system_);
    if (from_ != SourceCharset::kAnsi)
      source = DecodedFile(std::move(source), markSize_, from_, encoder_);
    *file = std::move(source);
    return platform::FileStatus::Ok();
  }

 private:
  platform::Platform& system_;
  const Text path_;
  AnsiEncoder& encoder_;
  std::optional<Text> held_;  // nothing: the source is read from the disk
  SourceCharset from_ = SourceCharset::kAnsi;
  std::size_t markSize_ = 0;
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

SourceText::SourceText(platform::Platform& system, Text path, bool vcard,
                       std::optional<SourceCharset> option, FileReading reading)
    : system_(system),
      encoder_(system),
      sourceEncoder_(system),
      served_(std::make_unique<ServedFiles>(system, path, sourceEncoder_)) {
  // The look opens and reads the source as its reader will. Where it fails, the reader meets
  // that failure, in its own time and with its own message, and never a second try that might
  // succeed with a source the look could not see.
  std::unique_ptr<platform::InputFile> file;
  if (const platform::FileStatus status = system_.OpenForReading(path, SharingOf(reading), &file);
      !status.ok()) {
    served_->Fail(status, platform::FileStatus::Ok());
    return;
  }
  // A source that can be read only once is read whole here, and the reader reads what was read.
  // The look goes on until it knows the character set and whether the text holds a CR.
  const bool once = !file->IsRegularFile();
  Text held;
  CharsetDetector detector(vcard);
  CarriageReturns carriageReturns;
  bool carriageReturnsKnown = false;  // nothing still to come changes them: they are fed no more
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
    // Where the option names the set, the mark alone can overrule it.
    const SourceCharset marked = detector.Marked();
    if (!carriageReturnsKnown) {
      carriageReturns.Feed(piece);
      carriageReturnsKnown =
          detector.MarkKnown() &&
          carriageReturns.Known(marked != SourceCharset::kAnsi ? std::optional(marked) : option);
    }
    const bool decided = detector.Settled() || (option && detector.MarkKnown());
    if (!once && decided && carriageReturnsKnown)
      break;
  }
  (void)file->Close();
  file.reset();
  if (once)
    served_->Hold(std::move(held));
  const CharsetDetector::Result found = detector.Finish();

  // A mark cannot be wrong; the option decides for a source without one; a guess is confirmed.
  if (found.marked != SourceCharset::kAnsi) {
    from_ = found.marked;
  } else if (option) {
    from_ = *option;
  } else if (found.looksUtf8) {
    if (!system_.UserAtHand()) {
      system_.ShowNote(messages::kLooksLikeUtf8Hint);
    } else if (ShowMessage(system_, messages::kConvertFromUtf8Question, MessageKind::kInformation,
                           MessageButtons::kYesNo) == platform::BoxAnswer::kYes) {
      from_ = SourceCharset::kUtf8;
    }
  }
  if (from_ != SourceCharset::kAnsi)
    served_->Convert(from_, found.marked == from_ ? found.markSize : 0);
  lineEnds_ = carriageReturns.In(from_) ? LineEnds::kCr : LineEnds::kLf;
}

SourceText::~SourceText() = default;

platform::FileSystem& SourceText::files() {
  return *served_;
}

platform::ScreenText SourceText::Report() const {
  platform::ScreenText report;
  if (converted())
    report.Append("\r\n").Append(CharsetName(from_)).Append(messages::kConvertedFrom);
  if (const std::size_t count = sourceEncoder_.lost() + encoder_.lost(); count > 0) {
    report.Append("\r\n").Append(FormatWithNumber(messages::kCharactersLost, count));
  }
  return report;
}

}  // namespace selvane
