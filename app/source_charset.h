// The stage in front of the readers. It looks at the source once, for its character set and its
// line ends, and then serves the reader the source as the reader was made for: in the ANSI code
// page, converted piece by piece as the reader reads where the source is in another character
// set, the bytes as they stand where it is not.
#pragma once

#include <memory>
#include <optional>

#include "platform/platform.h"
#include "text/ansi_encoder.h"
#include "text/charset.h"
#include "text/errors.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace selvane {

// The character set that the command-line option "--charset=NAME" names: "utf-8", "utf-16le",
// "utf-16be", "euc-jp", or "cp932" ("shift_jis", "sjis") for the bytes as they stand; letter
// case does not matter. An unknown name raises an error.
SourceCharset CharsetOfOption(const Text& name);

class SourceText {
 public:
  // Looks at the source at `path` and has it converted where it is in another character set:
  // where a byte-order mark or the option (`option`) says so, without a question; where it only
  // looks like UTF-8, after asking the user (or, with nobody at hand to ask, not at all, with a
  // note). The source is opened and read as its reader reads it (`reading`); a failure of that
  // look is the reader's failure when it opens or reads the source. A source that can be read
  // only once is read whole here for the reader. A character set that the system cannot convert
  // from raises an error.
  SourceText(platform::Platform& system, Text path, bool vcard, std::optional<SourceCharset> option,
             FileReading reading);
  ~SourceText();
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;

  // The files the reader opens the source from.
  platform::FileSystem& files();
  // What ends the lines the reader gets: a LF alone where the text holds no CR at all.
  LineEnds lineEnds() const { return lineEnds_; }
  // The character set the source is converted from; kAnsi where it is read as it stands.
  SourceCharset charset() const { return from_; }
  bool converted() const { return from_ != SourceCharset::kAnsi; }
  // The converter for the values that the reader converts itself (those that declare themselves
  // UTF-8, and decoded ones in the source's character set).
  AnsiEncoder& utf8Values() { return encoder_; }
  // What the completion message adds: the character set converted from, and the characters
  // that had no form in the code page, where there were any.
  platform::ScreenText Report() const;

 private:
  class ServedFiles;

  platform::Platform& system_;
  SourceCharset from_ = SourceCharset::kAnsi;
  LineEnds lineEnds_ = LineEnds::kCr;
  AnsiEncoder encoder_;
  // The converter of the source itself, which converts on a thread of its own as the reader
  // reads: the reader's thread never uses it.
  AnsiEncoder sourceEncoder_;
  std::unique_ptr<ServedFiles> served_;  // the files the reader opens the source from
};

}  // namespace selvane
