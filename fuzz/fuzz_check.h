// How a fuzz target reports a broken property: it stops as a crash, which libFuzzer reports
// with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace selvane::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "\n== fuzz property broken: %s\n", what);
  std::abort();
}

inline void Require(bool holds, const char* what) {
  if (!holds)
    Fail(what);
}

}  // namespace selvane::fuzz
