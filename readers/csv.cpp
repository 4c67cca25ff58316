#include <utility>

#include "readers/readers.h"

namespace selvane {

// A record line holds a comma and an at sign, its last at sign after its first comma. The first
// comma becomes ": "; the last comma becomes the notes break when it stands after the last at
// sign. Every other byte stays as it is.
void ImportCsv(const ReaderRun& run) {
  TStringList& lines = run.ImportList;
  lines.LoadFromFile(run.files, run.SourcePath);

  // Record lines move up over the removed ones, so the list is walked once.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    Text line = std::move(lines[i]);
    const Pos firstComma = FirstPos(",", line);
    const Pos lastAt = LastCharPos("@", line);
    const Pos lastComma = LastCharPos(",", line);
    if (firstComma == 0 || lastAt == 0 || lastAt < firstComma)
      continue;

    ReplaceByte(line, firstComma, ' ');
    InsertAt(":", line, firstComma);
    if (lastComma > firstComma && lastComma > lastAt) {
      DeleteRange(line, lastComma + 1, 1);
      InsertAt(kNotesBreak, line, lastComma + 1);
    }
    lines[kept++] = std::move(line);
  }
  lines.Truncate(kept);
}

}  // namespace selvane
