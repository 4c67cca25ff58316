// The message box: a modal box captioned by its kind, with the kind's icon and buttons.
#pragma once

#include "platform/platform.h"

namespace selvane {

enum class MessageKind {
  kError,        // caption "ｴﾗｰ", stop icon
  kInformation,  // caption "情報", information icon
};

enum class MessageButtons {
  kOk,
  kYesNo,  // Yes is the default button; Escape answers No
};

// Shows the message in a box of its kind with those buttons, and gives the answer.
platform::BoxAnswer ShowMessage(platform::Platform& system, const platform::ScreenText& message,
                                MessageKind kind, MessageButtons buttons);

}  // namespace selvane
