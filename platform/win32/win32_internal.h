// The pieces of the Windows platform, shared between its source files. Window handles pass
// through here as `void*` (an HWND), so that no header of the tool needs <windows.h>.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform.h"

namespace selvane::platform::win32 {

// A modal message box built by the tool itself: the system's MessageBox cannot let Escape answer
// No, nor tell its close button from the No button. `owner` is the window that the box keeps
// disabled while it is open; null for none.
BoxAnswer ShowBox(const MessageBoxSettings& settings, void* owner);

// The common open or save dialog. `owner` as for ShowBox.
bool RunFileDialog(bool save, const FileDialogSettings& settings, Bytes* fileName, void* owner);

// The key under HKEY_CURRENT_USER, created when absent, open with full access; null on failure.
std::unique_ptr<RegistryKey> CreateCurrentUserKey(const Bytes& path);

// The lead-byte ranges of the ANSI code page; empty without double-byte support.
std::vector<ByteRange> AnsiLeadByteRanges();

// A GDI font (an HFONT), deleted when it goes.
class Font {
 public:
  explicit Font(void* font) : font_(font) {}
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  void* get() const { return font_; }

 private:
  void* font_;
};

// The window from the form resource. Create, then Show; Close may come at any time.
class MainWindow {
 public:
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window (not visible) and calls events.OnCreate; shows it, calling events.OnShow
  // before it is visible; then processes messages until it has been closed. When Close was
  // called before the window became visible, it never does and Run returns at once.
  void Run(const MainWindowSettings& settings, MainWindowEvents& events);
  void Close();
  // Puts the text in place of the label's.
  void SetLabel(const Bytes& text);

  // The window, while it is on the screen; null otherwise. Owner of the modal boxes.
  void* VisibleWindow() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace selvane::platform::win32
