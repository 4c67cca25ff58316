#include "text/string_list.h"

#include <array>
#include <iterator>

#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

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
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
      end = bytes.size();
    lines_.emplace_back(bytes.substr(start, end - start));
    start = end + 1;  // past the CR or LF
    if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') {
      ++start;  // a CR LF pair is one line end
    }
  }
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
  std::unique_ptr<platform::InputFile> file;
  if (!files.OpenForReading(path, platform::Sharing::kNone, &file).ok()) {
    throw Error(FormatWithPath(messages::kCannotOpenFile, path));
  }
  Text bytes;
  std::array<char, kReadChunk> chunk;
  for (;;) {
    std::size_t count = 0;
    if (!file->Read(chunk.data(), chunk.size(), &count).ok()) {
      throw Error(messages::kStreamReadError);
    }
    if (count == 0)
      break;
    bytes.append(chunk.data(), count);
  }
  file.reset();
  SetText(bytes, nulBytes);
}

void TStringList::SaveToFile(platform::FileSystem& files, const Text& path,
                             const Text& backupPath) const {
  ReplacementFile replacement(files, path);
  replacement.Write(GetText());
  replacement.PutInPlace(backupPath);
}

}  // namespace selvane
