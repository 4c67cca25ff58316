// The source readers. Each turns the source file into entry lines of the address book, adding
// them to the run's list, and reports failure only by raising an error.
#pragma once

#include "platform/platform.h"
#include "text/ansi_encoder.h"
#include "text/charset.h"
#include "text/entry_lines.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace selvane {

// The bytes between the address and the notes of an entry line: tab, "0", five tabs.
inline constexpr char kNotesBreak[] = "\t0\t\t\t\t\t";

// What a reader works with: the source file and the files it opens it from, the list it fills
// (created by the run, empty), and the system for questions.
struct ReaderRun {
  platform::Platform& system;
  platform::FileSystem& files;
  const Text& source;
  EntryLines& entries;
  // What ends a line of the source: a LF alone only where the source holds no CR at all.
  LineEnds lineEnds = LineEnds::kCr;
  // Makes the values that a reader converts itself into the code page (those that declare
  // themselves UTF-8, and decoded ones in the source's own character set), counting the
  // characters it cannot convert for the completion message. Null where no value is converted.
  AnsiEncoder* utf8Values = nullptr;
  // The character set the source was converted from before the reader got it; kAnsi where the
  // reader gets its bytes as they stand.
  SourceCharset charset = SourceCharset::kAnsi;

  bool converted() const { return charset != SourceCharset::kAnsi; }
  // A decoded value that its format gives in UTF-8 (LDIF's base64 values, a vCard value that
  // declares CHARSET=UTF-8), in the code page: converted into `room` where it is UTF-8 beyond
  // ASCII; the bytes as they stand where they are not (the code page's own, as older programs
  // wrote them) or where no value is converted.
  std::string_view Utf8Value(std::string_view value, Text& room) const;
  // A decoded value in the source's own character set (a vCard's base64 value without a
  // CHARSET), in the code page: converted into `room` as the source is, where it is; the bytes
  // as they stand where the source is read so.
  std::string_view SourceCharsetValue(std::string_view value, Text& room) const;
};

// ".csv": a file whose first record, or one of its first 16 after a title, is a header row naming
// an address column (its fields separated by commas, semicolons or tabs) gives one entry line per
// address of each record after it. Any other file is read line by line, and each line
// "name,address[,...,notes]" becomes an entry line; every other line is passed over.
void ImportCsv(const ReaderRun& run);

// ".ldif": each record, from its dn line on, gives an entry line per address: a Netscape dn
// "cn=Name,mail=address" gives the first, the record's mail and mozillaSecondEmail values the
// others (or all of them, with the name from its cn, givenName and sn, where the dn gives none).
// Folded lines are joined and base64 values decoded, their UTF-8 converted.
void ImportLdif(const ReaderRun& run);

// ".txt": a tab-separated table whose first line is a header row, read as ImportCsv reads one;
// else a printed listing. Each line holding an at sign, directly below a label line
// "電子メール アドレス :" (or its half-width form) or below another such line, gives an entry
// line; the name is the line above the label.
void ImportTextListing(const ReaderRun& run);

// ".vcf": each EMAIL line of a card gives an entry line with the card's FN (or, without one, the
// name made from its N) as the name and its NOTE as the notes, wherever they stand in the card.
void ImportVCard(const ReaderRun& run);

// ".adr": asks whether the nickname goes into the name, then turns each line of tab-separated
// fields "address, name, notes 1, nickname, notes 2, notes 3" into an entry line.
void ImportAdr(const ReaderRun& run);

}  // namespace selvane
