#include "app/new_book.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "app/paths.h"
#include "text/errors.h"
#include "text/messages.h"

namespace selvane {
namespace {

constexpr char kGroupHeader[] = "GROUP Import";
constexpr char kGroupEnd[] = "END GROUP\r\n";

// "GROUP Import" and the local date and time as yyyymmddhhnn, with its line end.
Text GroupHeader(const platform::LocalTime& now) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d\r\n", now.year, now.month, now.day,
                now.hour, now.minute);
  return Text(kGroupHeader) + stamp;
}

// Holds the book for this run; from here on `bookPath` names the file itself, where the path
// given was a symbolic link. A wait for another run says what it waits for; a lock file in the
// way is named where the user can find it.
void HoldBook(platform::Platform& system, Text& bookPath,
              std::unique_ptr<platform::UpdateLock>* lock) {
  Text file;
  Text lockFile;
  const platform::FileStatus status = system.HoldForUpdate(bookPath, lock, &file, &lockFile, [&] {
    system.ShowStatus(FormatWithPath(messages::kWaitingForBook, bookPath));
  });
  if (!status.ok() && !lockFile.empty())
    throw Error(FormatWithPath(messages::kCannotOpenLockFile, system.AbsolutePath(lockFile)));
  if (!status.ok()) {
    throw Error(FormatWithPath(status.code() == platform::errors::kSharingViolation
                                   ? messages::kCannotOpenFile
                                   : messages::kCannotCreateFile,
                               bookPath));
  }
  bookPath = file;
}

}  // namespace

NewBook::NewBook(platform::Platform& system, Text bookPath, std::size_t heldBytes)
    : system_(system), bookPath_(std::move(bookPath)), heldBytes_(heldBytes) {}

void NewBook::Take(EntryLines& entries) {
  if (failure_) {
    entries.Clear();
    return;
  }
  if (entries.SavedText().size() <= heldBytes_ || (!replacement_ && entries.Count() < 2))
    return;
  try {
    if (!replacement_)
      Begin(true);
    replacement_->Append(entries.SavedText());
  } catch (const Error&) {
    failure_ = std::current_exception();
    replacement_.reset();
    existingBook_.reset();
    lock_.reset();
  }
  entries.Clear();
}

Text NewBook::Save(EntryLines& entries) {
  if (failure_)
    std::rethrow_exception(failure_);
  if (!replacement_)
    Begin(entries.Count() >= 2);
  replacement_->Append(entries.SavedText());
  entries.Clear();
  if (grouped_)
    replacement_->Append(kGroupEnd);
  if (existingBook_)
    AppendExistingBook();
  replacement_->Finish();
  replacement_->PutInPlace(backupPath_);
  return backupPath_;
}

void NewBook::ReadPreviousBook(const std::function<void(std::string_view)>& onBytes) {
  Hold();
  ReadBookBytes(system_, bookPath_, onBytes);
}

void NewBook::Hold() {
  // From the reading of the book to its swap, no other run may change it.
  if (!lock_)
    HoldBook(system_, bookPath_, &lock_);
}

void NewBook::Begin(bool grouped) {
  grouped_ = grouped;
  const Text header = grouped ? GroupHeader(system_.Now()) : Text();
  Hold();
  if (system_.FileExists(bookPath_)) {
    existingBook_.emplace(system_, bookPath_);
    backupPath_ = BackupPathOf(bookPath_, system_);
  }
  replacement_.emplace(system_, bookPath_);
  replacement_->Append(header);
}

void NewBook::AppendExistingBook() {
  // Every byte of the previous book is carried over, NUL bytes included; its lines end in CR LF
  // as every new line does.
  existingBook_->ReadWithCrLf([this](std::string_view bytes) {
    replacement_->Append(bytes);
    if (count_ != nullptr)
      count_->TakeBook(bytes);
  });
}

void ReadBookBytes(platform::FileSystem& files, const Text& bookPath,
                   const std::function<void(std::string_view)>& onBytes) {
  if (files.FileExists(bookPath))
    FileLines(files, bookPath).ReadWithCrLf(onBytes);
}

}  // namespace selvane
