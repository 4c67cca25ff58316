// The main window, built from the form resource: an overlapped window whose client area is filled
// by a flat panel, with one label on the panel.
#include <windows.h>

#include <utility>

#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_layout.h"

namespace selvane::platform::win32 {
namespace {

constexpr char kFormClass[] = "TfrmMain";
constexpr char kPanelClass[] = "TPanel";
constexpr int kLabelId = 1;

HINSTANCE Instance() {
  return GetModuleHandleA(nullptr);
}

int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// A window class of this program, unregistered when it goes.
class WindowClass {
 public:
  WindowClass(const char* name, WNDPROC procedure) : name_(name) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Instance();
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

}  // namespace

Font::~Font() {
  if (font_ != nullptr)
    DeleteObject(static_cast<HFONT>(font_));
}

struct MainWindow::State {
  Window form;
  HWND panel = nullptr;
  HWND label = nullptr;
  bool closeRequested = false;
  bool visible = false;
  bool looping = false;  // the message loop runs: destroying the window ends it

  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
      case WM_SIZE:
        // The panel is aligned to the client area.
        if (state != nullptr && state->panel != nullptr) {
          MoveWindow(state->panel, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        }
        return 0;
      case WM_DESTROY:
        if (state != nullptr) {
          state->form.Forget();
          state->visible = false;
          if (state->looping)
            PostQuitMessage(0);
        }
        return 0;
      default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
  }
};

MainWindow::MainWindow() : state_(std::make_unique<State>()) {}
MainWindow::~MainWindow() = default;

void MainWindow::Run(const MainWindowSettings& settings, MainWindowEvents& events) {
  State& state = *state_;
  state.closeRequested = false;
  const WindowClass formClass(kFormClass, &State::FormProc);
  // The panel only paints its face.
  const WindowClass panelClass(kPanelClass, DefWindowProcA);

  const MainWindowLayout layout = LayOutMainWindow(settings, ScreenDpi());
  const Font font(CreateFontA(layout.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              static_cast<DWORD>(settings.font.charset), OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              settings.font.face.c_str()));
  // Declared after the classes and the font, so that the window goes before them.
  struct DestroyOnExit {
    State& owner;
    ~DestroyOnExit() {
      owner.visible = false;
      owner.looping = false;
      owner.panel = nullptr;
      owner.label = nullptr;
      owner.form.Destroy();
    }
  } destroyOnExit{state};

  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, layout.client.width, layout.client.height};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  state.form.Reset(CreateWindowExA(0, kFormClass, settings.caption.c_str(), kStyle, CW_USEDEFAULT,
                                   CW_USEDEFAULT, frame.right - frame.left,
                                   frame.bottom - frame.top, nullptr, nullptr, Instance(), &state));
  const HWND form = state.form.get();
  if (form != nullptr) {
    // Panel1: no bevel, so it shows as the plain face of the window.
    state.panel = CreateWindowExA(0, kPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  layout.client.width, layout.client.height, form, nullptr,
                                  Instance(), nullptr);
    const HWND label = CreateWindowExA(
        0, "STATIC", settings.labelCaption.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP,
        layout.label.left, layout.label.top, layout.label.width, layout.label.height, state.panel,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), Instance(), nullptr);
    state.label = label;
    if (label != nullptr && font.get() != nullptr) {
      SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    }
  }

  events.OnCreate();
  events.OnShow();
  if (!state.closeRequested && form != nullptr && state.form.get() != nullptr) {
    ShowWindow(form, SW_SHOWDEFAULT);
    UpdateWindow(form);
    state.visible = true;
    state.looping = true;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void MainWindow::Close() {
  state_->closeRequested = true;
  if (state_->visible && state_->form.get() != nullptr) {
    PostMessageA(state_->form.get(), WM_CLOSE, 0, 0);
  }
}

void MainWindow::SetLabel(const Bytes& text) {
  if (state_->label != nullptr)
    SetWindowTextA(state_->label, text.c_str());
}

void* MainWindow::VisibleWindow() const {
  return state_->visible ? state_->form.get() : nullptr;
}

}  // namespace selvane::platform::win32
