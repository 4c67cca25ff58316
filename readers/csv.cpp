#include <string_view>

#include "readers/columns.h"
#include "readers/readers.h"
#include "text/line_splitter.h"

namespace selvane {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Where the bytes that decide a record stand in a line, found in one pass: the first comma byte,
// and the last comma and the last at sign that are characters of their own (not the second byte
// of a double-byte character).
struct RecordMarks {
  std::size_t firstComma = kNone;
  std::size_t lastComma = kNone;
  std::size_t lastAt = kNone;
};

RecordMarks FindRecordMarks(std::string_view line, const LeadByteSet& leadBytes) {
  RecordMarks marks;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ',') {
      if (marks.firstComma == kNone)
        marks.firstComma = i;
      marks.lastComma = i;
    } else if (c == '@') {
      marks.lastAt = i;
    } else if (leadBytes.Contains(static_cast<unsigned char>(c)) && i + 1 < line.size()) {
      // The second byte is part of the character, though a comma there still counts as the
      // first comma byte.
      if (line[i + 1] == ',' && marks.firstComma == kNone)
        marks.firstComma = i + 1;
      ++i;
    }
    ++i;
  }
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
