/*
 * Builds the settings of one modal box from two independent choices, the kind for caption and
 * icon, the buttons for the answers, then lets the platform show it and passes its answer back
 * unchanged.
 */
#include "text/message_box.h"

#include "text/messages.h"

namespace selvane {

platform::BoxAnswer ShowMessage(platform::Platform& system, const platform::ScreenText& message,
                                MessageKind kind, MessageButtons buttons) {
  using platform::BoxAnswer;
  platform::MessageBoxSettings box;
  box.message = message;
  if (kind == MessageKind::kError) {
    box.caption = messages::kErrorCaption;
    box.icon = platform::BoxIcon::kError;
  } else {
    box.caption = messages::kInformationCaption;
    box.icon = platform::BoxIcon::kInformation;
  }
  if (buttons == MessageButtons::kOk) {
    box.buttons = {{messages::kOkButton, BoxAnswer::kOk}};
    box.enterAnswer = BoxAnswer::kOk;
    // Both keys give the only button's answer, so the caller can't tell Escape from Enter here.
    box.escapeAnswer = BoxAnswer::kOk;
  } else {
    box.buttons = {{messages::kYesButton, BoxAnswer::kYes}, {messages::kNoButton, BoxAnswer::kNo}};
    box.enterAnswer = BoxAnswer::kYes;
    // Leaving the question by Escape counts as a refusal, the same answer as the No button.
    box.escapeAnswer = BoxAnswer::kNo;
  }
  return system.ShowMessageBox(box);
}

}  // namespace selvane
