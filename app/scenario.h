// A whole program start on the scripted platform, for the scenario tests.
#pragma once

#include <gtest/gtest.h>

#include "app/main.h"
#include "platform/scripted/scripted_platform.h"
#include "text/test_support.h"

namespace selvane::testing {

// アドレス帳の変換を完了しました．
inline const Text kDone =
    "\x83"
    "A\x83h\x83\x8C\x83X\x92\xA0\x82\xCC\x95\xCF\x8A\xB7\x82\xF0\x8A\xAE\x97\xB9\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD\x81\x44";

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
