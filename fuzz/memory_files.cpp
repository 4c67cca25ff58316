/*
 * Serves one in-memory byte string as a readable file and refuses changes. Opening the matching
 * path makes a reader with its own position, so a second open starts again at the first byte.
 * Readers use the bytes, piece size and marker of the file system and count late reads there, so
 * it must outlive them.
 */
#include "fuzz/memory_files.h"

#include <algorithm>
#include <cstring>

namespace selvane::fuzz {

using platform::Bytes;
using platform::FileStatus;

namespace {

// How far past the bytes of a read the marker goes: enough to show a reader that runs on past
// them, without filling a whole large buffer on every small read.
constexpr std::size_t kMarkerSpan = 1024;

}  // namespace

class MemoryInputFile final : public platform::InputFile {
 public:
  // Seeded from the piece size alone, so every open repeats the same read sizes and a failing
  // input replays identically.
  explicit MemoryInputFile(MemoryFiles& files) : files_(files), state_(files.piece_ + 1) {}

  FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    if (endReported_)
      ++files_.readsAfterEnd;
    std::size_t size = std::min(capacity, files_.bytes_.size() - next_);
    if (files_.piece_ != 0) {
      state_ = state_ * 1103515245u + 12345u;
      // The 1 + keeps a short read from being empty, since a count of 0 means the end. With piece_
      // 4, reads give 1 to 8 bytes, less if capacity or the remaining bytes run out.
      size = std::min<std::size_t>(size, 1 + (state_ >> 16) % (2 * files_.piece_));
    }
    std::memcpy(buffer, files_.bytes_.data() + next_, size);
    // Tests whether a marker is present, not its value, so a NUL marker is written too.
    if (files_.marker_)
      std::memset(buffer + size, *files_.marker_, std::min(capacity - size, kMarkerSpan));
    next_ += size;
    *count = size;
    // The read that gives the last bytes doesn't report the end; the next one does, with count 0.
    endReported_ = size == 0;
    return FileStatus::Ok();
  }

  FileStatus Close() override { return FileStatus::Ok(); }

 private:
  MemoryFiles& files_;
  unsigned state_;
  std::size_t next_ = 0;
  bool endReported_ = false;
};

// The path is kept, but the bytes are only viewed: their buffer must outlive this object.
MemoryFiles::MemoryFiles(Bytes path, std::string_view bytes, unsigned piece,
                         std::optional<char> marker)
    : path_(std::move(path)), bytes_(bytes), piece_(piece), marker_(marker) {}

FileStatus MemoryFiles::OpenForReading(const Bytes& path, platform::Sharing,
                                       std::unique_ptr<platform::InputFile>* file) {
  // A refused open leaves opens and *file untouched.
  if (path != path_)
    return FileStatus::Code(platform::errors::kFileNotFound);
  ++opens;
  *file = std::make_unique<MemoryInputFile>(*this);
  return FileStatus::Ok();
}

// The readers only read: every other call is refused.
FileStatus MemoryFiles::CreateBeside(const Bytes&, std::unique_ptr<platform::OutputFile>*, Bytes*) {
  return FileStatus::Code(platform::errors::kAccessDenied);
}

FileStatus MemoryFiles::RemoveFile(const Bytes&) {
  return FileStatus::Code(platform::errors::kAccessDenied);
}

FileStatus MemoryFiles::RenameFile(const Bytes&, const Bytes&) {
  return FileStatus::Code(platform::errors::kAccessDenied);
}

FileStatus MemoryFiles::ReplaceKeepingBackup(const Bytes&, const Bytes&, const Bytes&,
                                             platform::ReplaceStep* failed) {
  *failed = platform::ReplaceStep::kKeepBackup;
  return FileStatus::Code(platform::errors::kAccessDenied);
}

FileStatus MemoryFiles::HoldForUpdate(const Bytes&, std::unique_ptr<platform::UpdateLock>*, Bytes*,
                                      Bytes*, const std::function<void()>&) {
  return FileStatus::Code(platform::errors::kAccessDenied);
}

}  // namespace selvane::fuzz
