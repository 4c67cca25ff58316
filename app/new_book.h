// The address book that a run writes: the new entries, grouped when there are two or more, then
// the previous book line by line. The entries are held in memory only while they are few: once
// they outgrow a small buffer, the save begins and the entries go to the new file as they come,
// so neither the source nor the book sets the memory a run takes.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/book_addresses.h"
#include "platform/platform.h"
#include "text/entry_lines.h"
#include "text/line_splitter.h"
#include "text/replacement_file.h"
#include "text/text.h"

namespace selvane {

// The entry bytes held before the save begins.
inline constexpr std::size_t kHeldEntryBytes = 1024 * 1024;

class NewBook {
 public:
  // `bookPath` is the book the user named; holding it for the run makes it name the file itself,
  // where it is a symbolic link.
  NewBook(platform::Platform& system, Text bookPath, std::size_t heldBytes = kHeldEntryBytes);
  NewBook(const NewBook&) = delete;
  NewBook& operator=(const NewBook&) = delete;

  // Takes the entries out of the list once they are enough to begin the save (at least two, and
  // more bytes than are held). An error of the save is kept until Save, so the reader's own
  // errors come first, as when the save began after it; the entries after such an error go
  // unwritten.
  void Take(EntryLines& entries);

  // Writes the remaining entries and the previous book, and puts the new book in its place,
  // keeping the previous one under its backup name. Gives that name, empty when there was no
  // book.
  Text Save(EntryLines& entries);

  // Holds the book from now on, and hands the previous book's bytes to `onBytes` as ReadBookBytes
  // does: for a run that must know the book before its first entry. The save reads it again.
  void ReadPreviousBook(const std::function<void(std::string_view)>& onBytes);

  // The previous book's bytes go to `count` too, as Save copies them.
  void CountAddresses(BookAddressCount& count) { count_ = &count; }
  // Whether Save may yet copy a previous book: false once the save has begun without one, so
  // that a run into a new book need not count its entries.
  bool MayCopyPreviousBook() const { return !replacement_ || existingBook_.has_value(); }

 private:
  void Hold();
  // Holds the book, opens it and creates the new file with the group header, when `grouped`.
  void Begin(bool grouped);
  void AppendExistingBook();

  platform::Platform& system_;
  Text bookPath_;
  const std::size_t heldBytes_;
  bool grouped_ = false;
  std::unique_ptr<platform::UpdateLock> lock_;
  std::optional<FileLines> existingBook_;
  Text backupPath_;
  std::optional<ReplacementFile> replacement_;
  std::exception_ptr failure_;  // the error that ended a save begun early
  BookAddressCount* count_ = nullptr;
};

// Hands the book's bytes to `onBytes` as Save copies them (NUL bytes kept, line ends made
// CR LF), writing nothing; a book that does not exist has none.
void ReadBookBytes(platform::FileSystem& files, const Text& bookPath,
                   const std::function<void(std::string_view)>& onBytes);

}  // namespace selvane
