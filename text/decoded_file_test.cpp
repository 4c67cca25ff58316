#include "text/decoded_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "text/ansi_encoder.h"
#include "text/source_decoder.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;
using testing::SmallCodePage;

// Bytes in memory read as a file, in reads of at most `chunk` bytes; the read numbered
// `failingRead` (from 0) and every one after it fail.
class MemoryFile final : public platform::InputFile {
 public:
  MemoryFile(Text bytes, std::size_t chunk, std::size_t failingRead, bool& closed)
      : bytes_(std::move(bytes)), chunk_(chunk), failingRead_(failingRead), closed_(closed) {}
  platform::FileStatus Read(char* buffer, std::size_t capacity, std::size_t* count) override {
    *count = 0;
    if (reads_++ >= failingRead_)
      return platform::FileStatus::Code(platform::errors::kAccessDenied);
    *count = std::min({capacity, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, *count);
    at_ += *count;
    return platform::FileStatus::Ok();
  }
  platform::FileStatus Close() override {
    closed_ = true;
    return platform::FileStatus::Ok();
  }

 private:
  Text bytes_;
  std::size_t chunk_;
  std::size_t failingRead_;
  bool& closed_;
  std::size_t at_ = 0;
  std::size_t reads_ = 0;
};

// A UTF-16 text of some hundred kilobytes: Japanese, ASCII, characters the code page lacks, and
// surrogate pairs, which the reads' edges cut.
Text LongUtf16Text() {
  Text text;
  for (int line = 0; line < 12000; ++line) {
    text += "\x71\x5C\x1C\x30"s + "T\0a\0r\0o\0,\0t\0@\0e\0x\0.\0j\0p\0"s;
    text += line % 7 == 0 ? "\x3D\xD8\x00\xDE"s : "\xE9\0"s;
    text += "\r\0\n\0"s;
  }
  return text;
}

Text ReadWhole(platform::InputFile& file, std::size_t capacity, platform::FileStatus* status) {
  Text text;
  std::vector<char> buffer(capacity);
  for (;;) {
    std::size_t count = 0;
    *status = file.Read(buffer.data(), buffer.size(), &count);
    if (!status->ok() || count == 0)
      return text;
    text.append(buffer.data(), count);
  }
}

// The file is read a piece ahead and converted on another thread; the reader gets what the whole
// text converted at once gives, whatever its reads, and the raw file is closed with it.
TEST(DecodedFileTest, GivesTheWholeTextInAnyReads) {
  const Text text = LongUtf16Text();
  AnsiEncoder wholeEncoder(SmallCodePage());
  const Text expected = wholeEncoder.FromUtf16(text, false);
  for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{4097}}) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
      if (capacity == 1 && chunk != 4097)
        continue;
      AnsiEncoder encoder(SmallCodePage());
      bool closed = false;
      const std::unique_ptr<platform::InputFile> file =
          DecodedFile(std::make_unique<MemoryFile>("\xFF\xFE" + text, chunk, SIZE_MAX, closed), 2,
                      SourceCharset::kUtf16Le, encoder);
      platform::FileStatus status = platform::FileStatus::Ok();
      const Text read = ReadWhole(*file, capacity, &status);
      EXPECT_TRUE(read == expected)
          << chunk << " " << capacity << ": " << read.size() << " bytes, not " << expected.size();
      EXPECT_TRUE(status.ok());
      EXPECT_EQ(encoder.lost(), wholeEncoder.lost());
      EXPECT_TRUE(file->Close().ok());
      EXPECT_TRUE(closed);
    }
  }
}

// A read of the raw file that fails is the reader's failure once the text read before it has
// been served: no more, no less; and so again at the next read. A reader that stops early closes
// the file while a piece is being converted.
TEST(DecodedFileTest, AFailedReadComesAfterTheTextBeforeIt) {
  const Text text = LongUtf16Text();
  constexpr std::size_t kChunk = 40001;  // odd: a unit is cut at each edge
  for (const std::size_t failingRead : {0, 1, 3}) {
    AnsiEncoder beforeEncoder(SmallCodePage());
    SourceDecoder before(SourceCharset::kUtf16Le, beforeEncoder);
    Text expected;
    before.Feed(std::string_view(text).substr(0, failingRead * kChunk), expected);

    AnsiEncoder encoder(SmallCodePage());
    bool closed = false;
    const std::unique_ptr<platform::InputFile> file =
        DecodedFile(std::make_unique<MemoryFile>(text, kChunk, failingRead, closed), 0,
                    SourceCharset::kUtf16Le, encoder);
    platform::FileStatus status = platform::FileStatus::Ok();
    const Text read = ReadWhole(*file, 4096, &status);
    EXPECT_TRUE(read == expected) << failingRead << ": " << read.size() << " bytes, not "
                                  << expected.size();
    EXPECT_EQ(status.code(), platform::errors::kAccessDenied) << failingRead;
    char byte = 0;
    std::size_t count = 1;
    EXPECT_EQ(file->Read(&byte, 1, &count).code(), platform::errors::kAccessDenied);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file->Close().ok());
    EXPECT_TRUE(closed);
  }
  AnsiEncoder encoder(SmallCodePage());
  bool closed = false;
  const std::unique_ptr<platform::InputFile> file =
      DecodedFile(std::make_unique<MemoryFile>(text, kChunk, SIZE_MAX, closed), 0,
                  SourceCharset::kUtf16Le, encoder);
  char byte = 0;
  std::size_t count = 0;
  EXPECT_TRUE(file->Read(&byte, 1, &count).ok());
  EXPECT_EQ(byte, '\x8E');
  EXPECT_TRUE(file->Close().ok());
  EXPECT_TRUE(closed);
}

// Forms the system cannot give: what the conversion raises on its thread is raised to the reader.
class FailingCharacterSets final : public platform::CharacterSets {
 public:
  std::vector<std::uint16_t> AnsiFormsOfUnicode(char16_t, std::size_t) override {
    throw std::runtime_error("no forms");
  }
};

TEST(DecodedFileTest, WhatTheConversionRaisesReachesTheReader) {
  FailingCharacterSets system;
  AnsiEncoder encoder(system);
  bool closed = false;
  const std::unique_ptr<platform::InputFile> file =
      DecodedFile(std::make_unique<MemoryFile>(LongUtf16Text(), 4096, SIZE_MAX, closed), 0,
                  SourceCharset::kUtf16Le, encoder);
  char buffer[16];
  std::size_t count = 0;
  EXPECT_THROW((void)file->Read(buffer, sizeof buffer, &count), std::runtime_error);
}

}  // namespace
}  // namespace selvane
