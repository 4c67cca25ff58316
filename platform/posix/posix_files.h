// Translation of POSIX errors into the Windows error codes of the file seam, and what the rest
// of the Linux program shares with the file functions.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/platform.h"

namespace selvane::platform {

// no such file: 2; too many open files: 4; permission refused: 5; disk full: 101; an error
// without a Windows code keeps its own number.
FileStatus StatusOfErrno(int error);

// As StatusOfErrno, and a missing or non-folder folder on the path gives 3.
FileStatus StatusOfOpenErrno(int error, const Bytes& path);

// Writes the bytes as the whole file at `path` (where that is a symbolic link, the file it
// names) the way the address book is written: into a new file beside it, for the owner alone
// until it takes the previous file's access, which takes the name only when it is complete.
FileStatus ReplaceFileContents(const Bytes& path, std::string_view bytes);

// How long HoldForUpdate waits before it calls `waiting` (a second) and before it gives up (a
// minute); for the tests, which cannot wait that long.
void SetHoldWaitTimes(std::chrono::milliseconds noticeAfter, std::chrono::milliseconds limit);

}  // namespace selvane::platform
