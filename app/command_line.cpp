/*
 * Turns the platform's command line, one raw string or a list of strings, into a list without
 * empty arguments, from which callers then take options and flags. Raw text is split by repeated
 * NextItem calls, each cutting its item off the front of the same view. Taking edits the caller's
 * vector, so what stays is what nothing has claimed.
 */
#include "app/command_line.h"

#include <variant>

namespace selvane {
namespace {

bool IsBlank(char c) {
  // The cast keeps bytes of 0x80 and more from counting as blanks where char is signed.
  return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

// Takes the next item from `rest`, leaving the rest of the line after it.
Text NextItem(std::string_view& rest) {
  for (;;) {
    std::size_t skip = 0;
    while (skip < rest.size() && IsBlank(rest[skip]))
      ++skip;
    rest.remove_prefix(skip);
    // With leading empty pairs dropped, an empty item means the line is used up, which ends the
    // loop in SplitCommandLine.
    if (rest.size() >= 2 && rest[0] == '"' && rest[1] == '"') {
      rest.remove_prefix(2);
    } else {
      break;
    }
  }
  Text item;
  std::size_t at = 0;
  while (at < rest.size() && !IsBlank(rest[at])) {
    // Quotes may open inside an item and are left out: a"b c"d gives ab cd. An unclosed one runs
    // to the line's end.
    if (rest[at] == '"') {
      const std::size_t close = rest.find('"', at + 1);
      const std::size_t end = close == std::string_view::npos ? rest.size() : close;
      item.append(rest.substr(at + 1, end - at - 1));
      at = close == std::string_view::npos ? rest.size() : close + 1;
    } else {
      item += rest[at++];
    }
  }
  rest.remove_prefix(at);
  return item;
}

}  // namespace

std::vector<Text> SplitCommandLine(std::string_view commandLine) {
  commandLine = commandLine.substr(0, commandLine.find('\0'));  // a C string ends at its NUL
  NextItem(commandLine);                                        // the executable's name
  std::vector<Text> arguments;
  for (Text item = NextItem(commandLine); !item.empty(); item = NextItem(commandLine)) {
    arguments.push_back(std::move(item));
  }
  return arguments;
}

std::vector<Text> ProgramArguments(const platform::CommandLine& commandLine) {
  if (const auto* text = std::get_if<platform::Bytes>(&commandLine))
    return SplitCommandLine(*text);
  std::vector<Text> arguments;
  for (const Text& argument : std::get<std::vector<platform::Bytes>>(commandLine)) {
    if (!argument.empty())
      arguments.push_back(argument);
  }
  return arguments;
}

std::optional<Text> TakeOption(std::vector<Text>& arguments, std::string_view prefix) {
  std::optional<Text> value;
  std::erase_if(arguments, [&](const Text& argument) {
    if (!argument.starts_with(prefix))
      return false;
    // Every match is removed and the last one's value stays; the bare prefix gives an empty value,
    // not nullopt.
    value = argument.substr(prefix.size());
    return true;
  });
  return value;
}

bool TakeFlag(std::vector<Text>& arguments, std::string_view flag) {
  return std::erase(arguments, flag) > 0;
}

}  // namespace selvane
