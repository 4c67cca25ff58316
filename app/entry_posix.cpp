// The Linux program: selvane-import [options] [SOURCE [ADDRESSBOOK]]
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/conversion.h"
#include "platform/posix/console_platform.h"
#include "platform/posix/locale.h"
#include "text/messages.h"

namespace {

constexpr char kUsage[] =
    "Usage: selvane-import [--charset=NAME] [--skip-existing] [--dry-run] [SOURCE [ADDRESSBOOK]]\n"
    "\n"
    "Adds the entries of an exported address book (SOURCE: .csv, .ldif, .txt, .vcf or .adr) to\n"
    "the Selvane address book ADDRESSBOOK, keeping the previous book as a .bak file beside it.\n"
    "Files that are not given are asked for on standard input; an empty answer or the end of\n"
    "input cancels.\n"
    "\n"
    "SOURCE is read as code page 932 (Shift-JIS), or converted from UTF-8 or UTF-16 where it\n"
    "has a byte-order mark. --charset=utf-8, utf-16le, utf-16be or euc-jp converts from that\n"
    "character set; --charset=cp932 reads the bytes as they stand.\n"
    "\n"
    "--skip-existing leaves out the addresses that ADDRESSBOOK has already; --dry-run writes\n"
    "nothing and prints the lines that would be added.\n"
    "\n"
    "Exit status: 0 converted, 1 an error was shown, 2 nothing was converted.\n"
    "The data folder in which the address book is looked for is the registry value rootPath of\n"
    "[HKEY_CURRENT_USER\\Software\\Marrowtek\\Selvane\\Properties] in\n"
    "$XDG_CONFIG_HOME/selvane-import/registry.reg.\n"
    "Details are in the manual page: man selvane-import\n";

#ifndef SELVANE_IMPORT_VERSION
#define SELVANE_IMPORT_VERSION "0"
#endif

bool NamesAFile(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of our output that has gone away (`selvane-import ... | head`) must not end the
  // program halfway through its work: a failed write to the terminal is ignored instead.
  std::signal(SIGPIPE, SIG_IGN);

  // A lone --help or --version is an option, unless a file of that name is meant. Empty
  // arguments are skipped here as everywhere.
  std::vector<const char*> arguments;
  for (int i = 1; i < argc; ++i) {
    if (*argv[i] != '\0')
      arguments.push_back(argv[i]);
  }
  if (arguments.size() == 1 && !NamesAFile(arguments[0])) {
    if (std::strcmp(arguments[0], "--help") == 0) {
      // In Japanese for a Japanese locale, as the tool's other texts are.
      if (selvane::platform::IsJapaneseLocale(selvane::platform::LocaleName()))
        std::fputs(selvane::platform::TerminalText(selvane::messages::kUsage).c_str(), stdout);
      else
        std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(arguments[0], "--version") == 0) {
      std::printf("selvane-import %s\n", SELVANE_IMPORT_VERSION);
      return 0;
    }
  }
  const std::unique_ptr<selvane::platform::Platform> system =
      selvane::platform::MakeConsolePlatform(argc, argv);
  return selvane::RunProgram(*system);
}
