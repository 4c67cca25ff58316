#include "readers/adr.h"

#include "readers/readers.h"
#include "text/line_reader.h"
#include "text/message_box.h"
#include "text/messages.h"

namespace selvane {

std::string_view TakeTabField(std::string_view& rest) {
  const std::size_t tab = rest.find('\t');
  std::string_view field = rest.substr(0, tab);
  rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  return field;
}

// A record is "address, name, notes 1, nickname, notes 2, notes 3" and maybe more fields, which
// are dropped. A line that holds the address alone is no record. The answer to the question
// holds for the whole file; anything but Yes (No, Escape, the close button) leaves the nickname
// out.
void ImportAdr(const ReaderRun& run) {
  const bool withNickname =
      ShowMessage(run.system, messages::kAddNicknameQuestion, MessageKind::kInformation,
                  MessageButtons::kYesNo) == platform::BoxAnswer::kYes;

  LineReader source(run.files, run.lineEnds);
  source.Open(run.source);
  Text line;
  Text entry;
  while (!source.AtEnd()) {
    source.ReadLine(line);
    std::string_view rest = line;
    const std::string_view address = TakeTabField(rest);
    if (rest.empty())
      continue;
    const std::string_view name = TakeTabField(rest);
    const std::string_view notes1 = TakeTabField(rest);
    const std::string_view nickname = TakeTabField(rest);
    const std::string_view notes2 = TakeTabField(rest);
    const std::string_view notes3 = TakeTabField(rest);

    entry.assign(name);
    if (withNickname) {
      entry.append(" (").append(nickname).append("): ");
    } else {
      entry.append(": ");
    }
    entry.append(address).append(kNotesBreak);
    entry.append(notes1).append("\\n").append(notes2).append("\\n").append(notes3);
    run.entries.Add(entry);
  }
  source.Close();
}

}  // namespace selvane
