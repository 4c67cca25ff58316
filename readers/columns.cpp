#include "readers/columns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "readers/readers.h"

namespace selvane {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// clang-format off

// The column names, as code page 932 bytes with ASCII letters in upper case.

// メール
constexpr std::string_view kMailJa = "\x83\x81\x81\x5B\x83\x8B";
// 種類
constexpr std::string_view kTypeJa = "\x8E\xED\x97\xDE";
// 表示
constexpr std::string_view kDisplayJa = "\x95\x5C\x8E\xA6";
// 表示名
constexpr std::string_view kDisplayNameJa = "\x95\x5C\x8E\xA6\x96\xBC";
// 名前
constexpr std::string_view kNameJa = "\x96\xBC\x91\x4F";
// 氏名
constexpr std::string_view kFullNameJa = "\x8E\x81\x96\xBC";
// 名
constexpr std::string_view kGivenNameJa = "\x96\xBC";
// ミドル ネーム
constexpr std::string_view kMiddleNameJa = "\x83\x7E\x83\x68\x83\x8B \x83\x6C\x81\x5B\x83\x80";
// 姓
constexpr std::string_view kFamilyNameJa = "\x90\xA9";
// ニックネーム
constexpr std::string_view kNicknameJa = "\x83\x6A\x83\x62\x83\x4E\x83\x6C\x81\x5B\x83\x80";
// メモ
constexpr std::string_view kMemoJa = "\x83\x81\x83\x82";
// 備考
constexpr std::string_view kRemarksJa = "\x94\xF5\x8D\x6C";

// clang-format on

// The words of the column names that one language's exports write, as compared: a column whose
// name holds an address word names a mail address, unless it also holds a word that says what
// kind of address it is or how it is shown; the other roles' names are matched whole. Another
// language is one more entry of kLanguages.
using Words = std::array<std::string_view, 4>;  // the unused ones empty

struct LanguageWords {
  Words address{};
  Words notAddress{};
  Words displayName{};
  Words givenName{};
  Words middleName{};
  Words familyName{};
  Words nickname{};
  Words notes{};
};

constexpr LanguageWords kLanguages[] = {
    // English: Thunderbird, Outlook, Google Contacts
    {.address = {"MAIL"},
     .notAddress = {"TYPE", "LABEL", "DISPLAY", "FORMAT"},
     .displayName = {"DISPLAY NAME", "NAME", "FULL NAME"},
     .givenName = {"FIRST NAME", "GIVEN NAME"},
     .middleName = {"MIDDLE NAME", "ADDITIONAL NAME"},
     .familyName = {"LAST NAME", "FAMILY NAME", "SURNAME"},
     .nickname = {"NICKNAME", "NICK NAME"},
     .notes = {"NOTES", "NOTE"}},
    // Japanese
    {.address = {kMailJa},
     .notAddress = {kTypeJa, kDisplayJa},
     .displayName = {kDisplayNameJa, kNameJa, kFullNameJa},
     .givenName = {kGivenNameJa},
     .middleName = {kMiddleNameJa},
     .familyName = {kFamilyNameJa},
     .nickname = {kNicknameJa},
     .notes = {kMemoJa, kRemarksJa}},
    // German: Outlook ("E-Mail-Adresse", "E-Mail-Typ", "E-Mail: Angezeigter Name")
    {.notAddress = {"ANGEZEIGT", "TYP"},
     .givenName = {"VORNAME"},
     .middleName = {"WEITERE VORNAMEN"},
     .familyName = {"NACHNAME"},
     .notes = {"NOTIZEN"}},
};

// The roles other than the address, each with its names in every language, in the order they are
// tried.
constexpr std::pair<ColumnRole, Words LanguageWords::*> kNamedRoles[] = {
    {ColumnRole::kDisplayName, &LanguageWords::displayName},
    {ColumnRole::kGivenName, &LanguageWords::givenName},
    {ColumnRole::kMiddleName, &LanguageWords::middleName},
    {ColumnRole::kFamilyName, &LanguageWords::familyName},
    {ColumnRole::kNickname, &LanguageWords::nickname},
    {ColumnRole::kNotes, &LanguageWords::notes},
};

// Blanks: space, tab, the line breaks of a quoted field, and the full-width space 81 40.
bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The width of the character at `i`, and whether it is a blank: an ASCII blank or a full-width
// space (81 40).
struct Character {
  std::size_t width;
  bool blank;
};

Character CharacterAt(std::string_view text, std::size_t i, const LeadByteSet& leadBytes) {
  if (leadBytes.Contains(static_cast<unsigned char>(text[i])) && i + 1 < text.size())
    return {2, text[i] == '\x81' && text[i + 1] == '\x40'};
  return {1, IsBlankByte(text[i])};
}

// The text without the blanks at its ends. The characters are found from the start, so that a
// 81 40 at the end is taken for a full-width space only where it is one character. No blank
// byte is ever a second byte: a text whose last byte is neither one nor 0x40 ends in a character
// that is no blank, and is not followed to its end.
std::string_view TrimmedBlanks(std::string_view text, const LeadByteSet& leadBytes) {
  std::size_t first = 0;
  while (first < text.size()) {
    const Character character = CharacterAt(text, first, leadBytes);
    if (!character.blank)
      break;
    first += character.width;
  }
  if (first >= text.size())
    return {};
  if (!IsBlankByte(text.back()) && text.back() != '\x40')
    return text.substr(first);
  std::size_t end = first;
  for (std::size_t i = first; i < text.size();) {
    const Character character = CharacterAt(text, i, leadBytes);
    i += character.width;
    if (!character.blank)
      end = i;
  }
  return text.substr(first, end - first);
}

// The first `byte` from `from` on, or kNone: sixteen bytes at a time, short fields and long ones
// alike.
std::size_t FindByte(std::string_view line, char byte, std::size_t from) {
  const std::size_t at = FirstOf(line, from, byte);
  return at == line.size() ? kNone : at;
}

bool HoldsAtSign(std::string_view text) {
  return LastCharPos("@", text) > 0;
}

// A field of the header row as it is compared: without the blanks at its ends, and with the ASCII
// letters that are characters of their own in upper case. The names are code page 932 bytes
// whatever the system's code page is, so they are taken apart by its lead bytes.
class ColumnName {
 public:
  explicit ColumnName(std::string_view field) {
    static const LeadByteSet kCodePage932 = CodePage932LeadBytes();
    const std::string_view name = TrimmedBlanks(field, kCodePage932);
    for (std::size_t i = 0; i < name.size(); ++i) {
      starts_.push_back(true);
      if (kCodePage932.Contains(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) {
        text_.append(name.substr(i, 2));
        starts_.push_back(false);
        ++i;
      } else {
        text_ += ToUpperAscii(name[i]);
      }
    }
  }

  bool Is(std::string_view name) const { return !name.empty() && text_ == name; }
  bool IsAny(const Words& names) const {
    return std::any_of(names.begin(), names.end(), [this](std::string_view n) { return Is(n); });
  }

  // Whether the part stands in the name from the first byte of a character on.
  bool Contains(std::string_view part) const {
    if (part.empty())
      return false;
    for (std::size_t at = text_.find(part); at != kNone; at = text_.find(part, at + 1)) {
      if (starts_[at])
        return true;
    }
    return false;
  }

  bool ContainsAny(const Words& parts) const {
    return std::any_of(parts.begin(), parts.end(),
                       [this](std::string_view part) { return Contains(part); });
  }

 private:
  Text text_;
  std::vector<bool> starts_;  // whether a character begins at each byte of text_
};

}  // namespace

ColumnRole RoleOfColumn(std::string_view field) {
  const ColumnName name(field);
  // Whether the name holds, or is, one of the words that any language has for the role.
  const auto holdsAny = [&name](Words LanguageWords::*words) {
    return std::any_of(
        std::begin(kLanguages), std::end(kLanguages),
        [&](const LanguageWords& language) { return name.ContainsAny(language.*words); });
  };
  const auto isAny = [&name](Words LanguageWords::*words) {
    return std::any_of(std::begin(kLanguages), std::end(kLanguages),
                       [&](const LanguageWords& language) { return name.IsAny(language.*words); });
  };
  if (holdsAny(&LanguageWords::address) && !holdsAny(&LanguageWords::notAddress))
    return ColumnRole::kAddress;
  for (const auto& [role, names] : kNamedRoles) {
    if (isAny(names))
      return role;
  }
  return ColumnRole::kOther;
}

void RecordSplitter::KeepOnly(std::vector<bool> columns) {
  keepAll_ = false;
  keep_.assign(columns.begin(), columns.end());
  kept_.clear();
  for (std::size_t column = 0; column < columns.size(); ++column) {
    if (columns[column])
      kept_.push_back(column);
  }
  fields_.assign(columns.size(), {});
}

// A quote, a comma or a tab is never the second byte of a double-byte character of code page 932,
// so each such byte is that character: no lead byte needs looking at.
bool RecordSplitter::TakePart(std::string_view line, bool endsLine) {
  if (!midLine_) {
    if (inRecord_) {
      Append("\n");  // the line break inside the quoted field
    } else {
      if (line.empty())
        return false;  // an empty line between records, or nothing of the line yet
      StartRecord();
    }
  }
  midLine_ = !endsLine;
  std::size_t at = 0;
  if (quotePending_) {
    if (line.empty() && !endsLine)
      return false;
    quotePending_ = false;
    if (!line.empty() && line[0] == '"') {
      Append("\"");
      at = 1;
    } else {
      inQuotes_ = false;  // the quote closed the field's quoted text
    }
  }
  // The part may begin inside a field, which its first pass takes up where it stands.
  bool fieldStarts = fieldStarts_;
  fieldStarts_ = false;
  for (;;) {
    if (fieldStarts) {
      // An empty quoted field, as Outlook writes most of its fields, is passed at once; where
      // they come in runs, two at a time.
      while (at + 2 < line.size() && line[at] == '"' && line[at + 1] == '"' &&
             line[at + 2] == separator_) {
        anyQuoted_ = true;
        EndField();
        at += 3;
        while (at + sizeof emptyPair_ <= line.size() &&
               std::memcmp(line.data() + at, emptyPair_, sizeof emptyPair_) == 0) {
          EndField();
          EndField();
          at += sizeof emptyPair_;
        }
      }
      if (at == line.size() && !endsLine) {
        fieldStarts_ = true;  // the field begins with the next part
        return false;
      }
      if (at < line.size() && line[at] == '"') {
        inQuotes_ = anyQuoted_ = true;
        ++at;
      }
    }
    fieldStarts = true;
    while (inQuotes_) {
      const std::size_t quote = FindByte(line, '"', at);
      if (quote == kNone) {
        Append(line.substr(at));
        return false;  // the field goes on in the next part or line
      }
      if (quote + 1 == line.size() && !endsLine) {
        Append(line.substr(at, quote - at));
        quotePending_ = true;
        return false;
      }
      if (quote + 1 < line.size() && line[quote + 1] == '"') {
        Append(line.substr(at, quote + 1 - at));
        at = quote + 2;
      } else {
        Append(line.substr(at, quote - at));
        at = quote + 1;
        inQuotes_ = false;
      }
    }
    const std::size_t separator = FindByte(line, separator_, at);
    Append(line.substr(at, separator == kNone ? kNone : separator - at));
    if (separator == kNone && !endsLine)
      return false;  // the field goes on in the next part
    EndField();
    if (separator == kNone) {
      inRecord_ = false;
      return true;
    }
    at = separator + 1;
  }
}

bool RecordSplitter::Finish() {
  midLine_ = fieldStarts_ = quotePending_ = false;
  if (!inRecord_)
    return false;
  EndField();
  inRecord_ = false;
  inQuotes_ = false;
  return true;
}

std::string_view RecordSplitter::Field(std::size_t column) const {
  if (column >= fieldCount_ || column >= fields_.size())
    return {};
  const auto [first, end] = fields_[column];
  return std::string_view(values_).substr(first, end - first);
}

void RecordSplitter::NoteSkipped(std::string_view bytes) {
  std::size_t i = 0;
  if (skippedLead_) {  // the 81 that the bytes before ended in
    skippedLead_ = false;
    if (bytes[0] != '\x40') {
      skippedMore_ = true;
      return;
    }
    i = 1;
  }
  // Only blanks stand before `i`, so a character begins there: a 40 there is no second byte.
  const bool fullWidthSpaces = LeadBytes().Contains(0x81);
  for (; i < bytes.size(); ++i) {
    if (IsBlankByte(bytes[i]))
      continue;
    if (bytes[i] == '\x81' && fullWidthSpaces) {
      if (i + 1 == bytes.size()) {
        skippedLead_ = true;
        return;
      }
      if (bytes[i + 1] == '\x40') {
        ++i;
        continue;
      }
    }
    skippedMore_ = true;
    return;
  }
}

void RecordSplitter::StartRecord() {
  inRecord_ = true;
  anyQuoted_ = false;
  skippedMore_ = skippedLead_ = false;
  values_.clear();
  if (keepAll_) {
    fields_.clear();
  } else {
    for (const std::size_t column : kept_)
      fields_[column] = {};
  }
  fieldCount_ = 0;
  fieldStart_ = 0;
  keepField_ = Kept(0);
  fieldStarts_ = true;
  quotePending_ = false;
}

void RecordSplitter::KeepField() {
  if (keepAll_)
    fields_.emplace_back(fieldStart_, values_.size());
  else
    fields_[fieldCount_] = {fieldStart_, values_.size()};
  fieldStart_ = values_.size();
}

bool ColumnReader::LineHoldsAtSign(std::string_view line) {
  return HoldsAtSign(line);
}

ColumnReader::Header ColumnReader::TakeHeaderLine(std::string_view line, bool holdsAtSign) {
  // Empty lines before the record are none of its lines.
  if (line.empty() && !records_.InRecord())
    return Header::kOpen;
  if (headerBytes_ + line.size() > kLargestHeader)
    return Header::kTooLarge;
  headerBytes_ += line.size() + 1;
  headerAtSign_ = headerAtSign_ || holdsAtSign;
  if (!records_.TakeLine(line))
    return Header::kOpen;
  return ReadHeader() ? Header::kFound : Header::kNone;
}

ColumnReader::Header ColumnReader::FinishHeader() {
  records_.Finish();
  return ReadHeader() ? Header::kFound : Header::kNone;
}

bool ColumnReader::IsAddressThenName() const {
  switch (RoleOfColumn(records_.Field(1))) {
    case ColumnRole::kDisplayName:
    case ColumnRole::kGivenName:
    case ColumnRole::kMiddleName:
    case ColumnRole::kFamilyName:
    case ColumnRole::kNickname:
      return RoleOfColumn(records_.Field(0)) == ColumnRole::kAddress;
    case ColumnRole::kOther:
    case ColumnRole::kAddress:
    case ColumnRole::kNotes:
      break;
  }
  return false;
}

bool ColumnReader::ReadHeader() {
  if (headerAtSign_)
    return false;
  // Two plain fields are the "name,address" of a file without a header, whose third field is
  // the notes; but where the address comes first, the line reading would find nothing in them.
  if (records_.FieldCount() < 3 && !records_.AnyQuoted() &&
      !(twoFields_ == TwoFields::kAddressThenName && records_.FieldCount() == 2 &&
        IsAddressThenName()))
    return false;
  std::vector<bool> keep(records_.FieldCount(), false);
  const auto takeFirst = [&keep](std::size_t& slot, std::size_t column) {
    if (slot == kNoColumn) {
      slot = column;
      keep[column] = true;
    }
  };
  for (std::size_t column = 0; column < records_.FieldCount(); ++column) {
    switch (RoleOfColumn(records_.Field(column))) {
      case ColumnRole::kAddress:
        addresses_.push_back(column);
        keep[column] = true;
        break;
      case ColumnRole::kDisplayName:
        takeFirst(displayName_, column);
        break;
      case ColumnRole::kGivenName:
        takeFirst(givenName_, column);
        break;
      case ColumnRole::kMiddleName:
        takeFirst(middleName_, column);
        break;
      case ColumnRole::kFamilyName:
        takeFirst(familyName_, column);
        break;
      case ColumnRole::kNickname:
        takeFirst(nickname_, column);
        break;
      case ColumnRole::kNotes:
        takeFirst(notes_, column);
        break;
      case ColumnRole::kOther:
        break;
    }
  }
  if (addresses_.empty())
    return false;
  records_.KeepOnly(std::move(keep));
  return true;
}

void ColumnReader::AddEntries() {
  const LeadByteSet& leadBytes = LeadBytes();
  bool made = false;
  for (const std::size_t column : addresses_) {
    const std::string_view address = TrimmedBlanks(records_.Field(column), leadBytes);
    if (!HoldsAtSign(address))
      continue;
    if (!made) {
      MakeName();
      MakeNotes();
      made = true;
    }
    entry_.assign(name_).append(": ").append(address);
    if (!notesText_.empty())
      entry_.append(kNotesBreak).append(notesText_);
    entries_.Add(entry_);
  }
  if (!made && HoldsMoreThanBlanks())
    entries_.CountRecordWithoutAddress();
}

bool ColumnReader::HoldsMoreThanBlanks() const {
  const LeadByteSet& leadBytes = LeadBytes();
  const auto held = [&](std::size_t column) {
    return column != kNoColumn && !TrimmedBlanks(records_.Field(column), leadBytes).empty();
  };
  return records_.SkippedMoreThanBlanks() ||
         std::any_of(addresses_.begin(), addresses_.end(), held) || held(displayName_) ||
         held(givenName_) || held(middleName_) || held(familyName_) || held(nickname_) ||
         held(notes_);
}

void ColumnReader::MakeName() {
  const LeadByteSet& leadBytes = LeadBytes();
  name_.assign(TrimmedBlanks(records_.Field(displayName_), leadBytes));
  if (!name_.empty())
    return;
  const std::string_view given = TrimmedBlanks(records_.Field(givenName_), leadBytes);
  const std::string_view middle = TrimmedBlanks(records_.Field(middleName_), leadBytes);
  const std::string_view family = TrimmedBlanks(records_.Field(familyName_), leadBytes);
  // A Japanese name puts the family name first.
  const bool familyFirst = HoldsHighByte(given) || HoldsHighByte(middle) || HoldsHighByte(family);
  for (const std::string_view part :
       familyFirst ? std::array{family, middle, given} : std::array{given, middle, family}) {
    if (part.empty())
      continue;
    if (!name_.empty())
      name_ += ' ';
    name_.append(part);
  }
  if (name_.empty())
    name_.assign(TrimmedBlanks(records_.Field(nickname_), leadBytes));
}

void ColumnReader::MakeNotes() {
  notesText_.clear();
  const std::string_view notes = TrimmedBlanks(records_.Field(notes_), LeadBytes());
  // Each line break (CR LF, CR or LF) is the book's "\n".
  std::size_t start = 0;
  for (;;) {
    const std::size_t lineBreak = FirstLineBreak(notes, start);
    notesText_.append(notes.substr(start, lineBreak - start));
    if (lineBreak == notes.size())
      break;
    notesText_.append("\\n");
    start = lineBreak + 1;
    if (notes[lineBreak] == '\r' && start < notes.size() && notes[start] == '\n')
      ++start;
  }
}

}  // namespace selvane
