#include "readers/readers.h"
#include "text/line_reader.h"

namespace selvane {

// Only the dn line of an entry is read: "dn: cn=Name,mail=address". The markers are matched with
// letter case counting, and a dn line that lacks one is still taken, cut at whatever it holds.
void ImportLdif(const ReaderRun& run) {
  LineReader source(run.files, run.lineEnds);
  source.Open(run.source);
  Text line;
  while (!source.AtEnd()) {
    source.ReadLine(line);
    if (!line.starts_with("dn: "))
      continue;
    // Without "cn=" this takes the "dn" alone, and the line keeps its ": ".
    DeleteRange(line, 1, FirstPos("cn=", line) + 2);
    const Pos mail = FirstPos(",mail=", line);
    DeleteRange(line, mail, 6);
    InsertAt(": ", line, mail);
    run.entries.Add(line);
  }
  source.Close();
}

}  // namespace selvane
