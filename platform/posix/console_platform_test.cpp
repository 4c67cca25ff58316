/*
 * Resolves a table of paths with FullPath: a relative path is joined to the folder, an absolute
 * one ignores it, and ".." stops at the root, so "../../../x" against "/a" gives "/x".
 */
#include "platform/posix/console_platform.h"

#include <gtest/gtest.h>

namespace selvane::platform {
namespace {

TEST(ConsolePathTest, FullPathAgainstAFolder) {
  struct Case {
    const char* path;
    const char* folder;
    const char* full;
  } const cases[] = {
      {"book", "/home/u", "/home/u/book"},  {"./a/../book", "/home/u", "/home/u/book"},
      {"../book", "/home/u", "/home/book"}, {"/etc//x", "/home/u", "/etc/x"},
      {"../../../x", "/a", "/x"},           {"a b/\xE3\x81\x82", "/h", "/h/a b/\xE3\x81\x82"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FullPath(c.path, c.folder), c.full) << c.path;
}

}  // namespace
}  // namespace selvane::platform
