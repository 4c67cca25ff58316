// What the reader targets share: running a reader on bytes served from memory, and the
// properties every reader keeps whatever its source holds.
//
// The first byte of an input chooses how the reader runs (see ReadOptions::From); the rest is
// the source file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "readers/readers.h"
#include "text/text.h"

namespace selvane::fuzz {

using Reader = void (&)(const ReaderRun&);

struct ReadOptions {
  bool leadBytes = true;                                   // code page 932's lead bytes, else none
  platform::BoxAnswer answer = platform::BoxAnswer::kYes;  // to the nickname question
  unsigned piece = 0;  // reads in pieces of 1 to 2 * piece bytes; 0: whole reads
  bool utf8 = false;   // the source is UTF-8, converted as it is read

  // Bit 0: lead bytes; bits 1-2: Yes, No, closed, Yes; bits 3-6: the piece; bit 7: UTF-8.
  static ReadOptions From(std::uint8_t byte);
};

struct ReaderKind {
  Reader reader;
  std::string_view ownBytes;  // the bytes the reader itself puts into entry lines
  char endOfSource;           // the byte after which nothing is read (0x1A, or NUL for .csv)
  bool asksFirst = false;     // asks one Yes/No question before it reads
  bool decodes = false;       // may make bytes of its own out of "=XX" (quoted-printable)
};

struct ReadResult {
  std::vector<Text> entries;
  std::vector<platform::MessageBoxSettings> boxes;
};

// Runs the reader once on the bytes and checks that it opened the source once, closed it, read
// no further after the end, and asked only what it should. `convertedBefore`: the bytes are the
// text of a source that was converted, read as such.
ReadResult RunReader(const ReaderKind& kind, std::string_view source, const ReadOptions& options,
                     bool convertedBefore = false);

struct Fuzzed {
  Text source;  // as the reader saw it: a UTF-8 source converted
  ReadOptions options;
  ReadResult result;
};

// Runs the reader on the input and checks what holds for every reader:
// - every byte of an entry comes from the source or from the reader's own texts (so no byte
//   beyond what a read gave, nor from an earlier read, slips in);
// - the source cut at its end byte gives the same entries;
// - a lone CR and a CR LF pair end a line alike, and reads in pieces give what whole reads give;
// - a UTF-8 source converted as it is read, in whatever pieces, gives what the whole text
//   converted at once gives;
// - no entry holds a CR or a LF, which would split it into two lines of the address book.
// Nothing when the input is empty.
bool FuzzReader(const ReaderKind& kind, const std::uint8_t* data, std::size_t size, Fuzzed* fuzzed);

// What ends the lines of a source read as it stands, as the run decides it: a LF alone where its
// text (up to the first 0x1A) holds no CR, else a CR.
LineEnds LineEndsOf(std::string_view source);

// The lines as the line-based readers split them, up to the first 0x1A: at a CR, which takes one
// LF after it along, or at a LF where the text holds no CR.
std::vector<std::string_view> SourceLines(std::string_view source);

// Whether the text may hold the name of an address column of a header row: "mail" in any letter
// case, or メール. A source whose header row cannot hold one is read line by line.
bool MayNameAnAddressColumn(std::string_view text);

}  // namespace selvane::fuzz
