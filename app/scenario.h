// A whole program start on the scripted platform, for the scenario tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/conversion.h"
#include "platform/scripted/scripted_platform.h"
#include "text/test_support.h"

namespace selvane::testing {

// アドレス帳の変換を完了しました．
inline const Text kDone =
    "\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCC\x95\xCF\x8A\xB7\x82\xF0\x8A\xAE\x97\xB9\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD\x81\x44";

// The completion message's sentence that counts the entry lines added, with the line break
// before it: N 件のアドレスを追加しました．
inline Text Added(std::size_t count) {
  return "\r\n" + std::to_string(count) +
         " \x8C\x8F\x82\xCC\x83"
         "A\x83h\x83\x8C\x83X\x82\xF0\x92\xC7\x89\xC1\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x44";
}

// インポートできるアドレスが見つかりませんでした．(CR LF)アドレス帳は変更していません．
inline const Text kNothingFound =
    "\x83"
    "C\x83\x93\x83|\x81[\x83g\x82\xC5\x82\xAB\x82\xE9\x83"
    "A\x83h\x83\x8C\x83X\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82"
    "\xC5\x82\xB5\x82\xBD\x81\x44\r\n\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCD\x95\xCF\x8DX\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
    "\x82\xF1\x81\x44";

class ScenarioTest : public ::testing::Test {
 protected:
  ScenarioTest() { system.leadByteRanges = {{0x81, 0x9F}, {0xE0, 0xFC}}; }

  void TearDown() override {
    EXPECT_TRUE(system.unexpected.empty()) << system.unexpected.front();
    EXPECT_EQ(system.openKeys, 0) << "a registry key was left open";
    EXPECT_EQ(system.openFiles, 0) << "a file was left open";
  }

  // Starts the program with these arguments and gives its exit status.
  int Start(std::vector<Text> arguments) {
    system.commandLine = std::move(arguments);
    return RunProgram(system);
  }

  // The messages of the boxes shown, in order.
  std::vector<Text> Messages() const {
    std::vector<Text> shown;
    for (const platform::MessageBoxSettings& box : system.boxes)
      shown.push_back(box.message.Flat());
    return shown;
  }

  platform::ScriptedPlatform system;
  TempFolder folder;
};

}  // namespace selvane::testing
