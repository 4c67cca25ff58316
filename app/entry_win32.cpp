// The Windows program: selvane-import.exe [SOURCE [ADDRESSBOOK]]. A desktop program: the
// command line comes from the system as one text, which the program splits itself.
#include "app/conversion.h"
#include "platform/win32/win32_platform.h"

int main() {
  const std::unique_ptr<selvane::platform::Platform> system =
      selvane::platform::MakeWin32Platform();
  return selvane::RunProgram(*system);
}
