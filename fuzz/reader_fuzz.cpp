/*
 * Runs a reader on bytes served from memory and holds its entries against those of further runs on
 * the same source in other forms. FuzzReader takes the options from the first byte, makes the
 * first run through RunReader, then repeats it with the source converted at once, cut at its end
 * byte, or with its lone CRs paired. Each run builds its own files, platform and encoders, but the
 * lead bytes it sets outlast it. LineEndsOf serves both the runs and SourceLines, so a target that
 * counts lines splits an unconverted source by the rule its reader was given.
 */
#include "fuzz/reader_fuzz.h"

#include <array>
#include <optional>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_files.h"
#include "platform/scripted/scripted_platform.h"
#include "text/ansi_encoder.h"
#include "text/decoded_file.h"

namespace selvane::fuzz {
namespace {

const Text kSourcePath = "/memory/source";

using ByteSet = std::array<bool, 256>;

ByteSet BytesOf(std::string_view a, std::string_view b) {
  ByteSet set{};
  for (std::string_view text : {a, b}) {
    // A plain char may be negative from 0x80 on, so the index goes through unsigned char to stay
    // within 0 to 255.
    for (const char c : text)
      set[static_cast<unsigned char>(c)] = true;
  }
  return set;
}

// A byte that neither the source nor the reader's texts hold; nothing when every value occurs.
std::optional<char> MarkerFor(const ByteSet& allowed) {
  // Goes down from 255 and leaves NUL for last: NUL is the marker only when the other 255 values
  // all occur.
  for (unsigned value = 255; value > 0; --value) {
    if (!allowed[value])
      return static_cast<char>(value);
  }
  return allowed[0] ? std::nullopt : std::optional<char>('\0');
}

// The source converted from UTF-8 as the run converts it, as its reader reads it.
class ConvertedSource final : public platform::FileSystemWrapper {
 public:
  // Both references are kept, so the files and the encoder must outlive this object.
  ConvertedSource(platform::FileSystem& files, AnsiEncoder& encoder)
      : platform::FileSystemWrapper(files), encoder_(encoder) {}
  platform::FileStatus OpenForReading(const platform::Bytes& path, platform::Sharing sharing,
                                      std::unique_ptr<platform::InputFile>* file) override {
    std::unique_ptr<platform::InputFile> raw;
    const platform::FileStatus status = files_.OpenForReading(path, sharing, &raw);
    if (status.ok())
      *file = DecodedFile(std::move(raw), 0, SourceCharset::kUtf8, encoder_);
    return status;
  }

 private:
  AnsiEncoder& encoder_;
};

// What ends the lines of a converted text: a LF alone where it holds no CR at all.
LineEnds ConvertedLineEnds(std::string_view text) {
  return text.find('\r') == std::string_view::npos ? LineEnds::kLf : LineEnds::kCr;
}

// Each CR that no LF follows becomes a CR LF pair.
Text PairLoneCarriageReturns(std::string_view source) {
  Text paired;
  paired.reserve(source.size() * 2);
  for (std::size_t i = 0; i < source.size(); ++i) {
    paired += source[i];
    // A CR that is the last byte counts as lone too: "a\rb\r" becomes "a\r\nb\r\n".
    if (source[i] == '\r' && (i + 1 == source.size() || source[i + 1] != '\n'))
      paired += '\n';
  }
  return paired;
}

}  // namespace

ReadOptions ReadOptions::From(std::uint8_t byte) {
  // Two bits give four indexes, so the second kYes fills index 3. Byte 0x8B, for one, gives lead
  // bytes, kNo (index 1), piece 1 and UTF-8.
  static constexpr platform::BoxAnswer kAnswers[] = {
      platform::BoxAnswer::kYes, platform::BoxAnswer::kNo, platform::BoxAnswer::kClosed,
      platform::BoxAnswer::kYes};
  ReadOptions options;
  options.leadBytes = (byte & 1) != 0;
  options.answer = kAnswers[(byte >> 1) & 3];
  options.piece = (byte >> 3) & 15;
  options.utf8 = (byte & 0x80) != 0;
  return options;
}

ReadResult RunReader(const ReaderKind& kind, std::string_view source, const ReadOptions& options,
                     bool convertedBefore) {
  SetLeadBytes(options.leadBytes ? CodePage932LeadBytes() : LeadByteSet());
  MemoryFiles files(kSourcePath, source, options.piece, MarkerFor(BytesOf(source, kind.ownBytes)));
  platform::ScriptedPlatform system(files);
  if (kind.asksFirst)
    system.QueueAnswer(options.answer);

  EntryLines list;
  AnsiEncoder utf8Values(system);
  AnsiEncoder sourceEncoder(system);  // the converting thread's, as in a run
  ConvertedSource converted(system, sourceEncoder);
  // With `convertedBefore` alone the files are the plain ones, so the bytes are not converted a
  // second time, yet the reader is told kUtf8 just as in the run that converts while reading.
  // Otherwise the two runs would differ in more than the moment of conversion.
  kind.reader(ReaderRun{
      system, options.utf8 ? static_cast<platform::FileSystem&>(converted) : system, kSourcePath,
      list, options.utf8 ? ConvertedLineEnds(source) : LineEndsOf(source), &utf8Values,
      options.utf8 || convertedBefore ? SourceCharset::kUtf8 : SourceCharset::kAnsi});

  Require(files.opens == 1, "the source is opened once");
  Require(system.openFiles == 0, "the reader closes the source");
  Require(files.readsAfterEnd == 0, "no read after the end was reported");
  Require(system.unexpected.empty(), "only the nickname question is asked");
  Require(system.boxes.size() == (kind.asksFirst ? 1u : 0u), "one question or none");

  ReadResult result;
  for (std::size_t i = 0; i < list.Count(); ++i)
    result.entries.emplace_back(list[i]);
  result.boxes = std::move(system.boxes);
  return result;
}

// `*fuzzed` is filled only when the answer is true, after the last comparison, since the text and
// the result are moved into it. False also comes back for a UTF-8 source whose line ends the two
// rules judge differently.
bool FuzzReader(const ReaderKind& kind, const std::uint8_t* data, std::size_t size,
                Fuzzed* fuzzed) {
  if (size == 0)
    return false;
  const ReadOptions options = ReadOptions::From(data[0]);
  const std::string_view source(reinterpret_cast<const char*>(data) + 1, size - 1);
  ReadResult result = RunReader(kind, source, options);

  // A UTF-8 source is read as its text converted at once would be, which the checks below
  // then hold the converted reading to.
  Text text(source);
  if (options.utf8) {
    platform::ScriptedPlatform system;
    text = AnsiEncoder(system).FromUtf8(source);
    ReadOptions asItStands = options;
    asItStands.utf8 = false;
    asItStands.piece = 0;
    // Lines end as those of the converted source, whose rule differs only in a CR after a 0x1A;
    // where they differ, the targets' own checks, made for the other rule, are passed over.
    if (ConvertedLineEnds(text) != LineEndsOf(text))
      return false;
    Require(RunReader(kind, text, asItStands, true).entries == result.entries,
            "a source converted as it is read gives what its whole text converted gives");
  }

  // Decoded "=XX" can make any byte value, so the check of single bytes holds only where no such
  // decoding can happen.
  const bool mayMakeBytes = kind.decodes && text.find('=') != std::string_view::npos;
  if (!mayMakeBytes) {
    const ByteSet allowed = BytesOf(text, kind.ownBytes);
    for (const Text& entry : result.entries) {
      for (const char c : entry)
        Require(allowed[static_cast<unsigned char>(c)], "every entry byte comes from the source");
    }
  }
  for (const Text& entry : result.entries) {
    Require(entry.find_first_of("\r\n") == Text::npos,
            "no entry holds a CR or a LF, which would split it in the address book");
  }

  const std::size_t end = source.find(kind.endOfSource);
  // In a UTF-8 source a CR after the end byte still decides the line ends: "a\n\x1A\r" is read
  // with kCr, but its cut form "a\n" with kLf. The two runs need not agree there.
  if (end != std::string_view::npos && !options.utf8) {
    Require(RunReader(kind, source.substr(0, end), options).entries == result.entries,
            "nothing after the end byte is read");
  }

  const Text paired = PairLoneCarriageReturns(source);
  // Pairing adds LFs only after CRs, so the line ends stay of the same kind. With nothing paired
  // and piece 0 this would only repeat the first run.
  if (paired != source || options.piece != 0) {
    ReadOptions whole = options;
    whole.piece = 0;
    Require(RunReader(kind, paired, whole).entries == result.entries,
            "a lone CR ends a line as CR LF does, and reads in pieces change nothing");
  }

  *fuzzed = {std::move(text), options, std::move(result)};
  return true;
}

// Without a 0x1A, find gives npos and substr takes the whole source. "a\n\x1A\r" gives kLf, as its
// CR lies behind the 0x1A.
LineEnds LineEndsOf(std::string_view source) {
  return source.substr(0, source.find('\x1A')).find('\r') == std::string_view::npos ? LineEnds::kLf
                                                                                    : LineEnds::kCr;
}

// The views point into the caller's bytes and are valid only as long as those are. Empty lines in
// between are kept, but a line end at the very end starts no further line.
std::vector<std::string_view> SourceLines(std::string_view source) {
  source = source.substr(0, source.find('\x1A'));
  const char lineEnd = LineEndsOf(source) == LineEnds::kLf ? '\n' : '\r';
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find(lineEnd, start);
    if (end == std::string_view::npos)
      end = source.size();
    lines.push_back(source.substr(start, end - start));
    start = end + 1;
    // Only one LF goes with the CR: "a\r\n\nb" gives "a" and "\nb".
    if (lineEnd == '\r' && start < source.size() && source[start] == '\n')
      ++start;
  }
  return lines;
}

// Looks for bytes anywhere in the text, not for a whole column name, so "mailing" is a yes too.
bool MayNameAnAddressColumn(std::string_view text) {
  return UpperAscii(text).find("MAIL") != Text::npos ||
         text.find("\x83\x81\x81\x5B\x83\x8B") != std::string_view::npos;
}

}  // namespace selvane::fuzz
