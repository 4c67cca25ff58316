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

  // The dialogs and boxes may be asked for by the run, on its own thread: they open on the
  // window's, owned by the window.
  bool RunOpenDialog(const FileDialogSettings& settings, Bytes* fileName) override {
    return RunFileDialog(false, settings, fileName);
  }
  bool RunSaveDialog(const FileDialogSettings& settings, Bytes* fileName) override {
    return RunFileDialog(true, settings, fileName);
  }

  BoxAnswer ShowMessageBox(const MessageBoxSettings& settings) override {
    BoxAnswer answer = BoxAnswer::kClosed;
    window_.OnWindowThread([&] { answer = win32::ShowBox(settings, window_.VisibleWindow()); });
    return answer;
  }

  std::unique_ptr<RegistryKey> CreateCurrentUserKey(const Bytes& path) override {
    return win32::CreateCurrentUserKey(path);
  }
  std::unique_ptr<RegistryKey> OpenCurrentUserKey(const Bytes& path) override {
    return win32::OpenCurrentUserKey(path);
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
  void WriteOutputLine(const ScreenText&) override {}
  void ShowStatus(const ScreenText& text) override { window_.SetLabel(text.Flat()); }
  void ShowProgress(std::uint64_t read, std::uint64_t total) override {
    window_.SetProgress(read, total);
  }

 private:
  bool RunFileDialog(bool save, const FileDialogSettings& settings, Bytes* fileName) {
    bool confirmed = false;
    window_.OnWindowThread([&] {
      confirmed = win32::RunFileDialog(save, settings, fileName, window_.VisibleWindow());
    });
    return confirmed;
  }

  win32::MainWindow window_;
};

}  // namespace

std::unique_ptr<Platform> MakeWin32Platform() {
  return std::make_unique<Win32Platform>();
}

}  // namespace selvane::platform
