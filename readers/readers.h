// The source readers. Each turns the file at SourcePath into entry lines of the address book in
// ImportList, and reports failure only by raising an error.
#pragma once

#include "platform/platform.h"
#include "text/charset.h"
#include "text/string_list.h"
#include "text/text.h"

namespace selvane {

// The bytes between the address and the notes of an entry line: tab, "0", five tabs.
inline constexpr char kNotesBreak[] = "\t0\t\t\t\t\t";

// What a reader works with: the file to import and the list it fills (created by the run,
// empty), the files it opens the source from, and the system for questions.
struct ReaderRun {
  platform::Platform& system;
  platform::FileSystem& files;
  const Text& SourcePath;
  TStringList& ImportList;
  // Where the source was converted from another character set: the converter for the values
  // that a vCard line declares to be UTF-8 and hides from that conversion by quoted-printable
  // encoding. Null for a source read as it stands.
  AnsiEncoder* utf8Values = nullptr;
};

// ".csv": loads the file into ImportList and turns each line "name,address[,...,notes]" into an
// entry line in place; every other line is removed.
void ImportCsv(const ReaderRun& run);

// ".ldif": each line that begins with "dn: " gives an entry line, the text between "cn=" and
// ",mail=" as the name, the rest of the line as the address.
void ImportLdif(const ReaderRun& run);

// ".txt": a printed listing. Each line holding an at sign, directly below a label line
// "電子メール アドレス :" (or its half-width form) or below another such line, gives an entry
// line; the name is the line above the label.
void ImportTextListing(const ReaderRun& run);

// ".vcf": each EMAIL line of a card gives an entry line with the card's FN as the name and its
// NOTE, when one came before, as the notes.
void ImportVCard(const ReaderRun& run);

// ".adr": asks whether the nickname goes into the name, then turns each line of tab-separated
// fields "address, name, notes 1, nickname, notes 2, notes 3" into an entry line.
void ImportAdr(const ReaderRun& run);

}  // namespace selvane
