#include "text/text.h"

#include <algorithm>

namespace selvane {
namespace {

LeadByteSet& CurrentLeadBytes() {
  static LeadByteSet leadBytes;
  return leadBytes;
}

unsigned char ByteAt(std::string_view text, Pos position) {
  return static_cast<unsigned char>(text[static_cast<std::size_t>(position - 1)]);
}

// The sets searched for are a byte or two: a loop beats a library call per byte.
bool InSet(std::string_view set, char byte) {
  for (const char member : set) {
    if (member == byte)
      return true;
  }
  return false;
}

// Tells whether the byte at a position is the second byte of a double-byte character: it is when
// the run of lead bytes that ends just before it has odd length. The scan of LastCharPos asks
// from the end towards the start, so the run found last is kept: a long run of lead bytes is
// walked once, not once per byte.
class SecondByteTest {
 public:
  SecondByteTest(std::string_view text, const LeadByteSet& leadBytes)
      : text_(text), leadBytes_(leadBytes) {}

  bool operator()(Pos position) {
    if (position <= 1)
      return false;
    const Pos before = position - 1;
    if (before < runFirst_ || before > runLast_) {
      runLast_ = before;
      runFirst_ = before + 1;
      while (runFirst_ > 1 && leadBytes_.Contains(ByteAt(text_, runFirst_ - 1)))
        --runFirst_;
    }
    return (before - runFirst_ + 1) % 2 == 1;
  }

 private:
  std::string_view text_;
  const LeadByteSet& leadBytes_;
  Pos runFirst_ = 1;  // the lead bytes from runFirst_ to runLast_; empty when first > last
  Pos runLast_ = 0;
};

}  // namespace

LeadByteSet::LeadByteSet(const std::vector<platform::ByteRange>& ranges) {
  lead_.fill(false);
  for (const platform::ByteRange& range : ranges) {
    for (unsigned value = range.first; value <= range.last; ++value)
      lead_[value] = true;
  }
}

bool LeadByteSet::empty() const {
  return std::none_of(lead_.begin(), lead_.end(), [](bool lead) { return lead; });
}

const LeadByteSet& LeadBytes() {
  return CurrentLeadBytes();
}

void SetLeadBytes(const LeadByteSet& leadBytes) {
  CurrentLeadBytes() = leadBytes;
}

LeadByteSet CodePage932LeadBytes() {
  return LeadByteSet({{0x81, 0x9F}, {0xE0, 0xFC}});
}

Pos FirstPos(std::string_view needle, std::string_view text) {
  if (needle.empty() || text.empty())
    return 0;
  const std::size_t found = text.find(needle);
  return found == std::string_view::npos ? 0 : static_cast<Pos>(found) + 1;
}

Pos LastCharPos(std::string_view set, std::string_view text) {
  return LastCharPos(set, text, LeadBytes());
}

Pos LastCharPos(std::string_view set, std::string_view text, const LeadByteSet& leadBytes) {
  SecondByteTest isSecondByte(text, leadBytes);
  Pos position = static_cast<Pos>(text.size());
  while (position >= 1) {
    const unsigned char byte = ByteAt(text, position);
    if (byte != 0 && InSet(set, static_cast<char>(byte))) {
      if (!isSecondByte(position))
        return position;
      position -= 2;  // the whole double-byte character
    } else {
      position -= 1;
    }
  }
  return 0;
}

void DeleteRange(Text& text, Pos index, Pos count) {
  const Pos length = static_cast<Pos>(text.size());
  if (text.empty() || index < 1 || index > length || count < 1)
    return;
  text.erase(static_cast<std::size_t>(index - 1),
             static_cast<std::size_t>(std::min(count, length - index + 1)));
}

void InsertAt(std::string_view piece, Text& text, Pos index) {
  if (piece.empty())
    return;
  const Pos length = static_cast<Pos>(text.size());
  index = std::clamp<Pos>(index, 1, length + 1);
  text.insert(static_cast<std::size_t>(index - 1), piece);
}

void ReplaceByte(Text& text, Pos index, char byte) {
  text.at(static_cast<std::size_t>(index - 1)) = byte;
}

Text CopyRange(std::string_view text, Pos index, Pos count) {
  const Pos length = static_cast<Pos>(text.size());
  if (index < 1)
    index = 1;
  if (index > length || count < 1)
    return {};
  return Text(text.substr(static_cast<std::size_t>(index - 1),
                          static_cast<std::size_t>(std::min(count, length - index + 1))));
}

Text TrimSpaces(std::string_view text) {
  return Text(TrimmedSpaces(text));
}

Text UpperAscii(std::string_view text) {
  Text upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), ToUpperAscii);
  return upper;
}

}  // namespace selvane
