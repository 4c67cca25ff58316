// Reading an exported address book by the columns that its header row names, as Thunderbird,
// Outlook and Google Contacts export it: as CSV, or as Thunderbird's tab-separated text.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "text/entry_lines.h"
#include "text/held_text.h"
#include "text/text.h"

namespace selvane {

// What a column of the header row holds, as far as the entries need it.
enum class ColumnRole {
  kOther,
  kAddress,
  kDisplayName,
  kGivenName,
  kMiddleName,
  kFamilyName,
  kNickname,
  kNotes,
};

// The role that a field of the header row names: its code page 932 bytes with the blanks at both
// ends removed, ASCII letters in either case.
ColumnRole RoleOfColumn(std::string_view field);

// Splits lines into records of fields as RFC 4180 has it, at the separator given: a field that
// begins with a quote ends at the next quote that is not doubled, "" inside it is one quote, and
// separators and line breaks inside it belong to it, so that a record may go on over several
// lines. Bytes after the closing quote, up to the separator, are added to the field as they stand.
// The lines come one at a time without their line ends, whole or in parts; a line break inside a
// field is kept as one LF byte. The fields of a record stay until the next line is taken. The kept
// fields of a record are held as AppendHeld holds them: past its bound, the run ends.
class RecordSplitter {
 public:
  explicit RecordSplitter(char separator)
      : separator_(separator), emptyPair_{'"', '"', separator, '"', '"', separator} {}

  // From now on keeps the fields of the marked columns only; the others are passed over.
  void KeepOnly(std::vector<bool> columns);
  // Takes the next line. True when it ends a record. A line that is wholly empty between records
  // is passed over.
  bool TakeLine(std::string_view line) { return TakePart(line, true); }
  // Takes the next part of a line, as TakeLine takes the line: `endsLine` tells whether the line
  // ends with it. A field that goes on past the part costs no more than its kept bytes.
  bool TakePart(std::string_view part, bool endsLine);
  // The source has ended. True when a record was still open (its last quote never closed): the
  // rest of the source is its last field, and the record is whole now.
  bool Finish();

  std::size_t FieldCount() const { return fieldCount_; }
  // The bytes of the kept fields read so far of the record.
  std::size_t HeldBytes() const { return values_.size(); }
  // The field at the 0-based column; empty beyond the record and for a column not kept.
  std::string_view Field(std::size_t column) const;
  // Whether a field of the record began with a quote.
  bool AnyQuoted() const { return anyQuoted_; }
  // Whether a record has begun and not ended.
  bool InRecord() const { return inRecord_; }
  // Whether a field of the record that is not kept holds more than blanks (spaces, tabs, line
  // breaks, full-width spaces), as far as it has been read.
  bool SkippedMoreThanBlanks() const { return skippedMore_; }

 private:
  bool Kept(std::size_t column) const {
    return keepAll_ || (column < keep_.size() && keep_[column] != 0);
  }
  void Append(std::string_view bytes) {
    if (keepField_)
      AppendHeld(values_, bytes);
    else if (!skippedMore_ && !bytes.empty())
      NoteSkipped(bytes);
  }
  // Looks at the bytes of a field not kept until they show more than blanks.
  void NoteSkipped(std::string_view bytes);
  void StartRecord();
  // Inline, as the test of a byte: a record may have a hundred fields, most of them not kept.
  void EndField() {
    if (keepField_)
      KeepField();
    else if (skippedLead_)
      skippedMore_ = true;  // a lead byte that ends the field is a character of its own
    ++fieldCount_;
    keepField_ = Kept(fieldCount_);
  }
  // Notes where the field just read stands in values_.
  void KeepField();

  const char separator_;
  const char emptyPair_[6];  // two empty quoted fields, each with its separator
  bool keepAll_ = true;
  std::vector<char> keep_;         // by column, whether it is kept
  std::vector<std::size_t> kept_;  // the columns kept
  Text values_;                    // the kept fields of the record, one after the other
  // By column, where its field stands in values_; an empty range for the columns not kept.
  std::vector<std::pair<std::size_t, std::size_t>> fields_;
  std::size_t fieldCount_ = 0;
  std::size_t fieldStart_ = 0;  // where the field being read begins in values_
  bool inRecord_ = false;       // a record has begun and not ended
  bool inQuotes_ = false;       // inside a quoted field
  bool keepField_ = true;       // the field being read is kept
  bool anyQuoted_ = false;
  bool skippedMore_ = false;  // a field not kept has shown more than blanks
  bool skippedLead_ =
      false;  // the bytes not kept so far end in the lead byte 81, all blanks before
  // Where the part before left off: inside a line; at the start of a field (or of the record);
  // right after a quote inside a quoted field, which the next byte doubles or not.
  bool midLine_ = false;
  bool fieldStarts_ = false;
  bool quotePending_ = false;
};

// Reads a source whose first record may be a header row: a record of at most 64 KiB (its lines
// with their line ends) that holds no at sign, has at least three fields or a quoted one (or two
// that the reader allows), and names an address column. Each record after it gives one entry per
// address column whose field holds an at sign.
class ColumnReader {
 public:
  // Which records of two plain fields are header rows too.
  enum class TwoFields {
    kNone,             // none: such a record is the "name,address" of a file without a header
    kAddressThenName,  // one whose first field names an address column and whose second a name
  };
  ColumnReader(char separator, EntryLines& entries, TwoFields twoFields = TwoFields::kNone)
      : entries_(entries), records_(separator), twoFields_(twoFields) {}

  // No header row is larger: a larger first record (one line of countless fields, or a quote in
  // the first line that never closes) is not held field by field. The line ends count, so that
  // no run of lines within a quote is held line by line without end either.
  static constexpr std::size_t kLargestHeader = 64 * 1024;

  enum class Header {
    kOpen,      // the first record goes on in the next line (or has not begun)
    kFound,     // the first record is a header: the lines that follow are read by its columns
    kNone,      // the first record has ended, and is no header
    kTooLarge,  // the line would make the first record larger than any header row: not taken
  };
  // Takes a line of the first record.
  Header TakeHeaderLine(std::string_view line) {
    return TakeHeaderLine(line, LineHoldsAtSign(line));
  }
  // The same, told whether the line holds an at sign: a line tried at several separators is
  // looked at once.
  Header TakeHeaderLine(std::string_view line, bool holdsAtSign);
  static bool LineHoldsAtSign(std::string_view line);
  // The source has ended in the first record, which ends with it.
  Header FinishHeader();
  // The fields of the first record, once it has ended.
  std::size_t HeaderFields() const { return records_.FieldCount(); }
  // Whether a line of the first record held an at sign.
  bool HeaderHoldsAtSign() const { return headerAtSign_; }

  // Takes a line after the header, adding the entries of the record it ends.
  void TakeLine(std::string_view line) { TakePart(line, true); }
  // The same for a part of a line; `endsLine` tells whether the line ends with it.
  void TakePart(std::string_view part, bool endsLine) {
    if (records_.TakePart(part, endsLine))
      AddEntries();
  }
  // The source has ended: a record that a quote left open still gives its entries.
  void Finish() {
    if (records_.Finish())
      AddEntries();
  }

 private:
  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

  // Takes the roles from the record, when it is a header.
  bool ReadHeader();
  // Whether the two fields of the first record name an address column, then a name column.
  bool IsAddressThenName() const;
  // Adds the record's entries; a record without an address that holds more than blanks is
  // counted as a contact without one.
  void AddEntries();
  // Whether a field of the record holds more than blanks.
  bool HoldsMoreThanBlanks() const;
  // The name of the record into name_, its notes into notesText_.
  void MakeName();
  void MakeNotes();

  EntryLines& entries_;
  RecordSplitter records_;
  TwoFields twoFields_;
  std::size_t headerBytes_ = 0;  // of the lines of the first record, with their line ends
  bool headerAtSign_ = false;
  std::vector<std::size_t> addresses_;
  std::size_t displayName_ = kNoColumn;
  std::size_t givenName_ = kNoColumn;
  std::size_t middleName_ = kNoColumn;
  std::size_t familyName_ = kNoColumn;
  std::size_t nickname_ = kNoColumn;
  std::size_t notes_ = kNoColumn;
  // Kept from one record to the next, with their memory.
  Text name_;
  Text notesText_;
  Text entry_;
};

}  // namespace selvane
