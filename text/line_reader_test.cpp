#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/scripted/scripted_platform.h"
#include "text/errors.h"
#include "text/line_splitter.h"
#include "text/messages.h"
#include "text/test_support.h"

namespace selvane {
namespace {

using namespace std::literals;

using platform::FileCall;
using testing::Escaped;
using testing::TempFolder;
using testing::WriteFile;

const Text kEof = "\x1A";

// Every line of the file, read the way the readers do.
std::vector<Text> ReadAll(platform::FileSystem& files, const Text& path,
                          LineEnds lineEnds = LineEnds::kCr, bool passLineFeeds = false) {
  LineReader reader(files, lineEnds);
  if (passLineFeeds)
    reader.PassOverLineFeedsAtLineStarts();
  reader.Open(path);
  std::vector<Text> lines;
  while (!reader.AtEnd())
    lines.push_back(reader.ReadLine());
  reader.Close();
  return lines;
}

std::vector<Text> LinesOf(const Text& bytes, LineEnds lineEnds = LineEnds::kCr,
                          bool passLineFeeds = false) {
  TempFolder folder;
  WriteFile(folder / "in.txt", bytes);
  platform::ScriptedPlatform system;
  return ReadAll(system, folder / "in.txt", lineEnds, passLineFeeds);
}

TEST(LineReaderTest, LinesEndAtCrOnly) {
  struct Case {
    Text bytes;
    std::vector<Text> lines;
  } const cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "\nb"}},  // one LF only goes with the CR
      {"a\nb\n", {"a\nb\n"}},      // LF alone is no line end
      {"a\n\rb", {"a\n", "b"}},
      {"a\0b\r\n"s, {"a\0b"s}},
      {"a" + kEof + "b\r\nc", {"a"}},  // 0x1A ends the input for good
      {"a\r\n" + kEof + "\r\nb", {"a"}},
      {"a\r" + kEof + "\n", {"a"}},
      {kEof + "a", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinesOf(c.bytes), c.lines) << Escaped(c.bytes);
}

// A source without any CR has its lines read at each LF.
TEST(LineReaderTest, LinesEndAtLfInASourceWithoutCr) {
  struct Case {
    Text bytes;
    std::vector<Text> lines;
  } const cases[] = {
      {"", {}},           {"a", {"a"}},         {"a\nb\n", {"a", "b"}},
      {"\n\n", {"", ""}}, {"a\nb", {"a", "b"}}, {"a\n" + kEof + "b\n", {"a"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinesOf(c.bytes, LineEnds::kLf), c.lines) << Escaped(c.bytes);
  for (const std::size_t length : {65535u, 65536u, 300000u}) {
    const Text longLine(length, 'x');
    EXPECT_EQ(LinesOf(longLine + "\nb\n", LineEnds::kLf), (std::vector<Text>{longLine, "b"}))
        << length;
  }
}

// As a vCard is read: the LFs a line begins with are passed over, those inside it stay.
TEST(LineReaderTest, LineFeedsAtLineStartsMayBePassedOver) {
  struct Case {
    Text bytes;
    std::vector<Text> lines;
  } const cases[] = {
      {"a\r\n\nb\r\n", {"a", "b"}},
      {"a\r\n\n\n\nb", {"a", "b"}},
      {"a\r\nb\nc\n\r\nd", {"a", "b\nc\n", "d"}},  // inside a line and before its end
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\n\nb", {"a", "", "b"}},  // an empty line stays one
      {"a\r\n\n", {"a"}},                // nothing follows them
      {"\n\nb\r\n", {"b"}},              // at the start of the file
      {"\n", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\n" + kEof + "\nb", {"a"}},  // never past a 0x1A
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinesOf(c.bytes, LineEnds::kCr, true), c.lines) << Escaped(c.bytes);
  // Where a LF ends the lines, each is an empty line as before.
  EXPECT_EQ(LinesOf("a\n\nb\n", LineEnds::kLf, true), (std::vector<Text>{"a", "", "b"}));
  // A run of LFs across the buffer's boundary, and longer than the buffer.
  for (const std::size_t count : {1u, 65535u, 65536u, 200000u}) {
    EXPECT_EQ(LinesOf("a\r\n" + Text(count, '\n') + "b", LineEnds::kCr, true),
              (std::vector<Text>{"a", "b"}))
        << count;
    EXPECT_EQ(LinesOf(Text(count, '\n') + "b", LineEnds::kCr, true), std::vector<Text>{"b"})
        << count;
  }
}

TEST(LineReaderTest, LinesCrossTheBufferAndHaveNoLengthLimit) {
  // The line end falls on either side of the 64 KiB buffer's boundary, and in the last case the
  // CR ends one buffer while its LF begins the next.
  for (const std::size_t length : {65534u, 65535u, 65536u, 65537u, 300000u}) {
    const Text longLine(length, 'x');
    EXPECT_EQ(LinesOf(longLine + "\r\nb\r\n"), (std::vector<Text>{longLine, "b"})) << length;
    EXPECT_EQ(LinesOf(longLine + kEof + "b"), std::vector<Text>{longLine}) << length;
  }
}

// NextLinePart gives each line in parts that join to what ReadLine gives: a part that does not
// end its line is never empty, and a part that ends it stays whole while the caller asks about
// the next line, which may refill the buffer under it. The lines and their ends fall on either
// side of the buffer's boundary, or the lines are longer than the buffer; what follows the
// boundary differs from what precedes it, so that a part left pointing into a refilled buffer
// shows.
TEST(LineReaderTest, LinePartsJoinToTheLinesAndSurviveLookingAhead) {
  const Text ends[] = {"\r\n", "\r", "\n", "\r\r\n", "\n\n", "\r" + kEof, kEof, "\r\n\n\n"};
  const struct {
    LineEnds lineEnds;
    bool passLineFeeds;
  } readings[] = {{LineEnds::kCr, false}, {LineEnds::kLf, false}, {LineEnds::kCr, true}};
  std::vector<std::size_t> lengths = {0, 1, 200000};
  for (std::size_t length = 65530; length <= 65538; ++length)
    lengths.push_back(length);
  for (const auto [lineEnds, passLineFeeds] : readings) {
    for (const std::size_t length : lengths) {
      for (const Text& end : ends) {
        if (lineEnds == LineEnds::kLf && end.find('\r') != Text::npos)
          continue;
        const Text bytes = "a" + end + Text(length, 'x') + end + " y" + end + "\tz" + end + "w";
        TempFolder folder;
        WriteFile(folder / "in.txt", bytes);
        platform::ScriptedPlatform system;
        const std::vector<Text> expected =
            ReadAll(system, folder / "in.txt", lineEnds, passLineFeeds);

        LineReader reader(system, lineEnds);
        if (passLineFeeds)
          reader.PassOverLineFeedsAtLineStarts();
        reader.Open(folder / "in.txt");
        std::vector<Text> lines;
        while (!reader.AtEnd()) {
          Text line;
          bool ended = false;
          while (!ended) {
            const std::string_view part = reader.NextLinePart(ended);
            if (!ended) {
              EXPECT_FALSE(part.empty()) << Escaped(end) << " " << length;
              line.append(part);
              continue;
            }
            const bool space = reader.NextLineStartsWith(' ');
            const bool atEnd = reader.AtEnd();
            line.append(part);
            const std::size_t next = lines.size() + 1;
            const bool more = next < expected.size();
            EXPECT_EQ(atEnd, !more) << Escaped(end) << " " << length << " line " << next;
            EXPECT_EQ(space, more && expected[next].starts_with(' '))
                << Escaped(end) << " " << length;
          }
          lines.push_back(line);
        }
        reader.Close();
        EXPECT_EQ(lines, expected) << Escaped(end) << " " << length;
      }
    }
  }
}

TEST(LineReaderTest, UsesTheWholeOfALongPath) {
  TempFolder folder;
  const Text deep = folder / Text(150, 'd');
  std::filesystem::create_directory(deep);
  const Text path = deep + "/" + Text(150, 'f') + ".txt";
  ASSERT_GT(path.size(), 300u);
  WriteFile(path, "a\r\nb");
  platform::ScriptedPlatform system;
  EXPECT_EQ(ReadAll(system, path), (std::vector<Text>{"a", "b"}));
}

TEST(LineReaderTest, OthersMayReadTheOpenFileButNotHoldItAlone) {
  TempFolder folder;
  const Text path = folder / "in.txt";
  WriteFile(path, "a\r\n");
  platform::ScriptedPlatform system;
  LineReader reader(system);
  reader.Open(path);
  EXPECT_EQ(ReadAll(system, path), std::vector<Text>{"a"});
  // A reading that lets nobody else open the file, as the CSV reader's.
  const auto readUnshared = [&] {
    FileLines(system, path).ReadAll(NulBytes::kEndText, [](std::string_view) {});
  };
  EXPECT_THROW(readUnshared(), Error);
  reader.Close();
  EXPECT_NO_THROW(readUnshared());
}

Text MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.message().Flat();
  }
  return "(no error)";
}

TEST(LineReaderTest, OpenFailuresNameTheCause) {
  TempFolder folder;
  WriteFile(folder / "file", "");
  struct Case {
    Text path;
    Text message;
  } const cases[] = {
      {folder / "absent.txt", messages::kFileNotFound},
      {folder / "absent/in.txt", messages::kInvalidFileName},
      {folder / "file/in.txt", messages::kInvalidFileName},
      {folder.path(), messages::kFileAccessDenied},
  };
  for (const Case& c : cases) {
    platform::ScriptedPlatform system;
    LineReader reader(system);
    EXPECT_EQ(MessageOf([&] { reader.Open(c.path); }), c.message) << c.path;
  }
}

TEST(LineReaderTest, FailuresRaiseTheirCodeAndLeaveNoFileOpen) {
  TempFolder folder;
  const Text path = folder / "in.txt";
  WriteFile(path, "a\r\nb\r\n");
  struct Case {
    FileCall call;
    int code;
    Text message;
  } const cases[] = {
      {FileCall::kOpenForReading, platform::errors::kSharingViolation, "I/O \xB4\xD7\xB0 (32)"},
      {FileCall::kOpenForReading, platform::errors::kTooManyOpenFiles, messages::kTooManyOpenFiles},
      {FileCall::kRead, platform::errors::kAccessDenied, messages::kFileAccessDenied},
      {FileCall::kRead, 23, "I/O \xB4\xD7\xB0 (23)"},
      {FileCall::kCloseInput, platform::errors::kDiskFull, messages::kDiskFull},
  };
  for (const Case& c : cases) {
    platform::ScriptedPlatform system;
    system.FailCall(c.call, c.code);
    EXPECT_EQ(MessageOf([&] { ReadAll(system, path); }), c.message) << c.code;
    EXPECT_EQ(system.openFiles, 0) << c.code;
  }
}

}  // namespace
}  // namespace selvane
