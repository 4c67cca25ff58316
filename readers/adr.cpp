#include "readers/adr.h"

#include "readers/readers.h"
#include "text/line_reader.h"
#include "text/message_box.h"
#include "text/messages.h"

namespace selvane {

void TakeTabField(std::string_view& rest, Text& field) {
  const std::size_t tab = rest.find('\t');
  if (tab == std::string_view::npos) {
    field.assign(rest);
    rest = {};
    return;
  }
  field.assign(rest.substr(0, tab));
  rest.remove_prefix(tab + 1);
}

// A record is "address, name, notes 1, nickname, notes 2, notes 3" and maybe more fields, which
// are dropped. A line that holds the address alone is no record. The answer to the question
// holds for the whole file; anything but Yes (No, Escape, the close button) leaves the nickname
// out.
void ImportAdr(const ReaderRun& run) {
  const bool withNickname =
      MessageDlg(run.system, messages::kAddNicknameQuestion, MessageKind::kInformation,
                 MessageButtons::kYesNo) == platform::BoxAnswer::kYes;

  LineReader source(run.files);
  source.Open(run.SourcePath);
  Text address, name, notes1, nickname, notes2, notes3;
  while (!source.AtEnd()) {
    const Text line = source.ReadLine();
    std::string_view rest = line;
    TakeTabField(rest, address);
    if (rest.empty())
      continue;
    for (Text* field : {&name, &notes1, &nickname, &notes2, &notes3})
      TakeTabField(rest, *field);

    Text entry = name;
    if (withNickname) {
      entry.append(" (").append(nickname).append("): ");
    } else {
      entry.append(": ");
    }
    entry.append(address).append(kNotesBreak);
    entry.append(notes1).append("\\n").append(notes2).append("\\n").append(notes3);
    run.ImportList.Add(std::move(entry));
  }
  source.Close();
}

}  // namespace selvane
