// The pieces of the Windows platform, shared between its source files. Window handles pass
// through here as `void*` (an HWND), so that no header of the tool needs <windows.h>.
#pragma once

#include <cstdint>
#include <functional>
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
// Opens the key under HKEY_CURRENT_USER to read it; null where it is absent or refused.
std::unique_ptr<RegistryKey> OpenCurrentUserKey(const Bytes& path);

// The lead-byte ranges of the ANSI code page; empty without double-byte support.
std::vector<ByteRange> AnsiLeadByteRanges();

// A handle of the system's (a HANDLE: a file, an event), closed when it goes. Null and
// INVALID_HANDLE_VALUE, which the system gives for none as the kind of object goes, are none.
class Handle {
 public:
  explicit Handle(void* handle) : handle_(handle) {}
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const;
  void* get() const { return handle_; }
  // Closes it now: false, with the system's last error, where that fails.
  bool Close();

 private:
  void* handle_;
};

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

// The window from the form resource, with a progress bar below its label. Close, SetLabel,
// SetProgress and OnWindowThread may be called from any thread.
class MainWindow {
 public:
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window (not visible) and calls events.OnCreate. Unless Close was called by
  // then, shows and paints the window, calls events.OnShow on a thread of its own and processes
  // messages, so that the window repaints, moves and shows the progress while OnShow works; the
  // user cannot close it meanwhile. Returns once the window has been closed and OnShow has
  // returned. A Close during OnShow takes effect when OnShow returns.
  void Run(const MainWindowSettings& settings, MainWindowEvents& events);
  void Close();
  // Puts the text in place of the label's; the window grows to fit it.
  void SetLabel(const Bytes& text);
  // The share of the source read; the bar shows it at most ten times a second.
  void SetProgress(std::uint64_t read, std::uint64_t total);
  // Makes the call on the window's thread, and waits for it: what the run shows on the screen
  // (a box, a dialog) belongs to that thread, whose window it disables while it is open.
  void OnWindowThread(const std::function<void()>& call);

  // The window, while it is on the screen; null otherwise. Owner of the modal boxes. For the
  // window's thread.
  void* VisibleWindow() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace selvane::platform::win32
