// The program's arguments.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace selvane {

// Splits a command line given as one text (as Windows gives it) and returns the arguments: the
// items after the executable's name that come before the first empty item.
//
// Blanks (bytes 1 to 32) separate items; pairs of double quotes among them are skipped. Inside
// an item a double quote opens a stretch, up to the next double quote or the end, whose bytes
// (blanks included) belong to the item; the quotes themselves do not. There is no escape.
std::vector<Text> SplitCommandLine(std::string_view commandLine);

// The arguments, from either form in which a system gives its command line. An empty argument
// is skipped, as a pair of double quotes standing alone is in a Windows command line.
std::vector<Text> ProgramArguments(const platform::CommandLine& commandLine);

// Takes every argument that begins with `prefix` ("--charset=") out of the arguments and gives
// what follows the prefix in the last of them; nothing when there is none.
std::optional<Text> TakeOption(std::vector<Text>& arguments, std::string_view prefix);

// Takes every argument that is exactly `flag` ("--dry-run") out of the arguments; true when there
// was one.
bool TakeFlag(std::vector<Text>& arguments, std::string_view flag);

}  // namespace selvane
