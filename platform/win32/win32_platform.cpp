// The Windows platform: the main window, dialogs and message boxes of the desktop, the current
// user's registry, the system's files, command line, clock and lead bytes.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <vector>

#include "platform/win32/win32_internal.h"

namespace selvane::platform {
namespace {

class Win32Platform final : public SystemFilesPlatform {
 public:
  void RunMainWindow(const MainWindowSettings& settings, MainWindowEvents& events) override {
    window_.Run(settings, events);
  }
  void CloseMainWindow() override { window_.Close(); }

  bool RunOpenDialog(const FileDialogSettings& settings, Bytes* fileName) override {
    return win32::RunFileDialog(false, settings, fileName, window_.VisibleWindow());
  }
  bool RunSaveDialog(const FileDialogSettings& settings, Bytes* fileName) override {
    return win32::RunFileDialog(true, settings, fileName, window_.VisibleWindow());
  }

  BoxAnswer ShowMessageBox(const MessageBoxSettings& settings) override {
    return win32::ShowBox(settings, window_.VisibleWindow());
  }

  std::unique_ptr<RegistryKey> CreateCurrentUserKey(const Bytes& path) override {
    return win32::CreateCurrentUserKey(path);
  }

  CommandLine ProcessCommandLine() override {
    const char* line = GetCommandLineA();
    return Bytes(line != nullptr ? line : "");
  }

  Bytes ExecutablePath() override {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
      const DWORD size = static_cast<DWORD>(buffer.size());
      const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
      if (length == 0)
        return {};
      // A path that filled the buffer may have been cut.
      if (length < size)
        return Bytes(buffer.data(), length);
      buffer.resize(buffer.size() * 2);
    }
  }

  LocalTime Now() override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
  }

  std::vector<ByteRange> LeadByteRanges() override { return win32::AnsiLeadByteRanges(); }

  // A desktop program always has its user at hand, and no place for a note outside its windows.
  bool UserAtHand() override { return true; }
  void ShowNote(const ScreenText&) override {}
  void ShowStatus(const ScreenText& text) override { window_.SetLabel(text.Flat()); }
  void ShowProgress(std::uint64_t, std::uint64_t) override {}

 private:
  win32::MainWindow window_;
};

}  // namespace

std::unique_ptr<Platform> MakeWin32Platform() {
  return std::make_unique<Win32Platform>();
}

}  // namespace selvane::platform
