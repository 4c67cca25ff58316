// The Linux console platform: the window, dialogs and message boxes become lines on the terminal.
//
// The tool's texts (code page 932) are shown converted to UTF-8, or as they stand where the
// locale's character set is a Shift-JIS one; paths and file contents are never converted.
// Information boxes go to standard output, error boxes to standard error. A dialog or Yes/No box
// reads its answer as one line of standard input; the end of input cancels a dialog and closes a
// box. The lead bytes follow the locale's language, as Windows takes them from its system locale.
#pragma once

#include <memory>
#include "platform/platform.h"

namespace selvane::platform {

std::unique_ptr<Platform> MakeConsolePlatform(int argc, char** argv);

// One of the tool's texts (code page 932) in the terminal's character set, as the console shows
// its texts.
Bytes TerminalText(const Bytes& text);

// The path made absolute against `folder`, with "." and ".." taken out.
Bytes FullPath(const Bytes& path, const Bytes& folder);

}  // namespace selvane::platform
