// A file system that holds one file in memory, for the reader targets: faster than real files
// and leaves nothing on disk. Its reads can come in small pieces, as a file may give them, so
// that line ends fall on every position of the reader's buffer; and after the bytes a read gives
// it writes a marker byte into the rest of the buffer, so that a reader that takes bytes beyond
// what a read gave shows the marker in its entries.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace selvane::fuzz {

class MemoryFiles final : public platform::FileSystem {
 public:
  // `piece` 0: each read gives as much as it is asked for; otherwise reads give 1 to 2 * piece
  // bytes, varying from read to read.
  MemoryFiles(platform::Bytes path, std::string_view bytes, unsigned piece,
              std::optional<char> marker);

  int opens = 0;
  int readsAfterEnd = 0;  // reads asked for after a read had reported the end

  platform::FileStatus OpenForReading(const platform::Bytes& path, platform::Sharing sharing,
                                      std::unique_ptr<platform::InputFile>* file) override;
  platform::FileStatus CreateBeside(const platform::Bytes& target,
                                    std::unique_ptr<platform::OutputFile>* file,
                                    platform::Bytes* path) override;
  platform::FileStatus FindFile(const platform::Bytes& path, bool* found) override {
    *found = path == path_;
    return platform::FileStatus::Ok();
  }
  platform::FileStatus RemoveFile(const platform::Bytes& path) override;
  platform::FileStatus RenameFile(const platform::Bytes& from, const platform::Bytes& to) override;
  platform::FileStatus ReplaceKeepingBackup(const platform::Bytes& target,
                                            const platform::Bytes& replacement,
                                            const platform::Bytes& backup,
                                            platform::ReplaceStep* failed) override;
  platform::FileStatus HoldForUpdate(const platform::Bytes& path,
                                     std::unique_ptr<platform::UpdateLock>* lock,
                                     platform::Bytes* file, platform::Bytes* lockFile,
                                     const std::function<void()>& waiting) override;
  platform::Bytes AbsolutePath(const platform::Bytes& path) override { return path; }
  platform::Bytes FolderSeparators() override { return "/"; }
  bool SameFileName(const platform::Bytes& a, const platform::Bytes& b) override { return a == b; }
  bool SameFile(const platform::Bytes& a, const platform::Bytes& b) override { return a == b; }
  std::vector<platform::ByteRange> FileNameLeadByteRanges() override { return {}; }

 private:
  friend class MemoryInputFile;

  platform::Bytes path_;
  std::string_view bytes_;
  unsigned piece_;
  std::optional<char> marker_;
};

}  // namespace selvane::fuzz
