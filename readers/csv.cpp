#include <bit>
#include <string_view>

#include "readers/columns.h"
#include "readers/readers.h"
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

}  // namespace

// A file whose first record is a header row naming its columns (the export of a mail program or
// a web mail) is read by those columns. Any other file is read line by line, each line by itself.
// The source is split into lines as the string list loads a file (CR, LF or CR LF; a NUL ends
// the text), line by line as it is read.
void ImportCsv(const ReaderRun& run) {
  enum class Reading { kFirstRecord, kColumns, kLines };
  const LeadByteSet& leadBytes = LeadBytes();
  ColumnReader columns(',', run.entries);
  Reading reading = Reading::kFirstRecord;
  Text entry;
  ReadLinesOfFile(run.files, run.source, NulBytes::kEndText, [&](std::string_view line) {
    if (reading == Reading::kColumns) {
      columns.TakeLine(line);
      return;
    }
    if (reading == Reading::kFirstRecord) {
      switch (columns.TakeHeaderLine(line)) {
        case ColumnReader::Header::kOpen:
          return;
        case ColumnReader::Header::kFound:
          reading = Reading::kColumns;
          return;
        case ColumnReader::Header::kNone:
          reading = Reading::kLines;
          break;
      }
    }
    AddLineEntry(line, leadBytes, entry, run.entries);
  });
  if (reading == Reading::kColumns)
    columns.Finish();
}

}  // namespace selvane
