#include "text/decoded_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "text/source_decoder.h"
#include "util/task_thread.h"

namespace selvane {
namespace {

// Reads a file through a SourceDecoder. The raw file is read here, on the reader's thread, one
// piece ahead of the text the reader is served, and that piece is converted on a thread of its
// own meanwhile: the conversion and the reader's own work overlap, where the machine has two
// processors. (The raw file is read on the reader's thread alone, so that the calls of the run
// come in one order.) A failure to read the raw file is given once the text before it has been
// served, as the raw file gives it.
class DecodingInputFile final : public platform::InputFile {
 public:
  DecodingInputFile(std::unique_ptr<platform::InputFile> raw, std::size_t skip,
                    SourceDecoder decoder)
      : raw_(std::move(raw)), skip_(skip), decoder_(std::move(decoder)) {}

  std::uint64_t Size() const override { return raw_->Size(); }

  platform::FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = 0;
    while (next_ == pieces_[served_].text.size()) {
      if (converter_.Busy())
        TakePiece();
      else if (ended_)
        return failure_;
      else
        StartPiece(1 - served_);  // the first piece
    }
    const Text& text = pieces_[served_].text;
    *count = std::min(capacity, text.size() - next_);
    std::memcpy(buffer, text.data() + next_, *count);
    next_ += *count;
    return platform::FileStatus::Ok();
  }

  platform::FileStatus Close() override {
    if (converter_.Busy()) {
      try {
        converter_.Wait();
      } catch (...) {
        // The reader stopped before this text: what its conversion raised does not matter.
      }
    }
    return raw_->Close();
  }

 private:
  struct Piece {
    std::string raw;
    Text text;  // converted
  };

  // Reads the next piece of the raw file into pieces_[k] and has it converted. The pieces grow
  // while the file fills them, from 64 KiB to 256 KiB: a small file costs little, and a piece
  // with its text stays in the processors' caches on its way from the read to the reader
  // (pieces of 1 MiB did not, and were slower for it).
  void StartPiece(int k) {
    constexpr std::size_t kLargestPiece = 256 * 1024;
    Piece& piece = pieces_[k];
    piece.raw.resize(pieceSize_);
    std::size_t got = 0;
    const platform::FileStatus status = raw_->Read(piece.raw.data(), piece.raw.size(), &got);
    if (got == pieceSize_ && pieceSize_ < kLargestPiece)
      pieceSize_ *= 2;
    if (!status.ok()) {
      failure_ = status;
      ended_ = true;
      return;
    }
    std::string_view bytes(piece.raw.data(), got);
    const std::size_t skipped = std::min(skip_, bytes.size());
    bytes.remove_prefix(skipped);
    skip_ -= skipped;
    ended_ = got == 0;
    converter_.Start([this, &piece, bytes, last = ended_] {
      piece.text.clear();
      if (last)
        decoder_.Finish(piece.text);
      else
        decoder_.Feed(bytes, piece.text);
    });
  }

  // Serves the piece converted, and starts on the next.
  void TakePiece() {
    converter_.Wait();
    served_ = 1 - served_;
    next_ = 0;
    if (!ended_)
      StartPiece(1 - served_);
  }

  std::unique_ptr<platform::InputFile> raw_;
  std::size_t skip_;
  SourceDecoder decoder_;  // used by the converting thread alone
  std::array<Piece, 2> pieces_;
  std::size_t pieceSize_ = 64 * 1024;  // of the next raw read
  int served_ = 0;                     // the piece whose text is served
  std::size_t next_ = 0;               // of its text, the first byte not served yet
  bool ended_ = false;                 // no piece is to come after the one under way
  platform::FileStatus failure_ = platform::FileStatus::Ok();
  TaskThread converter_;  // last: it ends before what its task uses
};

}  // namespace

std::unique_ptr<platform::InputFile> DecodedFile(std::unique_ptr<platform::InputFile> raw,
                                                 std::size_t skip, SourceCharset from,
                                                 AnsiEncoder& encoder) {
  return std::make_unique<DecodingInputFile>(std::move(raw), skip, SourceDecoder(from, encoder));
}

}  // namespace selvane
