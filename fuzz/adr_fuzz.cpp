// ".adr": whole sources through ImportAdr, with each answer to its question.
#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "fuzz/reader_fuzz.h"

using namespace selvane;
using namespace selvane::fuzz;

namespace {

std::string_view Field(std::string_view line, std::size_t index) {
  for (; index > 0; --index) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
      return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Text kOwnBytes = Text(" (): \\n") + kNotesBreak;
  const ReaderKind kind{ImportAdr, kOwnBytes, '\x1A', true};
  Fuzzed fuzzed;
  if (!FuzzReader(kind, data, size, &fuzzed))
    return 0;

  const platform::MessageBoxSettings& box = fuzzed.result.boxes.at(0);
  Require(box.buttons.size() == 2 && box.buttons[0].answer == platform::BoxAnswer::kYes &&
              box.buttons[1].answer == platform::BoxAnswer::kNo,
          "the question offers Yes and No");

  // A line gives an entry when something follows its first tab.
  std::vector<std::string_view> records;
  for (const std::string_view line : SourceLines(fuzzed.source)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos && tab + 1 < line.size())
      records.push_back(line);
  }
  Require(fuzzed.result.entries.size() == records.size(), "one entry per record");

  // Only Yes puts the nickname in: "Name (Nickname): ..." where the other answers give
  // "Name: ...", and nothing else differs.
  const bool yes = fuzzed.options.answer == platform::BoxAnswer::kYes;
  ReadOptions other = fuzzed.options;
  other.answer = yes ? platform::BoxAnswer::kNo : platform::BoxAnswer::kYes;
  other.utf8 = false;  // the source as the reader saw it, converted already where it was UTF-8
  const std::vector<Text> otherEntries =
      RunReader(kind, fuzzed.source, other, fuzzed.options.utf8).entries;
  const std::vector<Text>& withNickname = yes ? fuzzed.result.entries : otherEntries;
  const std::vector<Text>& without = yes ? otherEntries : fuzzed.result.entries;
  Require(withNickname.size() == without.size(), "the answer keeps the records");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t nameSize = Field(records[i], 1).size();
    Text nickname(Field(records[i], 3));
    std::replace_if(
        nickname.begin(), nickname.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const Text expected =
        without[i].substr(0, nameSize) + " (" + nickname + ")" + without[i].substr(nameSize);
    Require(withNickname[i] == expected, "Yes adds the nickname after the name, and only that");
  }
  return 0;
}
