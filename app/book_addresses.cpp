#include "app/book_addresses.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <random>

namespace selvane {
namespace {

constexpr std::string_view kGroupHeader = "GROUP ";
constexpr std::string_view kGroupEnd = "END GROUP";

// The payload of a key in kCount: its entries, up to 255.
constexpr std::uint64_t kCountBits = 0xFF;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes with a to z made A to Z, every other byte as it was: the letter case that
// AsciiCaseFold ignores, for bytes that are all ASCII.
std::uint64_t UpperAscii8(std::uint64_t bytes) {
  const std::uint64_t low7 = bytes & (kOnes * 0x7F);
  // The high bit of each byte: set where its low seven bits are 'a' or more, and where they are
  // more than 'z'. No byte carries into the next.
  const std::uint64_t fromA = low7 + kOnes * (0x80 - 'a');
  const std::uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = fromA & ~pastZ & ~bytes & (kOnes * 0x80);
  return bytes - (lower >> 2);  // 0x80 >> 2: the 0x20 between the cases, in each lower byte
}

std::uint64_t Load8(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

std::uint64_t Load4(const unsigned char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The two halves of the 128-bit product, folded into one.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t low = aLow * bLow, middle1 = aHigh * bLow, middle2 = aLow * bHigh;
  const std::uint64_t carry =
      ((low >> 32) + (middle1 & 0xFFFFFFFFu) + (middle2 & 0xFFFFFFFFu)) >> 32;
  const std::uint64_t high = aHigh * bHigh + (middle1 >> 32) + (middle2 >> 32) + carry;
  return (low + (middle1 << 32) + (middle2 << 32)) ^ high;
#endif
}

// Seeds for the hash of a run's keys, from one source of randomness.
void RandomSeeds(std::uint64_t (&seeds)[3]) {
  try {
    std::random_device device;
    for (std::uint64_t& seed : seeds)
      seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // No source of randomness: the keys are still right, only foreseeable.
    std::uint64_t fixed = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t& seed : seeds)
      seed = fixed *= 0xBF58476D1CE4E5B9ull;
  }
}

#if defined(__SSE2__)
// Of the 64 bytes at `bytes`, a bit for each that is `c`, the first byte's lowest.
std::uint64_t SixtyFourBytesEqual(const char* bytes, char c) {
  return std::uint64_t{SixteenBytesEqual(bytes, c)} |
         std::uint64_t{SixteenBytesEqual(bytes + 16, c)} << 16 |
         std::uint64_t{SixteenBytesEqual(bytes + 32, c)} << 32 |
         std::uint64_t{SixteenBytesEqual(bytes + 48, c)} << 48;
}
#endif

}  // namespace

std::optional<std::string_view> AddressOfLine(std::string_view line) {
  std::size_t colon = FirstOf(line, 0, ':');
  while (colon + 1 < line.size() && line[colon + 1] != ' ')
    colon = FirstOf(line, colon + 1, ':');
  if (colon + 1 >= line.size())
    return std::nullopt;
  const std::size_t first = colon + 2;
  return line.substr(first, FirstOf(line, first, '\t') - first);
}

void LineAddresses::Feed(std::string_view piece, const OnAddress& onAddress) {
  std::size_t start = 0;
  if (!partial_.empty() || overlong_) {
    const std::size_t end = FirstLineBreak(piece, 0);
    Hold(piece.substr(0, end));
    if (end == piece.size())
      return;
    Finish(onAddress);
    start = end + 1;
  }
  start = FeedLines(piece, start, onAddress);
  Hold(piece.substr(start));
}

void LineAddresses::Finish(const OnAddress& onAddress) {
  if (!overlong_ && !partial_.starts_with(kGroupHeader) && partial_ != kGroupEnd) {
    if (const std::optional<std::string_view> address = AddressOfLine(partial_))
      onAddress(*address);
  }
  partial_.clear();
  overlong_ = false;
}

void LineAddresses::Hold(std::string_view bytes) {
  if (overlong_)
    return;
  if (bytes.size() > largestLine_ - partial_.size()) {
    Text().swap(partial_);  // the memory goes too
    overlong_ = true;
    return;
  }
  partial_.append(bytes);
}

std::size_t LineAddresses::FeedLines(std::string_view bytes, std::size_t start,
                                     const OnAddress& onAddress) {
  const char* const p = bytes.data();
  const std::size_t size = bytes.size();
  // The line's address is [first, end); the line ends at `lineEnd`. A LF right after a CR goes
  // with it: the empty line between them has no address.
  const auto endLine = [&](std::size_t first, std::size_t end, std::size_t lineEnd) {
    if (first != 0 && lineEnd - start <= largestLine_ &&
        !bytes.substr(start, lineEnd - start).starts_with(kGroupHeader))
      onAddress(bytes.substr(first, end - first));
    start = lineEnd + (p[lineEnd] == '\r' && lineEnd + 1 < size && p[lineEnd + 1] == '\n' ? 2 : 1);
  };
  while (start < size) {
#if defined(__SSE2__)
    // Most lines are read off the bits of their first 64 bytes (and the one after them, for a
    // colon's space): where their ": ", the tab after it and their line end stand.
    if (start + 65 <= size) {
      const char* const line = p + start;
      const std::uint64_t breaks =
          SixtyFourBytesEqual(line, '\r') | SixtyFourBytesEqual(line, '\n');
      const std::uint64_t colons =
          SixtyFourBytesEqual(line, ':') & SixtyFourBytesEqual(line + 1, ' ');
      const std::uint64_t tabs = SixtyFourBytesEqual(line, '\t');
      const int lineEnd = breaks != 0 ? std::countr_zero(breaks) : 64;
      const std::uint64_t inLine =
          lineEnd == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lineEnd) - 1;
      if (const std::uint64_t colon = colons & inLine; colon != 0) {
        const int first = std::countr_zero(colon) + 2;
        const std::uint64_t tab = first < 64 ? tabs & inLine & (~std::uint64_t{0} << first) : 0;
        if (tab != 0 || breaks != 0) {
          const std::size_t end =
              start + static_cast<std::size_t>(tab != 0 ? std::countr_zero(tab) : lineEnd);
          const std::size_t last = breaks != 0 ? start + static_cast<std::size_t>(lineEnd)
                                               : FirstLineBreak(bytes, start + 64);
          if (last == size)
            return start;
          endLine(start + static_cast<std::size_t>(first), end, last);
          continue;
        }
      } else if (breaks != 0) {
        endLine(0, 0, start + static_cast<std::size_t>(lineEnd));
        continue;
      }
    }
#endif
    // Any other line is looked through in up to three strides: to its first ": ", then to the
    // tab or line end after it, then to its line end.
    std::size_t at = start;
    std::size_t first = 0;  // none: an address begins two bytes after its colon at least
    for (;;) {
      at = FirstOf(bytes, at, ':', '\r', '\n');
      if (at == size)
        return start;
      if (p[at] != ':')
        break;  // the line ends without ": "
      if (++at == size)
        return start;  // the colon's space would be in the next piece
      if (p[at] == ' ') {
        first = ++at;
        at = FirstOf(bytes, at, '\t', '\r', '\n');
        break;
      }
    }
    const std::size_t end = at;
    if (at < size && p[at] == '\t')
      at = FirstLineBreak(bytes, at);
    if (at == size)
      return start;
    endLine(first, end, at);
  }
  return start;
}

AddressKeys::AddressKeys(std::uint64_t payloadBits) : payloadBits_(payloadBits) {
  RandomSeeds(seeds_);
  for (std::uint64_t& seed : seeds_)
    seed |= 1;
}

std::uint64_t AddressKeys::KeyOf(std::string_view address) const {
  // An address of ASCII alone has its letters folded eight bytes at a time, as its key is made;
  // any other is folded as AsciiCaseFold folds it, as the second byte of a double-byte
  // character is no letter.
  std::uint64_t bytesSeen = 0;
  const std::uint64_t key = KeyOfAscii(address, &bytesSeen);
  if ((bytesSeen & (kOnes * 0x80)) == 0) [[likely]]
    return key;
  return KeyOfFolded(address);
}

std::uint64_t AddressKeys::KeyOfAscii(std::string_view address, std::uint64_t* bytesSeen) const {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(address.data());
  const std::size_t size = address.size();
  // Two words that hold every byte of the address, loaded so that they overlap where it is
  // shorter than their sixteen bytes: with its length, they tell it from every other address.
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint64_t hash = seeds_[0] ^ size;
  if (size > 16) {
    for (std::size_t at = 0; size - at > 16; at += 16) {
      const std::uint64_t a = Load8(bytes + at);
      const std::uint64_t b = Load8(bytes + at + 8);
      *bytesSeen |= a | b;
      hash = Mix(UpperAscii8(a) ^ seeds_[1], UpperAscii8(b) ^ hash);
    }
    first = Load8(bytes + size - 16);
    second = Load8(bytes + size - 8);
  } else if (size >= 8) {
    first = Load8(bytes);
    second = Load8(bytes + size - 8);
  } else if (size >= 4) {
    first = Load4(bytes);
    second = Load4(bytes + size - 4);
  } else if (size > 0) {
    first = std::uint64_t{bytes[0]} << 16 | std::uint64_t{bytes[size / 2]} << 8 | bytes[size - 1];
  }
  *bytesSeen |= first | second;
  return Finished(Mix(UpperAscii8(first) ^ seeds_[1], UpperAscii8(second) ^ hash), size);
}

std::uint64_t AddressKeys::KeyOfFolded(std::string_view address) const {
  // Such an address is never the same as one of ASCII alone (folding changes no byte of 0x80
  // or more), so its key is made its own way: in one pass, sixteen folded bytes at a time, the
  // last ones padded with zeros, each word of ASCII after a whole character folded at once.
  const LeadByteSet& leadBytes = LeadBytes();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(address.data());
  const std::size_t size = address.size();
  bool secondByte = false;  // whether the next byte is the second of a double-byte character
  const auto folded = [&](std::size_t at) {
    const std::size_t count = std::min<std::size_t>(8, size - std::min(at, size));
    if (count == 8 && !secondByte) {
      const std::uint64_t word = Load8(bytes + at);
      if ((word & (kOnes * 0x80)) == 0)
        return UpperAscii8(word);
    }
    unsigned char word[8] = {};
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char c = bytes[at + i];
      const bool second = secondByte;
      secondByte = !second && leadBytes.Contains(c);
      word[i] = second ? c : static_cast<unsigned char>(ToUpperAscii(static_cast<char>(c)));
    }
    return Load8(word);
  };
  std::uint64_t hash = seeds_[0] ^ size;
  std::size_t at = 0;
  do {
    const std::uint64_t a = folded(at);
    const std::uint64_t b = folded(at + 8);
    hash = Mix(a ^ seeds_[1], b ^ hash);
    at += 16;
  } while (at < size);
  return Finished(hash, size);
}

std::uint64_t AddressKeys::Finished(std::uint64_t hash, std::size_t size) const {
  hash = Mix(hash ^ seeds_[2], seeds_[1] ^ size) & ~payloadBits_;
  return hash != 0 ? hash : payloadBits_ + 1;
}

std::uint64_t* AddressKeys::Find(std::uint64_t key) {
  if (slots_.empty())
    return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = Home(key);; at = (at + 1) & mask) {
    std::uint64_t& slot = slots_[at];
    if (slot == 0)
      return nullptr;
    if ((slot & ~payloadBits_) == key)
      return &slot;
  }
}

std::uint64_t& AddressKeys::Insert(std::uint64_t key, bool* added) {
  // Seven eighths full at most, so that a key that is not there is soon known not to be.
  if ((used_ + 1) * 8 > slots_.size() * 7)
    Grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = Home(key);; at = (at + 1) & mask) {
    std::uint64_t& slot = slots_[at];
    if (slot == 0) {
      slot = key;
      ++used_;
      *added = true;
      return slot;
    }
    if ((slot & ~payloadBits_) == key) {
      *added = false;
      return slot;
    }
  }
}

void AddressKeys::Grow() {
  std::vector<std::uint64_t> old(slots_.empty() ? 64 : slots_.size() * 2, 0);
  old.swap(slots_);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0)
      continue;
    std::size_t at = Home(slot & ~payloadBits_);
    while (slots_[at] != 0)
      at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void KnownAddresses::TakeBook(std::string_view bytes) {
  bookLines_.Feed(bytes, [this](std::string_view address) { Learn(address); });
}

void KnownAddresses::FinishBook() {
  bookLines_.Finish([this](std::string_view address) { Learn(address); });
}

void KnownAddresses::Learn(std::string_view address) {
  bool added = false;
  keys_.Insert(keys_.KeyOf(address), &added);
}

bool KnownAddresses::Admit(std::string_view entry) {
  const std::optional<std::string_view> address = AddressOfLine(entry);
  if (!address)
    return true;
  bool added = false;
  keys_.Insert(keys_.KeyOf(*address), &added);
  return added;
}

BookAddressCount::BookAddressCount() : keys_(kCountBits) {}

void BookAddressCount::AddEntry(std::string_view entry) {
  if (const std::optional<std::string_view> address = AddressOfLine(entry))
    Queue(Step::kCount, *address);
}

void BookAddressCount::TakeBook(std::string_view bytes) {
  bookLines_.Feed(bytes, [this](std::string_view address) { Queue(Step::kCheck, address); });
}

std::size_t BookAddressCount::Finish() {
  bookLines_.Finish([this](std::string_view address) { Queue(Step::kCheck, address); });
  TakePending();
  return alsoInBook_;
}

void BookAddressCount::Queue(Step step, std::string_view address) {
  if (step != pendingStep_)
    TakePending();
  pendingStep_ = step;
  const std::uint64_t key = keys_.KeyOf(address);
  keys_.Prefetch(key);
  pending_[pendingCount_++] = key;
  if (pendingCount_ == pending_.size())
    TakePending();
}

void BookAddressCount::TakePending() {
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    const std::uint64_t key = pending_[i];
    if (pendingStep_ == Step::kCount) {
      bool added = false;
      std::uint64_t& slot = keys_.Insert(key, &added);
      if ((slot & kCountBits) != kCountBits)
        ++slot;
      else
        ++moreEntries_[key];
      continue;
    }
    std::uint64_t* const slot = keys_.Find(key);
    if (slot == nullptr)
      continue;
    // The entries of an address count once, however many lines of the book have it.
    const std::uint64_t count = *slot & kCountBits;
    alsoInBook_ += count;
    if (count == kCountBits) {
      if (const auto more = moreEntries_.find(key); more != moreEntries_.end()) {
        alsoInBook_ += more->second;
        moreEntries_.erase(more);
      }
    }
    *slot = key;
  }
  pendingCount_ = 0;
}

}  // namespace selvane
