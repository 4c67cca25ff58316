// The addresses that a run compares: its entries' against the previous book's and against each
// other. An address is the text after a line's first ": " up to the notes break (its tab) or the
// line's end; two are the same when they are equal with ASCII letters in either case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/held_text.h"
#include "text/text.h"

namespace selvane {

// The address of an entry line; nothing for a line without ": ". An entry may be named
// "GROUP ...": only a book's lines of a group's header and end have no address (LineAddresses).
std::optional<std::string_view> AddressOfLine(std::string_view line);

// The address of each line of bytes that come in pieces: every CR and every LF ends a line (the
// empty line between a CR and its LF has no address, nor has a group's header or end), and the
// address is what AddressOfLine gives. Most lines are read off the bits of their first 64 bytes. A
// line longer than `largestLine` has none: no entry's address is that long, and no more of it is
// held.
class LineAddresses {
 public:
  using OnAddress = std::function<void(std::string_view)>;
  explicit LineAddresses(std::size_t largestLine = kLargestHeld) : largestLine_(largestLine) {}
  // Hands the address of each line that ends in the piece to `onAddress`.
  void Feed(std::string_view piece, const OnAddress& onAddress);
  // Hands on the address of the last line, where it has no line end.
  void Finish(const OnAddress& onAddress);

 private:
  // Hands on the addresses of the whole lines of `bytes` from `start` on; gives where the last
  // line begins, which has no line end.
  std::size_t FeedLines(std::string_view bytes, std::size_t start, const OnAddress& onAddress);

  // Holds these bytes of the line that the next piece goes on with, or passes over the line
  // once it is longer than `largestLine_`.
  void Hold(std::string_view bytes);

  const std::size_t largestLine_;
  Text partial_;           // the start of a line that the next piece goes on with
  bool overlong_ = false;  // the line is longer than `largestLine_`: its bytes are passed over
};

// Addresses as keys of 64 bits, from a hash seeded anew for each run (so that no file can be
// made whose addresses meet), in a table of 8-byte slots that is between 7/16 and 7/8 full: at
// most 18 bytes an address, whatever its length. Open addressing with linear probing: a slot
// holds a key, which is never all 0, in its bits above `payloadBits`, and what the table's user
// keeps of the key in those bits; 0 is an empty slot.
class AddressKeys {
 public:
  explicit AddressKeys(std::uint64_t payloadBits);

  // The key of the address, ASCII letters in either case (AsciiCaseFold): its bits in
  // `payloadBits` are 0.
  std::uint64_t KeyOf(std::string_view address) const;
  // The slot of the key; null where it is not in the table.
  std::uint64_t* Find(std::uint64_t key);
  // The slot of the key, which is put in (with a payload of 0) where it was not.
  std::uint64_t& Insert(std::uint64_t key, bool* added);
  // Asks for the memory of the key's slot, for a Find or Insert soon after.
  void Prefetch(std::uint64_t key) const {
#if defined(__GNUC__)
    if (!slots_.empty())
      __builtin_prefetch(&slots_[Home(key)]);
#endif
  }

 private:
  std::size_t Home(std::uint64_t key) const {
    return static_cast<std::size_t>(key >> shift_);
  }
  // The key of an address of ASCII alone; every word read is or-ed into `bytesSeen` as it was,
  // so that a byte of 0x80 or more shows.
  std::uint64_t KeyOfAscii(std::string_view address, std::uint64_t* bytesSeen) const;
  // The key of any other address.
  std::uint64_t KeyOfFolded(std::string_view address) const;
  // The key made of the hash of an address's bytes and its size.
  std::uint64_t Finished(std::uint64_t hash, std::size_t size) const;
  void Grow();

  const std::uint64_t payloadBits_;
  std::uint64_t seeds_[3];
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
  unsigned shift_ = 64;
};

// The addresses that --skip-existing leaves out: the previous book's and those of the entries
// so far.
class KnownAddresses {
 public:
  KnownAddresses() : keys_(0) {}
  // Before the first entry: the bytes of the previous book, as they come.
  void TakeBook(std::string_view bytes);
  // After the book's last bytes.
  void FinishBook();
  // An entry line: false where its address is known, as it is from then on.
  bool Admit(std::string_view entry);

 private:
  void Learn(std::string_view address);

  AddressKeys keys_;
  LineAddresses bookLines_;
};

// Counts the entries whose address the previous book has: the entries are taken as they come,
// then the book's bytes as they are copied.
class BookAddressCount {
 public:
  BookAddressCount();

  // An entry line, as the reader gives it.
  void AddEntry(std::string_view entry);
  // The bytes of the previous book, as they come, after the last entry.
  void TakeBook(std::string_view bytes);
  // The entries whose address a line of the book has.
  std::size_t Finish();

 private:
  // What is done with an address's key. The keys wait in a batch while their slots are
  // fetched, so that the table's memory is waited for once a batch rather than once a line.
  enum class Step { kCount, kCheck };
  void Queue(Step step, std::string_view address);
  void TakePending();

  // A slot's payload is the key's count of entries, up to 255, 0 once a line of the book has had
  // the key; the counts beyond the payload's largest are in `moreEntries_`.
  AddressKeys keys_;
  std::unordered_map<std::uint64_t, std::size_t> moreEntries_;
  std::size_t alsoInBook_ = 0;
  std::array<std::uint64_t, 16> pending_;
  std::size_t pendingCount_ = 0;
  Step pendingStep_ = Step::kCount;
  LineAddresses bookLines_;
};

}  // namespace selvane
