// The Windows platform: the tool as a Win32 desktop program, built with mingw-w64.
//
// Every text crosses to the system through the ANSI ("A") functions, so the system's ANSI code
// page (932 on the systems served) is the one character set in play; nothing is converted.
// This header, like every header here, keeps <windows.h> and its macros away from the rest of
// the tool.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace selvane::platform {

std::unique_ptr<Platform> MakeWin32Platform();

}  // namespace selvane::platform
