// The main window, the message box and the file dialogs, driven from inside their own message loops
// by a timer of the test's thread. They check what the program sets up in its windows, never which
// window holds the focus or the foreground at the time: another program may take them at any time.
#include <windows.h>
// After <windows.h>, which it needs.
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/form_resource.h"
#include "platform/win32/win32_internal.h"
#include "text/messages.h"

namespace selvane::platform::win32 {
namespace {

Bytes TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
  return text;
}

Bytes ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// The rectangle of a child in its parent's client coordinates.
RECT PlaceOf(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Takes the steps one by one, each from a tick of this thread's message loop at which `ready` finds
// a window: tests act on a modal window from inside its own loop.
class WhenReady {
 public:
  using Step = std::function<void(HWND)>;
  WhenReady(std::function<HWND()> ready, std::vector<Step> steps)
      : ready_(std::move(ready)), steps_(std::move(steps)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 20, Tick);
  }
  WhenReady(std::function<HWND()> ready, Step step)
      : WhenReady(std::move(ready), std::vector<Step>{std::move(step)}) {}
  ~WhenReady() {
    if (timer_ != 0)
      KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  WhenReady(const WhenReady&) = delete;
  WhenReady& operator=(const WhenReady&) = delete;

  bool acted() const { return next_ == steps_.size(); }

 private:
  static VOID CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WhenReady* self = current_;
    if (self == nullptr || self->acted())
      return;
    const HWND window = self->ready_();
    if (window == nullptr)
      return;
    const Step& step = self->steps_[self->next_++];
    if (self->acted()) {
      KillTimer(nullptr, self->timer_);
      self->timer_ = 0;
    }
    step(window);
  }

  static inline WhenReady* current_ = nullptr;
  std::function<HWND()> ready_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  UINT_PTR timer_ = 0;
};

// A window of this thread of the class, visible or at all; tests of other processes may have
// windows of the same class on the screen at the same time.
HWND ThreadWindow(const char* windowClass, bool visible) {
  struct Search {
    const char* windowClass;
    bool visible;
    HWND found;
  } search{windowClass, visible, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto& wanted = *reinterpret_cast<Search*>(data);
        if (ClassOf(window) != wanted.windowClass)
          return TRUE;
        if (wanted.visible && !IsWindowVisible(window))
          return TRUE;
        wanted.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// This thread's dialog, once it is on the screen.
HWND VisibleDialog() {
  return ThreadWindow("#32770", true);
}

MessageBoxSettings YesNoBox(const Bytes& message) {
  MessageBoxSettings settings;
  settings.caption = messages::kInformationCaption;
  settings.message = message;
  settings.icon = BoxIcon::kInformation;
  settings.buttons = {{messages::kYesButton, BoxAnswer::kYes},
                      {messages::kNoButton, BoxAnswer::kNo}};
  settings.enterAnswer = BoxAnswer::kYes;
  settings.escapeAnswer = BoxAnswer::kNo;
  return settings;
}

MessageBoxSettings OkBox() {
  MessageBoxSettings settings;
  settings.caption = messages::kErrorCaption;
  settings.message = messages::kUnsupportedFormat;
  settings.icon = BoxIcon::kError;
  settings.buttons = {{messages::kOkButton, BoxAnswer::kOk}};
  return settings;
}

// Keys go to the box itself, whichever control has the focus, if any: the box's loop hands them
// to the dialog manager all the same.
void PressKey(HWND dialog, WPARAM key) {
  PostMessageA(dialog, WM_KEYDOWN, key, 0);
}

// The windows that this thread asks to give the keyboard focus to, in order. Whether the focus
// gets there depends on the window in the foreground; the request is the box's own decision.
class FocusRequests {
 public:
  FocusRequests() : hook_(SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId())) {
    current_ = this;
  }
  ~FocusRequests() {
    if (hook_ != nullptr)
      UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  FocusRequests(const FocusRequests&) = delete;
  FocusRequests& operator=(const FocusRequests&) = delete;

  bool hooked() const { return hook_ != nullptr; }

  // The first window of the dialog, itself or one of its controls, that was asked for the focus.
  HWND FirstIn(HWND dialog) const {
    for (const HWND window : windows_) {
      if (window == dialog || IsChild(dialog, window))
        return window;
    }
    return nullptr;
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_SETFOCUS && current_ != nullptr)
      current_->windows_.push_back(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline FocusRequests* current_ = nullptr;
  HHOOK hook_;
  std::vector<HWND> windows_;
};

TEST(Win32MessageBoxTest, EachWayOfAnsweringGivesItsAnswer) {
  struct Case {
    const char* name;
    bool yesNo;
    std::function<void(HWND)> answer;
    BoxAnswer expected;
  };
  const auto enter = [](HWND dialog) { PressKey(dialog, VK_RETURN); };
  const auto escape = [](HWND dialog) { PressKey(dialog, VK_ESCAPE); };
  const auto closeButton = [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); };
  const auto accessKeyN = [](HWND dialog) { PostMessageA(dialog, WM_CHAR, 'n', 0); };
  const Case cases[] = {
      {"Yes/No, Enter", true, enter, BoxAnswer::kYes},
      {"Yes/No, Escape", true, escape, BoxAnswer::kNo},
      {"Yes/No, close button", true, closeButton, BoxAnswer::kClosed},
      {"Yes/No, access key N", true, accessKeyN, BoxAnswer::kNo},
      {"OK, Enter", false, enter, BoxAnswer::kOk},
      {"OK, Escape", false, escape, BoxAnswer::kOk},
      {"OK, close button", false, closeButton, BoxAnswer::kClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MessageBoxSettings settings =
        c.yesNo ? YesNoBox(messages::kAddNicknameQuestion) : OkBox();
    const WhenReady answer(VisibleDialog, c.answer);
    EXPECT_EQ(ShowBox(settings, nullptr), c.expected);
    EXPECT_TRUE(answer.acted());
  }
}

struct BoxSeen {
  Bytes caption;
  RECT window{};
  RECT client{};
  RECT icon{};
  RECT text{};
  Bytes message;
  std::vector<RECT> buttons;
  std::vector<Bytes> labels;
  std::vector<bool> isDefault;    // drawn as the default button
  std::vector<bool> isDefaultId;  // the one that the dialog manager gives Enter to
  std::vector<bool> getsFocus;    // the one that the box gives the focus to
  int baseUnitX = 0;
};

BoxSeen Look(HWND dialog, const FocusRequests& focus) {
  BoxSeen seen;
  const LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  const HWND focused = focus.FirstIn(dialog);
  seen.caption = TextOf(dialog);
  GetWindowRect(dialog, &seen.window);
  GetClientRect(dialog, &seen.client);
  for (const HWND child : Children(dialog)) {
    const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
    if (ClassOf(child) == "Button") {
      seen.buttons.push_back(PlaceOf(child));
      seen.labels.push_back(TextOf(child));
      seen.isDefault.push_back((style & 0x0F) == BS_DEFPUSHBUTTON);
      seen.isDefaultId.push_back(HIWORD(defId) == DC_HASDEFID &&
                                 LOWORD(defId) == GetDlgCtrlID(child));
      seen.getsFocus.push_back(focused == child);
      const HDC dc = GetDC(child);
      const HGDIOBJ previous =
          SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)));
      SIZE letters{};
      GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                            &letters);
      SelectObject(dc, previous);
      ReleaseDC(child, dc);
      seen.baseUnitX = (letters.cx / 26 + 1) / 2;
    } else if ((style & SS_TYPEMASK) == SS_ICON) {
      seen.icon = PlaceOf(child);
    } else {
      seen.text = PlaceOf(child);
      seen.message = TextOf(child);
    }
  }
  return seen;
}

TEST(Win32MessageBoxTest, TheBoxIsLaidOutAroundItsMessage) {
  // A line far wider than half the screen, then a short one after CR LF.
  Bytes longLine;
  for (int i = 0; i < 60; ++i)
    longLine += "word ";
  const Bytes message = longLine + "\r\n" + messages::kConversionDone;
  BoxSeen seen;
  {
    const FocusRequests focus;
    ASSERT_TRUE(focus.hooked());
    const WhenReady look(VisibleDialog, [&](HWND dialog) {
      seen = Look(dialog, focus);
      PressKey(dialog, VK_RETURN);
    });
    EXPECT_EQ(ShowBox(YesNoBox(message), nullptr), BoxAnswer::kYes);
  }
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

  EXPECT_EQ(seen.caption, messages::kInformationCaption);
  EXPECT_EQ(seen.message, message);
  EXPECT_LE(std::abs((seen.window.left + seen.window.right) - screenWidth), 1);
  EXPECT_LE(std::abs((seen.window.top + seen.window.bottom) - screenHeight), 1);
  // The message to the right of the icon, wrapped within half the screen.
  EXPECT_GE(seen.text.left, seen.icon.right);
  EXPECT_LE(seen.text.right - seen.text.left, screenWidth / 2);
  EXPECT_GT(seen.text.bottom - seen.text.top, 2 * (seen.icon.bottom - seen.icon.top) / 3);

  ASSERT_EQ(seen.labels, (std::vector<Bytes>{messages::kYesButton, messages::kNoButton}));
  EXPECT_EQ(seen.isDefault, (std::vector<bool>{true, false}));
  EXPECT_EQ(seen.isDefaultId, (std::vector<bool>{true, false}));
  EXPECT_EQ(seen.getsFocus, (std::vector<bool>{true, false}));
  for (const RECT& button : seen.buttons) {
    EXPECT_GE(button.right - button.left, MulDiv(50, seen.baseUnitX, 4));
    EXPECT_GE(button.top, seen.text.bottom);
  }
  // A centred row.
  const int rowMiddle = seen.buttons.front().left + seen.buttons.back().right;
  EXPECT_LE(std::abs(rowMiddle - seen.client.right), 1);
}

// Types a name into the file dialog's name box and confirms it.
WhenReady::Step Confirm(const Bytes& name) {
  return [name](HWND dialog) {
    SetDlgItemTextA(dialog, cmb13, name.c_str());
    SetDlgItemTextA(dialog, edt1, name.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
}

Bytes CurrentFolder() {
  char folder[MAX_PATH * 4] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

TEST(Win32FileDialogTest, TheOpenDialogShowsItsSettings) {
  Bytes title;
  std::vector<Bytes> filters;
  LRESULT selected = -1;
  bool readOnlyShown = true;
  Bytes fileName = "kept";
  {
    const WhenReady look(VisibleDialog, [&](HWND dialog) {
      title = TextOf(dialog);
      const HWND types = GetDlgItem(dialog, cmb1);
      const LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        char text[256] = {};
        SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        filters.push_back(text);
      }
      selected = SendMessageA(types, CB_GETCURSEL, 0, 0);
      const HWND readOnly = GetDlgItem(dialog, chx1);
      readOnlyShown = readOnly != nullptr && IsWindowVisible(readOnly);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(RunFileDialog(false, OpenDialogResource(), &fileName, nullptr));
    ASSERT_TRUE(look.acted());
  }
  EXPECT_EQ(fileName, "kept");
  EXPECT_EQ(title, messages::kOpenDialogTitle);
  std::vector<Bytes> descriptions;
  for (const FileFilter& filter : OpenDialogResource().filters) {
    descriptions.push_back(filter.description);
  }
  EXPECT_EQ(filters, descriptions);
  EXPECT_EQ(selected, 0);
  EXPECT_FALSE(readOnlyShown);
}

// Going to another folder in the dialog must not move the folder that relative paths of the
// command line are taken from.
TEST(Win32FileDialogTest, TheSaveDialogGivesAFullPathAndKeepsTheCurrentFolder) {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  Bytes other = temp;
  while (!other.empty() && other.back() == '\\')
    other.pop_back();
  const Bytes before = CurrentFolder();
  ASSERT_NE(before, other);

  FileDialogSettings settings = SaveDialogResource();
  Bytes fileName = kSaveDialogFileName;
  {
    const WhenReady answer(VisibleDialog, {Confirm(other), Confirm("MyBook")});
    ASSERT_TRUE(RunFileDialog(true, settings, &fileName, nullptr));
    EXPECT_TRUE(answer.acted());
  }
  EXPECT_EQ(fileName, other + "\\MyBook");
  EXPECT_EQ(CurrentFolder(), before);

  // The initial folder and name: confirming them as they stand.
  settings.initialFolder = other;
  fileName = kSaveDialogFileName;
  {
    const WhenReady answer(VisibleDialog,
                           [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); });
    ASSERT_TRUE(RunFileDialog(true, settings, &fileName, nullptr));
  }
  EXPECT_EQ(fileName, other + "\\AddressBook");
}

// The form resource's main window, with the events that a test gives it.
class FormEvents : public MainWindowEvents {
 public:
  std::function<void()> onShow;
  HWND createdWindow = nullptr;
  bool visibleAtCreate = true;
  bool visibleAtShow = true;

  void OnCreate() override {
    createdWindow = ThreadWindow("TfrmMain", false);
    visibleAtCreate = createdWindow != nullptr && IsWindowVisible(createdWindow);
  }
  void OnShow() override {
    visibleAtShow = createdWindow != nullptr && IsWindowVisible(createdWindow);
    if (onShow)
      onShow();
  }
};

HWND VisibleForm() {
  return ThreadWindow("TfrmMain", true);
}

TEST(Win32MainWindowTest, ClosedWhileBeingShownItNeverComesOnTheScreen) {
  MainWindow window;
  FormEvents events;
  events.onShow = [&] { window.Close(); };
  window.Run(MainWindowResource(), events);
  EXPECT_NE(events.createdWindow, nullptr);
  EXPECT_FALSE(events.visibleAtCreate);
  EXPECT_FALSE(events.visibleAtShow);
  EXPECT_FALSE(IsWindow(events.createdWindow));

  // The next window of the process still stays until the user closes it.
  FormEvents again;
  const WhenReady close(VisibleForm, [](HWND form) { PostMessageA(form, WM_CLOSE, 0, 0); });
  window.Run(MainWindowResource(), again);
  EXPECT_TRUE(close.acted());
}

TEST(Win32MainWindowTest, TheWindowIsBuiltFromTheFormResource) {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi != USER_DEFAULT_SCREEN_DPI)
    GTEST_SKIP() << "sizes are checked at 96 dpi";

  MainWindow window;
  FormEvents events;
  Bytes caption;
  RECT client{};
  LONG_PTR style = 0;
  RECT panel{};
  RECT label{};
  Bytes labelText;
  LOGFONTA font{};
  bool ownerWhileVisible = false;
  const WhenReady look(VisibleForm, [&](HWND form) {
    caption = TextOf(form);
    GetClientRect(form, &client);
    style = GetWindowLongPtrA(form, GWL_STYLE);
    const std::vector<HWND> panels = Children(form);
    if (panels.size() == 1) {
      panel = PlaceOf(panels[0]);
      const std::vector<HWND> labels = Children(panels[0]);
      if (labels.size() == 1) {
        label = PlaceOf(labels[0]);
        labelText = TextOf(labels[0]);
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(labels[0], WM_GETFONT, 0, 0)), sizeof font,
                   &font);
      }
    }
    ownerWhileVisible = window.VisibleWindow() == form;
    PostMessageA(form, WM_CLOSE, 0, 0);
  });
  window.Run(MainWindowResource(), events);
  ASSERT_TRUE(look.acted());
  EXPECT_EQ(window.VisibleWindow(), nullptr);

  EXPECT_EQ(caption, messages::kMainCaption);
  EXPECT_EQ(client.right, 210);
  EXPECT_EQ(client.bottom, 55);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(panel.left, 0);
  EXPECT_EQ(panel.top, 0);
  EXPECT_EQ(panel.right, 210);
  EXPECT_EQ(panel.bottom, 55);
  EXPECT_EQ(label.left, 8);
  EXPECT_EQ(label.top, 8);
  EXPECT_EQ(label.right - label.left, 146);
  EXPECT_EQ(label.bottom - label.top, 12);
  EXPECT_EQ(labelText, messages::kConvertingLabel);
  EXPECT_EQ(Bytes(font.lfFaceName), messages::kMainFontFace);
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_TRUE(ownerWhileVisible);
}

}  // namespace
}  // namespace selvane::platform::win32
