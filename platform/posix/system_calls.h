// The one place where the Linux program's file calls meet signals: a call that a signal
// interrupted (EINTR) is no error of the file, and is made again.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <type_traits>
#include <utility>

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

// A descriptor, closed when it goes; -1 where there is none. Closing it leaves errno as it was,
// so that a function may set errno and return while its descriptor goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.release();
    }
    return *this;
  }
  ~Descriptor() { Close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  void Close() {
    if (fd_ < 0)
      return;
    const int error = errno;
    CloseDescriptor(release());
    errno = error;
  }

  int fd_ = -1;
};

}  // namespace selvane::platform
