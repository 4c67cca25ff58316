#include <array>
#include <bit>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "readers/columns.h"
#include "readers/readers.h"
#include "text/held_text.h"
#include "text/line_splitter.h"
#include "text/text.h"

namespace selvane {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Where the bytes that decide a record stand in a line: the first comma byte (a comma that is
// the second byte of a double-byte character counts too), and the last comma and the last at
// sign that are characters of their own (not the second byte of a double-byte character).
struct RecordMarks {
  std::size_t firstComma = kNone;
  std::size_t lastComma = kNone;
  std::size_t lastAt = kNone;
};

// The last `c` in the first `end` bytes of the line, or kNone: sixteen bytes at a time from the
// end, as most of a line holds none. The first
// sixteen bytes of the line are looked at as one block, the ones from `end` on left out.
std::size_t FindLast(std::string_view line, char c, std::size_t end) {
#if defined(__SSE2__)
  const auto matches = [&line, c](std::size_t first) {
    return SixteenBytesEqual(line.data() + first, c);
  };
  // The place of the highest bit of `found`, from `first` on.
  const auto last = [](std::size_t first, unsigned found) {
    return first + 31 - static_cast<std::size_t>(std::countl_zero(found));
  };
  for (; end >= 16; end -= 16) {
    if (const unsigned found = matches(end - 16); found != 0)
      return last(end - 16, found);
  }
  if (end > 0 && line.size() >= 16) {
    const unsigned found = matches(0) & ((1u << end) - 1);
    return found != 0 ? last(0, found) : kNone;
  }
#endif
  while (end > 0) {
    --end;
    if (line[end] == c)
      return end;
  }
  return kNone;
}

// The last `c` of the line that is a character of its own; `c` is no lead byte. A byte that is no
// lead byte always ends a character, so the byte found is a second byte exactly when an odd run
// of lead bytes stands right before it. The runs looked at lie between the bytes found, so no
// byte is looked at twice.
std::size_t LastCharacter(std::string_view line, char c, const LeadByteSet& leadBytes) {
  std::size_t at = FindLast(line, c, line.size());
  while (at != kNone) {
    std::size_t run = at;
    while (run > 0 && leadBytes.Contains(static_cast<unsigned char>(line[run - 1])))
      --run;
    if ((at - run) % 2 == 0)
      return at;
    at = FindLast(line, c, run);  // the run holds no `c`
  }
  return kNone;
}

// Only what the test of a record needs is sought: nothing more once the line cannot be one.
RecordMarks FindRecordMarks(std::string_view line, const LeadByteSet& leadBytes) {
  RecordMarks marks;
  marks.firstComma = line.find(',');
  if (marks.firstComma == kNone)
    return marks;
  marks.lastAt = LastCharacter(line, '@', leadBytes);
  if (marks.lastAt == kNone || marks.lastAt < marks.firstComma)
    return marks;
  marks.lastComma = LastCharacter(line, ',', leadBytes);
  return marks;
}

// A record line holds a comma and an at sign, its last at sign after its first comma. The first
// comma becomes ": "; the last comma becomes the notes break when it stands after the last at
// sign. Every other byte stays as it is.
void AddLineEntry(std::string_view line, const LeadByteSet& leadBytes, Text& entry,
                  EntryLines& entries) {
  const RecordMarks marks = FindRecordMarks(line, leadBytes);
  if (marks.firstComma == kNone || marks.lastAt == kNone || marks.lastAt < marks.firstComma)
    return;
  entry.assign(line.substr(0, marks.firstComma)).append(": ");
  if (marks.lastComma != kNone && marks.lastComma > marks.firstComma &&
      marks.lastComma > marks.lastAt) {
    entry.append(line.substr(marks.firstComma + 1, marks.lastComma - marks.firstComma - 1));
    entry.append(kNotesBreak).append(line.substr(marks.lastComma + 1));
  } else {
    entry.append(line.substr(marks.firstComma + 1));
  }
  entries.Add(entry);
}

// Reads a CSV file: first the search for its header row, then each record after it by the
// header's columns, or, in a file without one, each line by itself.
//
// A record tried as a header is read at each of the separators, its extent as RFC 4180 gives it
// at that separator (a quote opens a field only where the separator has just ended one), and the
// reading with the most fields is the record (the first separator's on a tie): its fields are
// tested, and the lines that the other readings took after its end are read again as what
// follows it. The header is the first of the first 16 records that is one; those before it are
// passed over. A record before it that holds an at sign, or that is larger than any header row at
// one of the separators, ends the search: then every line of the file is read by itself.
class CsvReading {
 public:
  explicit CsvReading(EntryLines& entries) : entries_(entries) { StartRecordTried(); }

  // Takes a part of a line; `ends` tells whether the line ends with it. By its columns, a record
  // is read part by part, holding only its kept fields. The search for the header and the reading
  // line by line take whole lines, gathered where they come in parts: a line larger than any
  // header row ends the search at once, as it would once whole, and a line read by itself is
  // held up to the bound of a held text.
  void TakePart(std::string_view part, bool ends) {
    if (ends && !gathering_)  // most lines: a whole one
      TakeLine(part);
    else
      TakePartOfLine(part, ends);
  }

  void Finish();

 private:
  enum class Reading { kHeader, kColumns, kLines };
  // In the order that a tie between them goes.
  static constexpr char kSeparators[] = {',', ';', '\t'};
  static constexpr std::size_t kSeparatorCount = std::size(kSeparators);
  // How many records, empty lines not counted, may stand before the header.
  static constexpr int kRecordsTried = 16;

  void TakeLine(std::string_view line) {
    switch (reading_) {
      case Reading::kColumns:
        columns_->TakeLine(line);
        break;
      case Reading::kLines:
        AddLineEntry(line, leadBytes_, entry_, entries_);
        break;
      case Reading::kHeader:
        TryAsHeader(line);
        break;
    }
  }
  // Kept out of line, so that a whole line costs no more for it.
  [[gnu::noinline]] void TakePartOfLine(std::string_view part, bool ends);
  void StartRecordTried();
  void TryAsHeader(std::string_view line);
  // The line being gathered is larger than any header row: it ends the search at once, as it
  // would once whole, and is read by itself as it comes.
  void TooLargeForHeader();
  // Every reading of the record tried has ended, or one would be larger than any header row.
  // `line` is the line just taken, or null at the end of the source.
  void Decide(const std::string_view* line);

  EntryLines& entries_;
  const LeadByteSet& leadBytes_ = LeadBytes();
  Reading reading_ = Reading::kHeader;
  // The record tried as a header: its reading at each separator, how each stands, and the number
  // of lines that each took till the record ended.
  std::vector<ColumnReader> readings_;
  std::array<ColumnReader::Header, kSeparatorCount> states_{};
  std::array<std::size_t, kSeparatorCount> extents_{};
  // Its lines taken so far but the last, one after the other, and where each ends.
  Text heldLines_;
  std::vector<std::size_t> heldEnds_;
  bool begun_ = false;
  int recordsTried_ = 0;
  std::optional<ColumnReader> columns_;  // once the header is found
  Text entry_;
  Text gathered_;  // the parts of a line that came in parts, while they come
  bool gathering_ = false;
};

void CsvReading::TakePartOfLine(std::string_view part, bool ends) {
  if (reading_ == Reading::kColumns) {
    columns_->TakePart(part, ends);
    return;
  }
  if (reading_ == Reading::kHeader && gathered_.size() + part.size() > ColumnReader::kLargestHeader)
    TooLargeForHeader();
  AppendHeld(gathered_, part);
  gathering_ = !ends;
  if (ends) {
    TakeLine(gathered_);
    gathered_.clear();
  }
}

void CsvReading::StartRecordTried() {
  readings_.clear();
  for (const char separator : kSeparators)
    readings_.emplace_back(separator, entries_, ColumnReader::TwoFields::kAddressThenName);
  states_.fill(ColumnReader::Header::kOpen);
  heldLines_.clear();
  heldEnds_.clear();
  begun_ = false;
}

void CsvReading::TryAsHeader(std::string_view line) {
  if (!begun_ && line.empty())
    return;  // empty lines before a record
  begun_ = true;
  const bool holdsAtSign = ColumnReader::LineHoldsAtSign(line);  // at every separator alike
  bool open = false;
  for (std::size_t k = 0; k < kSeparatorCount; ++k) {
    if (states_[k] != ColumnReader::Header::kOpen)
      continue;
    states_[k] = readings_[k].TakeHeaderLine(line, holdsAtSign);
    extents_[k] = heldEnds_.size() + 1;
    open = open || states_[k] == ColumnReader::Header::kOpen;
  }
  if (open) {
    heldLines_.append(line);
    heldEnds_.push_back(heldLines_.size());
    return;
  }
  Decide(&line);
}

void CsvReading::TooLargeForHeader() {
  for (ColumnReader::Header& state : states_) {
    if (state == ColumnReader::Header::kOpen)
      state = ColumnReader::Header::kTooLarge;
  }
  Decide(nullptr);
}

void CsvReading::Finish() {
  // The source may end inside the record tried, which then ends with it; the lines read again
  // after it may begin another.
  while (reading_ == Reading::kHeader && begun_) {
    for (std::size_t k = 0; k < kSeparatorCount; ++k) {
      if (states_[k] == ColumnReader::Header::kOpen) {
        states_[k] = readings_[k].FinishHeader();
        extents_[k] = heldEnds_.size();
      }
    }
    Decide(nullptr);
  }
  if (reading_ == Reading::kColumns)
    columns_->Finish();
}

void CsvReading::Decide(const std::string_view* line) {
  // A record larger than any header row at one of the separators ends the search, as does an
  // at sign in the record.
  bool tooLarge = false;
  std::size_t best = 0;
  for (std::size_t k = 0; k < kSeparatorCount; ++k) {
    tooLarge = tooLarge || states_[k] == ColumnReader::Header::kTooLarge;
    if (readings_[k].HeaderFields() > readings_[best].HeaderFields())
      best = k;
  }
  // The lines to read again: every line of the record tried where the file is read line by line,
  // else those after the record.
  std::size_t again = 0;
  if (tooLarge || readings_[best].HeaderHoldsAtSign()) {
    reading_ = Reading::kLines;
  } else {
    again = extents_[best];
    if (states_[best] == ColumnReader::Header::kFound) {
      columns_.emplace(std::move(readings_[best]));
      reading_ = Reading::kColumns;
    } else if (++recordsTried_ == kRecordsTried) {
      reading_ = Reading::kLines;
    }
  }
  const Text held = std::move(heldLines_);
  const std::vector<std::size_t> ends = std::move(heldEnds_);
  StartRecordTried();
  for (std::size_t i = again; i < ends.size(); ++i) {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    TakeLine(std::string_view(held).substr(start, ends[i] - start));
  }
  if (line != nullptr && again <= ends.size())
    TakeLine(*line);
}

}  // namespace

// A file whose first record, or one of the first after a title, is a header row naming its
// columns (the export of a mail program, a web mail or a spreadsheet) is read by those columns.
// Any other file is read line by line, each line by itself. The source is split into lines as the
// string list loads a file (CR, LF or CR LF; a NUL ends the text), line by line as it is read.
void ImportCsv(const ReaderRun& run) {
  CsvReading reading(run.entries);
  FileLines(run.files, run.source)
      .ReadParts(NulBytes::kEndText,
                 [&reading](std::string_view part, bool ends) { reading.TakePart(part, ends); });
  reading.Finish();
}

}  // namespace selvane
