#include <string_view>

#include "readers/readers.h"

namespace selvane {

// A record line holds a comma and an at sign, its last at sign after its first comma. The first
// comma becomes ": "; the last comma becomes the notes break when it stands after the last at
// sign. Every other byte stays as it is. The source is split into lines as the string list
// loads a file (CR, LF or CR LF; a NUL ends the text), line by line as it is read.
void ImportCsv(const ReaderRun& run) {
  Text entry;
  ReadLinesOfFile(run.files, run.SourcePath, NulBytes::kEndText, [&](std::string_view line) {
    const Pos firstComma = FirstPos(",", line);
    const Pos lastAt = LastCharPos("@", line);
    if (firstComma == 0 || lastAt == 0 || lastAt < firstComma)
      return;
    const Pos lastComma = LastCharPos(",", line);
    const auto before = [line](Pos position) {
      return line.substr(0, static_cast<std::size_t>(position - 1));
    };
    const auto after = [line](Pos position) {
      return line.substr(static_cast<std::size_t>(position));
    };
    entry.assign(before(firstComma)).append(": ");
    if (lastComma > firstComma && lastComma > lastAt) {
      entry.append(line.substr(static_cast<std::size_t>(firstComma),
                               static_cast<std::size_t>(lastComma - firstComma - 1)));
      entry.append(kNotesBreak).append(after(lastComma));
    } else {
      entry.append(after(firstComma));
    }
    run.ImportList.Add(entry);
  });
}

}  // namespace selvane
