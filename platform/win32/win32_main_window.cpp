// The main window, built from the form resource: a dialog-like frame whose client area is filled
// by a flat panel, with the label and a progress bar on the panel, laid out around its texts at
// the window's resolution. The program is per-monitor aware (see the manifest), so the window is
// laid out again when it moves to a screen of another resolution.
//
// The run (OnShow) works on a thread of its own while this thread processes the window's
// messages: the alternative, handling messages between the pieces the reader reads, would leave
// the window frozen wherever no piece is read (the look at the source's character set, the
// conversion of a UTF-8 source, the copy of the existing book and its flush to the disk, the wait
// for another run that holds the book), and a user who drags the window would halt the run. What
// the run shows on the screen is sent to this thread, so that boxes and dialogs stay modal to the
// window as before.
//
// The end of the run is noticed from the run's own state, by the window's message loop and by its
// timer, never from a message posted to say so: a box the run shows may open inside a modal loop
// of the system (the user drags the window by its caption, or has its system menu open), and such
// a loop takes the messages it meets, the quit message of the window's end among them.
#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "platform/win32/resource_ids.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_layout.h"

namespace selvane::platform::win32 {
namespace {

constexpr char kFormClass[] = "TfrmMain";
constexpr char kPanelClass[] = "TPanel";
constexpr int kLabelId = 1;
constexpr int kProgressId = 2;

// A dialog-like frame: a caption with the close button only, not sizeable.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME;
constexpr UINT kLabelFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX;

constexpr UINT kCallMessage = WM_APP;       // lParam: the std::function to call
constexpr UINT kCloseMessage = WM_APP + 1;  // the program closes the window
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressInterval = 100;  // milliseconds
constexpr int kProgressRange = 1000;

HINSTANCE Instance() {
  return GetModuleHandleA(nullptr);
}

int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The functions that give sizes at a window's own resolution came with Windows 10; on older
// systems every window has the screen's resolution, and the system's sizes are at that one.
struct DpiFunctions {
  UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
  int(WINAPI* getSystemMetricsForDpi)(int, UINT) = nullptr;
  BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
  BOOL(WINAPI* adjustWindowRectExForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;

  static const DpiFunctions& Get() {
    static const DpiFunctions functions = [] {
      DpiFunctions loaded;
      const HMODULE user32 = GetModuleHandleA("user32.dll");
      if (user32 != nullptr) {
        Load(user32, "GetDpiForWindow", &loaded.getDpiForWindow);
        Load(user32, "GetSystemMetricsForDpi", &loaded.getSystemMetricsForDpi);
        Load(user32, "SystemParametersInfoForDpi", &loaded.systemParametersInfoForDpi);
        Load(user32, "AdjustWindowRectExForDpi", &loaded.adjustWindowRectExForDpi);
      }
      return loaded;
    }();
    return functions;
  }

 private:
  template <typename Function>
  static void Load(HMODULE module, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

int WindowDpi(HWND window) {
  const DpiFunctions& dpi = DpiFunctions::Get();
  if (dpi.getDpiForWindow != nullptr) {
    if (const UINT value = dpi.getDpiForWindow(window); value > 0)
      return static_cast<int>(value);
  }
  return ScreenDpi();
}

int MetricAt(int index, int dpi) {
  const DpiFunctions& functions = DpiFunctions::Get();
  if (functions.getSystemMetricsForDpi != nullptr)
    return functions.getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  return MulDiv(GetSystemMetrics(index), dpi, ScreenDpi());
}

// The frame around a client area of that size, at that resolution.
RECT FrameAround(int width, int height, int dpi) {
  RECT frame{0, 0, width, height};
  const DpiFunctions& functions = DpiFunctions::Get();
  if (functions.adjustWindowRectExForDpi != nullptr) {
    functions.adjustWindowRectExForDpi(&frame, kFormStyle, FALSE, kFormExStyle,
                                       static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  }
  return frame;
}

// The font of captions at that resolution.
HFONT CreateCaptionFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  const DpiFunctions& functions = DpiFunctions::Get();
  if (functions.systemParametersInfoForDpi != nullptr &&
      functions.systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                           static_cast<UINT>(dpi))) {
    return CreateFontIndirectW(&metrics.lfCaptionFont);
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return nullptr;
  metrics.lfCaptionFont.lfHeight = MulDiv(metrics.lfCaptionFont.lfHeight, dpi, ScreenDpi());
  return CreateFontIndirectW(&metrics.lfCaptionFont);
}

// The size of the text as the font draws it, lines wrapped at `maxWidth`.
Size MeasureText(HFONT font, const Bytes& text, int maxWidth, UINT format) {
  if (text.empty())
    return {};
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  RECT rect{0, 0, maxWidth, 0};
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The width of the work area of the screen that the window is on.
int WorkAreaWidth(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
    return GetSystemMetrics(SM_CXSCREEN);
  return monitor.rcWork.right - monitor.rcWork.left;
}

// A window class of this program, unregistered when it goes.
class WindowClass {
 public:
  WindowClass(const char* name, WNDPROC procedure) : name_(name) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Instance();
    // The program's own icon, which the caption and the taskbar show; a program built without
    // it (a test) has the system's.
    windowClass.hIcon = LoadIconA(Instance(), MAKEINTRESOURCEA(SELVANE_ICON));
    if (windowClass.hIcon == nullptr)
      windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    registered_ = RegisterClassExA(&windowClass) != 0;
  }
  ~WindowClass() {
    if (registered_)
      UnregisterClassA(name_, Instance());
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;

 private:
  const char* name_;
  bool registered_ = false;
};

// A window, destroyed when it goes unless it already was.
class Window {
 public:
  Window() = default;
  ~Window() { Destroy(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void Reset(HWND window) {
    Destroy();
    window_ = window;
  }
  HWND get() const { return window_; }
  // The system destroyed it (the user closed it).
  void Forget() { window_ = nullptr; }
  void Destroy() {
    if (window_ != nullptr)
      DestroyWindow(std::exchange(window_, nullptr));
  }

 private:
  HWND window_ = nullptr;
};

// An event that another thread sets, closed when it goes. Null where the system gave none.
class Event {
 public:
  Event() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

  HANDLE get() const { return event_.get(); }
  void Set() {
    if (event_.valid())
      SetEvent(event_.get());
  }

 private:
  Handle event_;
};

}  // namespace

Font::~Font() {
  if (font_ != nullptr)
    DeleteObject(static_cast<HFONT>(font_));
}

struct MainWindow::State {
  const MainWindowSettings* settings = nullptr;
  Window form;
  HWND panel = nullptr;
  HWND label = nullptr;
  HWND progress = nullptr;
  std::unique_ptr<Font> font;  // the label's, at the window's resolution
  Bytes labelText;
  int dpi = USER_DEFAULT_SCREEN_DPI;
  DWORD thread = 0;  // the window's
  std::atomic<bool> closeRequested = false;
  std::atomic<bool> visible = false;
  std::atomic<bool> runReturned = false;  // OnShow has returned, on its thread
  bool running = false;                   // OnShow works, as far as the window's thread has seen
  bool looping = false;                   // the message loop runs: destroying the window ends it
  std::atomic<std::uint64_t> read = 0;
  std::atomic<std::uint64_t> total = 0;
  int position = -1;  // the bar's, as last set

  // Lays the window out around its texts at its resolution; at the place the system suggests
  // where it moved to a screen of another resolution, else where it stands.
  void Arrange(const RECT* suggested) {
    const HWND window = form.get();
    if (window == nullptr)
      return;
    auto labelFont = std::make_unique<Font>(CreateFontA(
        MainFontHeight(*settings, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
        static_cast<DWORD>(settings->font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, settings->font.face.c_str()));
    const Font captionFont(CreateCaptionFont(dpi));

    MainWindowMetrics metrics;
    metrics.dpi = dpi;
    // A long text (a status naming a path) wraps at half the screen's width, as a box's does.
    metrics.label = MeasureText(
        static_cast<HFONT>(labelFont->get()), labelText,
        std::max(MulDiv(settings->labelWidth, dpi, settings->designDpi), WorkAreaWidth(window) / 2),
        kLabelFormat);
    metrics.caption =
        MeasureText(static_cast<HFONT>(captionFont.get()), settings->caption,
                    GetSystemMetrics(SM_CXVIRTUALSCREEN), DT_SINGLELINE | DT_NOPREFIX);
    const RECT bare = FrameAround(0, 0, dpi);
    metrics.frameWidth = bare.right - bare.left;
    // The caption's icon and its close button, each with room around it.
    metrics.captionRoom =
        metrics.frameWidth + 2 * MetricAt(SM_CXSMICON, dpi) + MetricAt(SM_CXSIZE, dpi);
    const MainWindowLayout layout = LayOutMainWindow(*settings, metrics);

    if (label != nullptr) {
      SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont->get()), FALSE);
      MoveWindow(label, layout.label.left, layout.label.top, layout.label.width,
                 layout.label.height, TRUE);
    }
    font = std::move(labelFont);  // the label no longer uses the previous one
    if (progress != nullptr) {
      MoveWindow(progress, layout.progress.left, layout.progress.top, layout.progress.width,
                 layout.progress.height, TRUE);
    }
    const RECT frame = FrameAround(layout.client.width, layout.client.height, dpi);
    SetWindowPos(window, nullptr, suggested != nullptr ? suggested->left : 0,
                 suggested != nullptr ? suggested->top : 0, frame.right - frame.left,
                 frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (suggested != nullptr ? 0 : SWP_NOMOVE));
    InvalidateRect(window, nullptr, TRUE);
  }

  // Once OnShow has returned: the bar shows the end, the window may be closed, and goes where the
  // run closed it. For the window's thread, in whichever loop it is.
  void NoticeRunEnd() {
    if (!running || !runReturned)
      return;
    running = false;
    const HWND window = form.get();
    if (window == nullptr)
      return;
    KillTimer(window, kProgressTimer);
    ShowProgress();
    EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    if (closeRequested)
      DestroyWindow(window);
  }

  void ShowProgress() {
    const std::uint64_t of = total;
    if (progress == nullptr || of == 0)
      return;
    const std::uint64_t done = std::min<std::uint64_t>(read, of);
    const int now = static_cast<int>(static_cast<long double>(done) * kProgressRange / of);
    if (now == position)
      return;
    position = now;
    SendMessageA(progress, PBM_SETPOS, static_cast<WPARAM>(now), 0);
  }

  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (state == nullptr)
      return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
      case kCallMessage:
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
      case kCloseMessage:
        if (!state->running)
          DestroyWindow(window);
        return 0;
      case WM_TIMER:
        // Also inside a modal loop of the system, which dispatches the timer's ticks.
        if (wParam == kProgressTimer) {
          state->ShowProgress();
          state->NoticeRunEnd();
        }
        return 0;
      case WM_CLOSE:
        // The run cannot be stopped halfway; the window goes when it ends.
        if (state->running)
          return 0;
        break;
      case WM_DPICHANGED:
        state->dpi = HIWORD(wParam);
        state->Arrange(reinterpret_cast<const RECT*>(lParam));
        return 0;
      case WM_SIZE:
        // The panel is aligned to the client area.
        if (state->panel != nullptr)
          MoveWindow(state->panel, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
      case WM_DESTROY:
        state->form.Forget();
        state->visible = false;
        // Ends a modal loop of the system that may run beneath ours (a drag that goes on after
        // the last box); our loop does not wait for it.
        if (state->looping)
          PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
};

MainWindow::MainWindow() : state_(std::make_unique<State>()) {}
MainWindow::~MainWindow() = default;

void MainWindow::Run(const MainWindowSettings& settings, MainWindowEvents& events) {
  State& state = *state_;
  state.settings = &settings;
  state.closeRequested = false;
  state.runReturned = false;
  state.thread = GetCurrentThreadId();
  state.labelText = settings.labelCaption;
  state.read = 0;
  state.total = 0;
  state.position = -1;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const WindowClass formClass(kFormClass, &State::FormProc);
  // The panel only paints its face.
  const WindowClass panelClass(kPanelClass, DefWindowProcA);
  // Declared after the classes, so that the window goes before them, and its font after it.
  struct DestroyOnExit {
    State& owner;
    ~DestroyOnExit() {
      owner.visible = false;
      owner.looping = false;
      owner.running = false;
      owner.panel = nullptr;
      owner.label = nullptr;
      owner.progress = nullptr;
      owner.form.Destroy();
      owner.font.reset();
    }
  } destroyOnExit{state};

  state.form.Reset(CreateWindowExA(kFormExStyle, kFormClass, settings.caption.c_str(), kFormStyle,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, Instance(),
                                   &state));
  const HWND form = state.form.get();
  if (form == nullptr) {
    // No window to keep responsive: the work is done all the same.
    events.OnCreate();
    if (!state.closeRequested)
      events.OnShow();
    return;
  }
  // Panel1: no bevel, so it shows as the plain face of the window.
  state.panel = CreateWindowExA(0, kPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                0, 0, form, nullptr, Instance(), nullptr);
  state.label = CreateWindowExA(
      0, "STATIC", settings.labelCaption.c_str(),
      WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, 0, 0, 0, state.panel,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), Instance(), nullptr);
  if (settings.progressHeight > 0) {
    state.progress = CreateWindowExA(
        0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 0, state.panel,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressId)), Instance(), nullptr);
    SendMessageA(state.progress, PBM_SETRANGE32, 0, kProgressRange);
  }
  state.dpi = WindowDpi(form);
  state.Arrange(nullptr);

  events.OnCreate();
  if (state.closeRequested || state.form.get() == nullptr)
    return;
  ShowWindow(form, SW_SHOWDEFAULT);
  UpdateWindow(form);
  state.visible = true;
  state.looping = true;
  state.running = true;
  EnableMenuItem(GetSystemMenu(form, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  SetTimer(form, kProgressTimer, kProgressInterval, nullptr);
  Event runEnd;
  std::thread run([&events, &state, &runEnd] {
    events.OnShow();
    state.runReturned = true;
    runEnd.Set();
  });
  // Until the run has returned and the window has gone, whatever modal loop took the messages
  // meanwhile; the quit message of the window's end is not waited for.
  MSG message;
  for (;;) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT)
        continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    state.NoticeRunEnd();
    if (state.runReturned && state.form.get() == nullptr)
      break;
    // Once the run has returned, only the window's messages are waited for.
    const HANDLE end = runEnd.get();
    const DWORD handles = end != nullptr && !state.runReturned ? 1 : 0;
    MsgWaitForMultipleObjectsEx(handles, &end, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  // Where no modal loop took it, the quit message stays for no later window of this thread.
  PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  run.join();
}

void MainWindow::Close() {
  State& state = *state_;
  state.closeRequested = true;
  if (state.visible)
    PostMessageA(state.form.get(), kCloseMessage, 0, 0);
}

void MainWindow::SetLabel(const Bytes& text) {
  OnWindowThread([this, &text] {
    State& state = *state_;
    state.labelText = text;
    if (state.label == nullptr)
      return;
    SetWindowTextA(state.label, text.c_str());
    state.Arrange(nullptr);
  });
}

void MainWindow::SetProgress(std::uint64_t read, std::uint64_t total) {
  state_->read = read;
  state_->total = total;
}

void MainWindow::OnWindowThread(const std::function<void()>& call) {
  const HWND form = state_->form.get();
  if (form == nullptr || GetCurrentThreadId() == state_->thread) {
    call();
    return;
  }
  SendMessageA(form, kCallMessage, 0, reinterpret_cast<LPARAM>(&call));
}

void* MainWindow::VisibleWindow() const {
  return state_->visible ? state_->form.get() : nullptr;
}

}  // namespace selvane::platform::win32
