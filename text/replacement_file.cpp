#include "text/replacement_file.h"

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

// Bytes gathered before a write: large enough that the system calls cost nothing next to the
// copying, small enough to be no matter for the memory.
constexpr std::size_t kWritePiece = 1024 * 1024;

}  // namespace

ReplacementFile::ReplacementFile(platform::FileSystem& files, const Text& target)
    : files_(files), target_(target) {
  if (!files_.CreateBeside(target_, &file_, &path_).ok())
    throw Error(FormatWithPath(messages::kCannotCreateFile, target_));
  pending_.reserve(kWritePiece);
}

ReplacementFile::~ReplacementFile() {
  file_.reset();
  if (!placed_)
    (void)files_.RemoveFile(path_);
}

void ReplacementFile::Append(std::string_view bytes) {
  if (pending_.size() + bytes.size() <= kWritePiece) {
    pending_.append(bytes);
    return;
  }
  WriteOut(pending_);
  pending_.clear();
  if (bytes.size() >= kWritePiece)
    WriteOut(bytes);  // a large piece goes as it is, without a copy
  else
    pending_.append(bytes);
}

void ReplacementFile::Finish() {
  WriteOut(pending_);
  pending_.clear();
  if (!file_->Flush().ok() || !file_->Close().ok())
    throw Error(messages::kStreamWriteError);
  file_.reset();
}

void ReplacementFile::WriteOut(std::string_view bytes) {
  if (bytes.empty())
    return;
  std::size_t written = 0;
  const platform::FileStatus status = file_->Write(bytes.data(), bytes.size(), &written);
  if (!status.ok() || written != bytes.size())
    throw Error(messages::kStreamWriteError);
}

void ReplacementFile::PutInPlace(const Text& backupPath) {
  if (backupPath.empty()) {
    if (!files_.RenameFile(path_, target_).ok()) {
      throw Error(FormatWithPath(messages::kCannotCreateFile, target_));
    }
  } else {
    platform::ReplaceStep failed = platform::ReplaceStep::kPutInPlace;
    if (!files_.ReplaceKeepingBackup(target_, path_, backupPath, &failed).ok()) {
      // The message names the file that did not move.
      if (failed == platform::ReplaceStep::kSetAsideBackup)
        throw Error(FormatWithPath(messages::kCannotRenameFile, backupPath));
      if (failed == platform::ReplaceStep::kKeepBackup)
        throw Error(FormatWithPath(messages::kCannotRenameFile, target_));
      platform::ScreenText message = FormatWithPath(messages::kCannotCreateFile, target_);
      if (failed == platform::ReplaceStep::kPutBack) {
        // The target's name is empty: the user must learn where the previous file went.
        message.Append("\r\n").Append(
            FormatWithPath(messages::kOriginalFileIsAt, files_.AbsolutePath(backupPath)));
      }
      throw Error(message);
    }
  }
  placed_ = true;
}

}  // namespace selvane
