#include "platform/posix/console_platform.h"

#include <gtest/gtest.h>

namespace selvane::platform {
namespace {

TEST(ConsoleLocaleTest, LeadBytesFollowTheLanguage) {
  const std::vector<ByteRange> cp932 = {{0x81, 0x9F}, {0xE0, 0xFC}};
  const std::vector<ByteRange> wide = {{0x81, 0xFE}};
  struct Case {
    const char* locale;
    std::vector<ByteRange> ranges;
  } const cases[] = {
      {"ja_JP.UTF-8", cp932},
      {"ja", cp932},
      {"ja_JP.SJIS@euro", cp932},
      {"zh_CN.GBK", wide},
      {"zh_SG", wide},
      {"ko_KR.UTF-8", wide},
      {"zh_TW.Big5", wide},
      {"zh_HK.UTF-8", wide},
      {"zh", {}},
      {"C", {}},
      {"POSIX", {}},
      {"en_US.UTF-8", {}},
      {"", {}},
      {"jam_JM", {}},
  };
  for (const Case& c : cases) {
    const std::vector<ByteRange> ranges = LeadByteRangesOfLocale(c.locale);
    ASSERT_EQ(ranges.size(), c.ranges.size()) << c.locale;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].first, c.ranges[i].first) << c.locale;
      EXPECT_EQ(ranges[i].last, c.ranges[i].last) << c.locale;
    }
  }
}

TEST(ConsoleLocaleTest, ShiftJisCharacterSets) {
  for (const char* locale : {"ja_JP.SJIS", "ja_JP.sjis", "ja_JP.Shift_JIS", "ja_JP.CP932",
                             "ja_JP.windows-31j", "ja_JP.PCK@x"}) {
    EXPECT_TRUE(IsShiftJisLocale(locale)) << locale;
  }
  for (const char* locale : {"ja_JP.UTF-8", "ja_JP.eucJP", "ja_JP", "C", ""}) {
    EXPECT_FALSE(IsShiftJisLocale(locale)) << locale;
  }
}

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
