// The new book written while the entries are still coming: the same bytes as when it is written
// after them, and the same failures.
#include "app/new_book.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "text/errors.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using platform::FileCall;
using testing::Escaped;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const Text kHeader = "GROUP Import202603070905\r\n";  // the scripted clock: 2026-03-07 09:05

class NewBookTest : public ::testing::Test {
 public:
  // Adds the entries one by one as a reader does, the book taking them after each, then saves.
  // Checks after each that the list holds no more than the held bytes and the entry just added.
  Text Write(std::size_t count, std::size_t heldBytes) {
    Text path = book;
    NewBook newBook(system, path, heldBytes);
    EntryLines entries;
    entries.OnAdd = [&] { newBook.Take(entries); };
    for (std::size_t i = 0; i < count; ++i) {
      const Text entry = "Name " + std::to_string(i) + ": n" + std::to_string(i) + "@example.jp";
      entries.Add(entry);
      EXPECT_LE(entries.SavedText().size(), heldBytes + entry.size() + 2 + (i == 0 ? 0 : 40));
    }
    entries.OnAdd = nullptr;
    newBook.Save(entries);
    EXPECT_EQ(system.openFiles, 0);
    return ReadFile(book);
  }

  TempFolder folder;
  Text book = folder / "AddressBook";
  platform::ScriptedPlatform system;
};

// Whenever the save begins, before the first entry, in the middle or after the last, the book is
// the same: the group when there are two entries or more, then the previous book.
TEST_F(NewBookTest, TheBookIsTheSameWheneverTheSaveBegins) {
  const std::optional<Text> previousBooks[] = {std::nullopt, Text("old 1\r\nold 2\nold 3")};
  for (const std::optional<Text>& previous : previousBooks) {
    for (const std::size_t count : {0u, 1u, 2u, 3u, 40u}) {
      Text expected;
      for (std::size_t i = 0; i < count; ++i)
        expected += "Name " + std::to_string(i) + ": n" + std::to_string(i) + "@example.jp\r\n";
      if (count >= 2)
        expected = kHeader + expected + "END GROUP\r\n";
      if (previous)
        expected += "old 1\r\nold 2\r\nold 3\r\n";
      for (const std::size_t heldBytes :
           {std::size_t{0}, std::size_t{1}, std::size_t{100}, kHeldEntryBytes}) {
        if (previous)
          WriteFile(book, *previous);
        else
          std::remove(book.c_str());
        std::remove((book + ".bak").c_str());
        EXPECT_EQ(Write(count, heldBytes), expected)
            << count << " entries, " << heldBytes << " bytes held, book " << previous.has_value();
        const std::vector<Text> names = previous
                                            ? std::vector<Text>{"AddressBook", "AddressBook.bak"}
                                            : std::vector<Text>{"AddressBook"};
        EXPECT_EQ(folder.Names(), names);
      }
    }
  }
}

// A failure of a save begun early is raised by Save only, once the reader is done, and leaves the
// book and the folder as they were.
TEST_F(NewBookTest, AnEarlyFailureWaitsForTheSave) {
  struct Case {
    const char* what;
    FileCall call;
    int nth;
  } const cases[] = {
      {"hold", FileCall::kHoldForUpdate, 1},  {"open the book", FileCall::kOpenForReading, 1},
      {"create", FileCall::kCreateBeside, 1}, {"first write", FileCall::kWrite, 1},
      {"a later write", FileCall::kWrite, 3},
  };
  for (const Case& c : cases) {
    platform::ScriptedPlatform failing;
    failing.FailCall(c.call, 5, c.nth);
    WriteFile(book, "old\r\n");
    Text path = book;
    NewBook newBook(failing, path, 0);
    EntryLines entries;
    entries.OnAdd = [&] { newBook.Take(entries); };
    EXPECT_NO_THROW({
      for (int i = 0; i < 10; ++i)
        entries.Add("N: " + Text(1'100'000, 'a') + "@x");
    }) << c.what;
    EXPECT_EQ(entries.Count(), 0u) << c.what;  // nothing piles up behind the failure
    entries.OnAdd = nullptr;
    EXPECT_THROW(newBook.Save(entries), Error) << c.what;
    EXPECT_EQ(failing.openFiles, 0) << c.what;
    EXPECT_EQ(ReadFile(book), "old\r\n") << c.what;
    EXPECT_EQ(folder.Names(), std::vector<Text>{"AddressBook"}) << c.what;
  }
}

// A reader that fails after the save began leaves nothing behind: the new file goes with the
// book object, unnamed.
TEST_F(NewBookTest, ABookNeverSavedLeavesNoFile) {
  WriteFile(book, "old\r\n");
  {
    Text path = book;
    NewBook newBook(system, path, 0);
    EntryLines entries;
    entries.OnAdd = [&] { newBook.Take(entries); };
    for (int i = 0; i < 5; ++i)
      entries.Add("N: a@x");
    EXPECT_EQ(entries.Count(), 0u);  // the save has begun
  }
  EXPECT_EQ(system.openFiles, 0);
  EXPECT_EQ(ReadFile(book), "old\r\n");
  EXPECT_EQ(folder.Names(), std::vector<Text>{"AddressBook"});
}

}  // namespace
}  // namespace selvane
