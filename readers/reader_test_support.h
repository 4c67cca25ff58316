// Running a reader on a source made of a few bytes, for the readers' tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "readers/readers.h"
#include "text/errors.h"
#include "text/held_text.h"
#include "text/test_support.h"

namespace selvane::testing {

// A value of `c` folded into lines of 76 bytes, longer in all than a reader holds of a record.
inline Text FoldedPastTheBound(char c) {
  Text folded;
  for (std::size_t joined = 0; joined <= kLargestHeld; joined += 76)
    folded += Text(76, c) + "\r\n ";
  return folded + c;
}

// The lines, each followed by CR LF.
inline Text CrLfLines(const std::vector<Text>& lines) {
  Text bytes;
  for (const Text& line : lines)
    bytes += line + "\r\n";
  return bytes;
}

inline std::vector<Text> LinesOf(const EntryLines& list) {
  std::vector<Text> lines;
  for (std::size_t i = 0; i < list.Count(); ++i)
    lines.emplace_back(list[i]);
  return lines;
}

// What ends the lines of a source read as it stands, as the run decides it: a LF alone where
// its text (up to a 0x1A) holds no CR.
inline LineEnds LineEndsOf(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\x1A')).find('\r') == std::string_view::npos ? LineEnds::kLf
                                                                                  : LineEnds::kCr;
}

// Runs the reader on a source file holding these bytes, read as the run reads a source in the
// system's code page, into `list`. The reader must have closed the source when it returns.
inline void RunReader(void (&reader)(const ReaderRun&), const Text& bytes,
                      platform::ScriptedPlatform& system, EntryLines& list) {
  TempFolder folder;
  const Text source = folder / "source";
  WriteFile(source, bytes);
  AnsiEncoder utf8Values(system);
  reader(ReaderRun{system, system, source, list, LineEndsOf(bytes), &utf8Values});
  EXPECT_EQ(system.openFiles, 0) << "the source was left open";
}

// The entry lines that the reader makes of a source file holding these bytes.
inline std::vector<Text> ReadEntries(void (&reader)(const ReaderRun&), const Text& bytes,
                                     platform::ScriptedPlatform& system) {
  EntryLines list;
  RunReader(reader, bytes, system, list);
  return LinesOf(list);
}

inline std::vector<Text> ReadEntries(void (&reader)(const ReaderRun&), const Text& bytes) {
  platform::ScriptedPlatform system;
  return ReadEntries(reader, bytes, system);
}

// The records of the source that the reader counts as holding no address.
inline std::size_t RecordsWithoutAddress(void (&reader)(const ReaderRun&), const Text& bytes) {
  platform::ScriptedPlatform system;
  EntryLines list;
  RunReader(reader, bytes, system, list);
  return list.RecordsWithoutAddress();
}

// The message of the error that the reader raises on a source file holding these bytes, empty
// where it raises none. The reader must have closed the source either way.
inline Text ErrorOf(void (&reader)(const ReaderRun&), const Text& bytes) {
  platform::ScriptedPlatform system;
  try {
    ReadEntries(reader, bytes, system);
  } catch (const Error& error) {
    EXPECT_EQ(system.openFiles, 0) << "the source was left open";
    return error.message().Flat();
  }
  return {};
}

// A source and the entry lines it must give.
struct SourceCase {
  Text bytes;
  std::vector<Text> entries;
};

inline void ExpectEntries(void (&reader)(const ReaderRun&), const std::vector<SourceCase>& cases) {
  for (const SourceCase& c : cases) {
    EXPECT_EQ(ReadEntries(reader, c.bytes), c.entries) << Escaped(c.bytes);
  }
}

}  // namespace selvane::testing
