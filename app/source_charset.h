// The stage in front of the readers: a source in another character set than the system's is
// made into the text the readers were made for, the ANSI code page with CR LF line ends. A source
// in the system's own character set is read as it stands, by the reader, from the file.
#pragma once

#include <memory>
#include <optional>

#include "platform/platform.h"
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
  // Looks at the source at `path` and converts it where it is in another character set: at
  // once where a byte-order mark or the option (`option`) says so; where it only looks like
  // UTF-8, after asking the user (or, with nobody at hand to ask, not at all, with a note).
  // The source is opened and read as its reader reads it (`reading`); a failure of that look
  // is the reader's failure when it opens or reads the source. A source that can be read only
  // once is read here for the reader.
  SourceText(platform::Platform& system, const Text& path, bool vcard,
             std::optional<SourceCharset> option, FileReading reading);
  ~SourceText();
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;

  // The files the reader opens the source from.
  platform::FileSystem& files();
  // What ends the lines the reader gets: a LF alone where the source read as it stands holds no
  // CR at all. (A converted source has CR LF line ends by then.)
  LineEnds lineEnds() const { return lineEnds_; }
  // Whether the source was converted from another character set.
  bool converted() const { return converted_; }
  // The converter for values that declare themselves UTF-8 (and for the converted source).
  AnsiEncoder& utf8Values() { return encoder_; }
  // What the completion message adds: the character set converted from, and the characters
  // that had no form in the code page, where there were any.
  platform::ScreenText Report() const;

 private:
  class ServedFiles;

  Text ReadWhole();
  void Convert(SourceCharset from, std::size_t markSize, Text bytes);

  platform::Platform& system_;
  const Text path_;
  const FileReading reading_;
  SourceCharset from_ = SourceCharset::kAnsi;
  bool converted_ = false;
  LineEnds lineEnds_ = LineEnds::kCr;
  AnsiEncoder encoder_;
  std::unique_ptr<ServedFiles> served_;  // the files the reader opens the source from
};

}  // namespace selvane
