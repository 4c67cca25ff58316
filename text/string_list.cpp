#include "text/string_list.h"

#include <iterator>

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

// A new file written beside its target. It takes the target's name in PutInPlace; until then
// it is removed when this object goes.
class ReplacementFile {
 public:
  ReplacementFile(platform::FileSystem& files, const Text& target)
      : files_(files), target_(target) {
    if (!files_.CreateBeside(target_, &file_, &path_).ok()) {
      throw Error(FormatWithPath(messages::kCannotCreateFile, target_));
    }
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  ~ReplacementFile() {
    file_.reset();
    if (!placed_)
      (void)files_.RemoveFile(path_);
  }

  // Writes all the bytes and makes sure they are on the disk.
  void Write(std::string_view bytes) {
    std::size_t written = 0;
    const platform::FileStatus status = file_->Write(bytes.data(), bytes.size(), &written);
    if (!status.ok() || written != bytes.size() || !file_->Flush().ok() || !file_->Close().ok()) {
      throw Error(messages::kStreamWriteError);
    }
    file_.reset();
  }

  void PutInPlace(const Text& backupPath) {
    if (backupPath.empty()) {
      if (!files_.RenameFile(path_, target_).ok()) {
        throw Error(FormatWithPath(messages::kCannotCreateFile, target_));
      }
    } else {
      if (files_.FileExists(backupPath) && !files_.RemoveFile(backupPath).ok()) {
        throw Error(FormatWithPath(messages::kCannotDeleteFile, backupPath));
      }
      platform::ReplaceStep failed = platform::ReplaceStep::kPutInPlace;
      if (!files_.ReplaceKeepingBackup(target_, path_, backupPath, &failed).ok()) {
        throw Error(FormatWithPath(failed == platform::ReplaceStep::kKeepBackup
                                       ? messages::kCannotRenameFile
                                       : messages::kCannotCreateFile,
                                   target_));
      }
    }
    placed_ = true;
  }

 private:
  platform::FileSystem& files_;
  const Text& target_;
  Text path_;
  std::unique_ptr<platform::OutputFile> file_;
  bool placed_ = false;
};

}  // namespace

void TStringList::Insert(std::size_t index, Text line) {
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void TStringList::Delete(std::size_t index) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TStringList::Truncate(std::size_t count) {
  if (count < lines_.size())
    lines_.resize(count);
}

void TStringList::AddStrings(const TStringList& other) {
  lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

void TStringList::SetText(std::string_view bytes, NulBytes nulBytes) {
  lines_.clear();
  if (nulBytes == NulBytes::kEndText)
    bytes = bytes.substr(0, bytes.find('\0'));
  LineSplitter splitter;
  const auto add = [this](std::string_view line) { lines_.emplace_back(line); };
  splitter.Feed(bytes, add);
  splitter.Finish(add);
}

Text TStringList::GetText() const {
  std::size_t size = 0;
  for (const Text& line : lines_)
    size += line.size() + 2;
  Text text;
  text.reserve(size);
  for (const Text& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::LoadFromFile(platform::FileSystem& files, const Text& path, NulBytes nulBytes) {
  std::vector<Text> lines;
  ReadLinesOfFile(files, path, nulBytes,
                  [&lines](std::string_view line) { lines.emplace_back(line); });
  lines_ = std::move(lines);
}

void TStringList::SaveToFile(platform::FileSystem& files, const Text& path,
                             const Text& backupPath) const {
  ReplacementFile replacement(files, path);
  replacement.Write(GetText());
  replacement.PutInPlace(backupPath);
}

}  // namespace selvane
