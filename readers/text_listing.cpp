#include <string_view>

#include "readers/columns.h"
#include "readers/readers.h"
#include "text/line_reader.h"
#include "text/messages.h"

namespace selvane {
namespace {

// The labels are code page 932 bytes in the listing whatever the system's code page is.
bool IsLabelLine(const Text& line) {
  return line == messages::kLabelFullWidth || line == messages::kLabelHalfWidth;
}

bool IsAddressLine(const Text& line) {
  return LastCharPos("@", line) > 0;
}

// Thunderbird's tab-separated export: the first line is a header row naming the columns, and the
// rest is read by them. False, having read nothing more, where the first line is no such header.
bool ReadByColumns(LineReader& source, const Text& firstLine, EntryLines& entries) {
  ColumnReader columns('\t', entries);
  if (columns.TakeHeaderLine(firstLine) != ColumnReader::Header::kFound)
    return false;
  // In parts, as they lie in the buffer: a field of no role is passed over, however long.
  while (!source.AtEnd()) {
    bool ended = false;
    do {
      // Its own statement: it sets `ended`, and arguments are taken in no set order.
      const std::string_view part = source.NextLinePart(ended);
      columns.TakePart(part, ended);
    } while (!ended);
  }
  columns.Finish();
  return true;
}

}  // namespace

// A listing whose first line names the columns of a table is read by them. Any other listing is
// read through a window of three lines: the name, the line that may be a label, and the line just
// read. The addresses must follow the label without a gap; the first line without an at sign ends
// them.
void ImportTextListing(const ReaderRun& run) {
  LineReader source(run.files, run.lineEnds);
  source.Open(run.source);

  Text nameLine;
  Text labelCandidate;
  Text current;
  Text entry;
  if (!source.AtEnd()) {
    source.ReadLine(nameLine);
    if (ReadByColumns(source, nameLine, run.entries)) {
      source.Close();
      return;
    }
  }
  if (!source.AtEnd())
    source.ReadLine(labelCandidate);
  while (!source.AtEnd()) {
    source.ReadLine(current);
    if (IsLabelLine(labelCandidate)) {
      while (IsAddressLine(current)) {
        entry.assign(nameLine).append(": ").append(TrimmedSpaces(current));
        run.entries.Add(entry);
        if (source.AtEnd())
          break;
        source.ReadLine(current);
      }
    }
    // After a block the window moves on by one line only, so the label becomes the name line.
    // (The three texts trade places, keeping their memory.)
    nameLine.swap(labelCandidate);
    labelCandidate.swap(current);
  }
  source.Close();
}

}  // namespace selvane
