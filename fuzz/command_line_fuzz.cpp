// SplitCommandLine on whole command lines.
#include <cstdint>
#include <string_view>

#include "app/command_line.h"
#include "fuzz/fuzz_check.h"

using namespace selvane;
using namespace selvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view commandLine(reinterpret_cast<const char*>(data), size);
  const std::vector<Text> arguments = SplitCommandLine(commandLine);

  // The arguments are bytes of the line, in its order, short of the quotes; none is empty.
  const std::string_view line = commandLine.substr(0, commandLine.find('\0'));
  std::size_t at = 0;
  for (const Text& argument : arguments) {
    Require(!argument.empty(), "no argument is empty");
    Require(argument.find('"') == Text::npos, "quotes are never part of an argument");
    for (const char c : argument) {
      at = line.find(c, at);
      Require(at != std::string_view::npos, "the arguments are bytes of the line, in order");
      ++at;
    }
  }

  // Quoted and joined again, they split into themselves.
  Text joined = "x.exe";
  for (const Text& argument : arguments)
    joined += " \"" + argument + "\"";
  Require(SplitCommandLine(joined) == arguments, "quoted arguments split into themselves");
  return 0;
}
