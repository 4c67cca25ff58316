// Translation of POSIX errors into the Windows error codes of the file seam.
#pragma once

#include "platform/platform.h"

namespace selvane::platform {

// no such file: 2; too many open files: 4; permission refused: 5; disk full: 101; an error
// without a Windows code keeps its own number.
FileStatus StatusOfErrno(int error);

// As StatusOfErrno, and a missing or non-folder folder on the path gives 3.
FileStatus StatusOfOpenErrno(int error, const Bytes& path);

}  // namespace selvane::platform
