// The one place where the Linux program's file calls meet signals: a call that a signal
// interrupted (EINTR) is no error of the file, and is made again.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <type_traits>

namespace selvane::platform {

// Makes the call until it succeeds or fails for another reason than a signal. Calls that fail
// with -1 and calls that fail with a null pointer (opendir) are both understood.
template <typename Call>
auto RetryOnSignal(Call call) {
  for (;;) {
    const auto result = call();
    bool failed = false;
    if constexpr (std::is_pointer_v<decltype(result)>) {
      failed = result == nullptr;
    } else {
      failed = result == -1;
    }
    if (!failed || errno != EINTR)
      return result;
  }
}

// Closes a descriptor. Linux lets the descriptor go even when a signal interrupts close, so that
// is no error, and the call is never made again (the number may already be another file's).
inline int CloseDescriptor(int fd) {
  const int result = ::close(fd);
  return result != 0 && errno == EINTR ? 0 : result;
}

}  // namespace selvane::platform
