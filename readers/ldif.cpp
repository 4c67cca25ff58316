#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "readers/readers.h"
#include "text/base64.h"
#include "text/held_text.h"
#include "text/line_reader.h"
#include "text/repeated_texts.h"

namespace selvane {
namespace {

// The attributes that a record's entries are made of.
enum class Attribute { kOther, kCn, kGivenName, kSn, kMail, kSecondMail };

// The first `c` in the text, or its size. Attribute names are short: a byte at a time costs less
// there than a call of memchr.
std::size_t FindInName(std::string_view text, char c) {
  std::size_t at = 0;
  while (at < text.size() && text[at] != c)
    ++at;
  return at;
}

// Whether a name that begins with these two letters may be dn, cn, sn, givenName, mail or
// mozillaSecondEmail, in any letter case.
bool MayNameTakenAttribute(char first, char second) {
  switch (ToUpperAscii(first)) {
    case 'C':
    case 'D':
    case 'S':
      return ToUpperAscii(second) == 'N';
    case 'G':
      return ToUpperAscii(second) == 'I';
    case 'M':
      return ToUpperAscii(second) == 'A' || ToUpperAscii(second) == 'O';
    default:
      return false;
  }
}

// The attribute's name without its options ("cn;lang-ja"), in any letter case. (Inline, as the
// test of every line that may name one.)
inline Attribute AttributeNamed(std::string_view name) {
  name = name.substr(0, FindInName(name, ';'));
  switch (name.size()) {
    case 2:
      return SameTextAscii(name, "cn")   ? Attribute::kCn
             : SameTextAscii(name, "sn") ? Attribute::kSn
                                         : Attribute::kOther;
    case 4:
      return SameTextAscii(name, "mail") ? Attribute::kMail : Attribute::kOther;
    case 9:
      return SameTextAscii(name, "givenName") ? Attribute::kGivenName : Attribute::kOther;
    case 18:
      return SameTextAscii(name, "mozillaSecondEmail") ? Attribute::kSecondMail : Attribute::kOther;
    default:
      return Attribute::kOther;
  }
}

// Where a value stands in the record's values.
struct Span {
  std::size_t start = 0;
  std::size_t size = 0;
};

// An address of the record, and what it is compared by: the bytes after a dn's ",mail=" are
// compared up to their first comma.
struct Address {
  std::string_view text;
  std::string_view key;
};

// The entry from a Netscape dn, "cn=Name,mail=address": the bytes between its first "cn=" and the
// first ",mail=" after it, and everything after that, where at least one byte follows. The markers
// are matched with letter case counting.
bool SplitNetscapeDn(std::string_view dn, std::string_view& name, std::string_view& address) {
  const Pos cn = FirstPos("cn=", dn);
  if (cn == 0)
    return false;
  const std::string_view rest = dn.substr(static_cast<std::size_t>(cn) + 2);
  const Pos mail = FirstPos(",mail=", rest);
  if (mail == 0 || static_cast<std::size_t>(mail) + 5 == rest.size())
    return false;
  name = rest.substr(0, static_cast<std::size_t>(mail) - 1);
  address = rest.substr(static_cast<std::size_t>(mail) + 5);
  return true;
}

// The value of the dn's "cn" component, in any letter case, up to the next comma; empty where
// the dn has none.
std::string_view CommonNameOfDn(std::string_view dn) {
  std::size_t start = 0;
  while (start <= dn.size()) {
    const std::size_t comma = std::min(dn.find(',', start), dn.size());
    std::string_view component = dn.substr(start, comma - start);
    component.remove_prefix(std::min(component.find_first_not_of(' '), component.size()));
    if (component.size() >= 3 && SameTextAscii(component.substr(0, 3), "cn="))
      return component.substr(3);
    start = comma + 1;
  }
  return {};
}

// Collects one record at a time, from its dn line up to the next empty line, the next dn line or
// the end, and makes its entries when it ends. Only the values the entries are made of are kept,
// as HoldMore allows: a record that would hold more ends the run. Every text keeps its memory
// from one record to the next.
class RecordReader {
 public:
  explicit RecordReader(const ReaderRun& run) : run_(run) {}

  // Takes one line, its continuations already joined to it.
  void Take(std::string_view line);
  // Whether Take may use a line that begins with `start` (its first bytes, or all of it): what it
  // passes over at once need not be read whole.
  bool Uses(std::string_view start) const;
  // Makes the entries of the record being read, if any, and ends it.
  void EndRecord();

 private:
  std::string_view View(Span span) const {
    return std::string_view(values_).substr(span.start, span.size);
  }
  // What each address costs the record, up to its entry.
  static constexpr std::size_t kBytesPerAddress =
      sizeof(Span) + sizeof(Address) + RepeatedTexts::kBytesPerText;
  // Appends the value of the line to the values; its text follows the attribute's colon. Absent
  // (an empty span) where no valid base64 follows a double colon, or where a URL follows "<":
  // what it names is never read. The record may hold the value and `alsoHeld` bytes more, as
  // HoldMore allows, or the run ends.
  Span AppendValue(std::string_view text, std::size_t alsoHeld = 0);
  // Keeps the value where it is the first non-empty one of its attribute.
  void TakeFirst(std::string_view text, Span& first);
  void TakeEach(std::string_view text, std::vector<Span>& each);
  // The name where the dn does not give it: the first cn, else given name and surname, else the
  // dn's cn component.
  std::string_view NameFromAttributes(std::string_view dn);

  const ReaderRun& run_;
  bool inRecord_ = false;
  Text values_;  // the record's values, one after the other
  Span dn_;
  Span cn_;
  Span givenName_;
  Span sn_;
  std::vector<Span> mails_;
  std::vector<Span> secondMails_;
  std::size_t addressBytes_ = 0;  // what the addresses cost (kBytesPerAddress each)

  Text decoded_;
  Text converted_;
  Text name_;
  Text entry_;
  std::vector<Address> addresses_;
  RepeatedTexts repeats_;
};

void RecordReader::Take(std::string_view line) {
  if (line.empty()) {
    EndRecord();
    return;
  }
  // Uses decides, so that a line passed over unread is one that would be passed over here.
  if (!Uses(line))
    return;
  const std::size_t colon = FindInName(line, ':');
  if (colon == line.size())
    return;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = line.substr(colon + 1);
  if (SameTextAscii(name, "dn")) {
    EndRecord();
    inRecord_ = true;
    dn_ = AppendValue(value);
    return;
  }
  switch (AttributeNamed(name)) {
    case Attribute::kCn:
      TakeFirst(value, cn_);
      break;
    case Attribute::kGivenName:
      TakeFirst(value, givenName_);
      break;
    case Attribute::kSn:
      TakeFirst(value, sn_);
      break;
    case Attribute::kMail:
      TakeEach(value, mails_);
      break;
    case Attribute::kSecondMail:
      TakeEach(value, secondMails_);
      break;
    case Attribute::kOther:
      break;
  }
}

bool RecordReader::Uses(std::string_view start) const {
  if (start.empty())
    return true;
  // A comment, its continuations joined to it; and lines of no attribute, such as the "-" that
  // ends a change. Most lines name an attribute that no entry is made of: their first two letters
  // tell.
  if (start.front() == '#' || start.size() < 2 || !MayNameTakenAttribute(start[0], start[1]))
    return false;
  // Without its colon, the name is at least `start`: longer than any taken, unless options
  // follow it.
  const std::string_view name = start.substr(0, FindInName(start, ':'));
  if (SameTextAscii(name, "dn"))
    return true;
  if (!inRecord_)
    return false;
  // Only the first non-empty value of a name counts: the lines after it are passed over.
  switch (AttributeNamed(name)) {
    case Attribute::kCn:
      return cn_.size == 0;
    case Attribute::kGivenName:
      return givenName_.size == 0;
    case Attribute::kSn:
      return sn_.size == 0;
    case Attribute::kMail:
    case Attribute::kSecondMail:
      return true;
    case Attribute::kOther:
      return false;
  }
  return false;
}

Span RecordReader::AppendValue(std::string_view text, std::size_t alsoHeld) {
  const std::size_t start = values_.size();
  const char kind = text.empty() ? '\0' : text.front();
  if (kind == '<')
    return {start, 0};
  if (kind != ':') {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    HoldMore(values_.size() + addressBytes_, text.size() + alsoHeld);
    values_ += text;
    return {start, text.size()};
  }
  decoded_.clear();
  if (!AppendDecodedBase64(text.substr(1), decoded_))
    return {start, 0};
  // Base64 values are UTF-8 by definition, where they are not plain bytes of the code page.
  const std::string_view value = run_.Utf8Value(decoded_, converted_);
  HoldMore(values_.size() + addressBytes_, value.size() + alsoHeld);
  values_ += value;
  return {start, value.size()};
}

void RecordReader::TakeFirst(std::string_view text, Span& first) {
  if (first.size != 0)
    return;
  first = AppendValue(text);
}

void RecordReader::TakeEach(std::string_view text, std::vector<Span>& each) {
  const Span value = AppendValue(text, kBytesPerAddress);
  if (value.size == 0)
    return;
  each.push_back(value);
  addressBytes_ += kBytesPerAddress;
}

std::string_view RecordReader::NameFromAttributes(std::string_view dn) {
  if (cn_.size != 0)
    return View(cn_);
  const std::string_view given = View(givenName_);
  const std::string_view surname = View(sn_);
  if (given.empty() || surname.empty()) {
    if (!given.empty() || !surname.empty())
      return given.empty() ? surname : given;
    return CommonNameOfDn(dn);
  }
  // A Japanese name puts the family name first.
  const bool familyFirst = HoldsHighByte(given) || HoldsHighByte(surname);
  name_ = familyFirst ? surname : given;
  name_ += ' ';
  name_ += familyFirst ? given : surname;
  return name_;
}

void RecordReader::EndRecord() {
  if (!inRecord_)
    return;
  const std::string_view dn = View(dn_);
  std::string_view name;
  std::string_view dnAddress;
  addresses_.clear();
  if (SplitNetscapeDn(dn, name, dnAddress))
    addresses_.push_back({dnAddress, dnAddress.substr(0, dnAddress.find(','))});
  else
    name = NameFromAttributes(dn);
  for (const std::vector<Span>* each : {&mails_, &secondMails_}) {
    for (const Span span : *each)
      addresses_.push_back({View(span), View(span)});
  }

  if (addresses_.empty())
    run_.entries.CountRecordWithoutAddress();
  // An address that an earlier one of the record repeats gives no entry.
  repeats_.Find(addresses_.size(), [this](std::size_t i) { return addresses_[i].key; });
  for (std::size_t i = 0; i < addresses_.size(); ++i) {
    if (repeats_.Repeated(i))
      continue;
    entry_ = name;
    entry_ += ": ";
    entry_ += addresses_[i].text;
    run_.entries.Add(entry_);
  }

  inRecord_ = false;
  values_.clear();
  dn_ = cn_ = givenName_ = sn_ = Span();
  mails_.clear();
  secondMails_.clear();
  addressBytes_ = 0;
}

// Joins the line whose first part is given and the lines that continue it into `joined`,
// passing it over where the records have no use for it. Kept out of line, so that the lines that
// need none of it cost no more for it.
[[gnu::noinline]] void JoinContinued(LineReader& source, std::string_view first, bool ended,
                                     const RecordReader& records, GatheredLine& joined) {
  const auto uses = [&records](std::string_view start) { return records.Uses(start); };
  // The rest of a physical line, whose first part is given, without its first `skip` bytes.
  const auto join = [&](std::string_view part, std::size_t skip) {
    joined.Append(part.substr(skip), 0, uses);
    while (!ended)
      joined.Append(source.NextLinePart(ended), 0, uses);
  };
  joined.Start();
  join(first, 0);
  while (source.NextLineStartsWith(' '))
    join(source.NextLinePart(ended), 1);
}

}  // namespace

// A line that begins with one space continues the line before it. A line without continuations
// that lies in the reader's buffer is handed on as the reader's view of it; any other is joined in
// a text of its own (a GatheredLine), where a line that the records have no use for is passed
// over piece by piece, however long it is.
void ImportLdif(const ReaderRun& run) {
  RecordReader records(run);
  LineReader source(run.files, run.lineEnds);
  source.Open(run.source);
  GatheredLine joined;
  while (!source.AtEnd()) {
    bool ended = false;
    std::string_view line = source.NextLinePart(ended);
    // An empty line ends a record and is never continued.
    if (!ended || (!line.empty() && source.NextLineStartsWith(' '))) {
      JoinContinued(source, line, ended, records, joined);
      if (joined.passedOver())
        continue;
      line = joined.text();
    }
    records.Take(line);
  }
  records.EndRecord();
  source.Close();
}

}  // namespace selvane
