// The main window, the message box and the file dialogs, driven from inside their own message loops
// by a timer of the test's thread. They check what the program sets up in its windows, never which
// window holds the focus or the foreground at the time: another program may take them at any time.
#include <windows.h>
// After <windows.h>, which they need.
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/form_resource.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_platform.h"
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
  std::function<void()> onCreate;
  HWND createdWindow = nullptr;
  bool visibleAtCreate = true;
  bool shown = false;

  void OnCreate() override {
    createdWindow = ThreadWindow("TfrmMain", false);
    visibleAtCreate = createdWindow != nullptr && IsWindowVisible(createdWindow);
    if (onCreate)
      onCreate();
  }
  void OnShow() override { shown = true; }
};

HWND VisibleForm() {
  return ThreadWindow("TfrmMain", true);
}

// The window's close button works: no run is at work.
bool Closable(HWND form) {
  return (GetMenuState(GetSystemMenu(form, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) == 0;
}

// The form once its run has ended and the user may close it.
HWND IdleForm() {
  const HWND form = VisibleForm();
  return form != nullptr && Closable(form) ? form : nullptr;
}

HWND ChildOfClass(HWND parent, const char* windowClass) {
  for (const HWND child : Children(parent)) {
    if (ClassOf(child) == windowClass)
      return child;
    if (const HWND found = ChildOfClass(child, windowClass))
      return found;
  }
  return nullptr;
}

HWND LabelOf(HWND form) {
  return ChildOfClass(form, "Static");
}
HWND ProgressOf(HWND form) {
  return ChildOfClass(form, PROGRESS_CLASSA);
}
int PositionOf(HWND form) {
  const HWND bar = ProgressOf(form);
  return bar != nullptr ? static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)) : -1;
}

// A rectangle in the form's client coordinates.
RECT InForm(HWND form, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The size of the text as the window's own font draws it, wrapped at `width`.
SIZE DrawnSize(HWND window, const Bytes& text, int width, UINT format) {
  const HDC dc = GetDC(window);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  RECT rect{0, 0, width, 0};
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The label shows the whole of its text, and it and the progress bar lie inside the window.
void ExpectLabelFits(HWND form) {
  const HWND label = LabelOf(form);
  ASSERT_NE(label, nullptr);
  const RECT place = InForm(form, label);
  const SIZE text = DrawnSize(label, TextOf(label), place.right - place.left,
                              DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  EXPECT_LE(text.cx, place.right - place.left);
  EXPECT_LE(text.cy, place.bottom - place.top);
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_GE(place.left, 0);
  EXPECT_LE(place.right, client.right);
  const HWND bar = ProgressOf(form);
  ASSERT_NE(bar, nullptr);
  const RECT progress = InForm(form, bar);
  EXPECT_GE(progress.top, place.bottom);
  EXPECT_LE(progress.right, client.right);
  EXPECT_LE(progress.bottom, client.bottom);
}

TEST(Win32MainWindowTest, ClosedWhileBeingCreatedItNeverComesOnTheScreen) {
  MainWindow window;
  FormEvents events;
  events.onCreate = [&] { window.Close(); };
  window.Run(MainWindowResource(), events);
  EXPECT_NE(events.createdWindow, nullptr);
  EXPECT_FALSE(events.visibleAtCreate);
  EXPECT_FALSE(events.shown);
  EXPECT_FALSE(IsWindow(events.createdWindow));

  // A window whose run does not close it stays until the user closes it.
  FormEvents again;
  const WhenReady close(IdleForm, [](HWND form) { PostMessageA(form, WM_CLOSE, 0, 0); });
  window.Run(MainWindowResource(), again);
  EXPECT_TRUE(again.shown);
  EXPECT_TRUE(close.acted());
}

// A run that takes its next step only when the test lets it, from the thread the window runs it
// on; what it shows goes through the Windows platform.
class HeldRun : public MainWindowEvents {
 public:
  explicit HeldRun(Platform& system)
      : system_(system), next_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~HeldRun() override { CloseHandle(next_); }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  static inline const Bytes kStatus = Bytes(messages::kConvertingLabel) +
                                      " C:\\Users\\someone\\AppData\\Roaming\\Selvane\\"
                                      "a rather long folder name\\AddressBook";

  void Next() { SetEvent(next_); }

  void OnCreate() override {}
  void OnShow() override {
    showThread = GetCurrentThreadId();
    for (const std::uint64_t read : {0, 1000, 3000}) {
      system_.ShowProgress(read, 4000);
      Hold();
    }
    system_.ShowStatus(kStatus);
    Hold();
    answer = system_.ShowMessageBox(OkBox());
    system_.CloseMainWindow();
  }

  DWORD showThread = 0;
  BoxAnswer answer = BoxAnswer::kClosed;

 private:
  // Bounded, so that a test that fails does not hang.
  void Hold() { WaitForSingleObject(next_, 10000); }

  Platform& system_;
  HANDLE next_;
};

// While the run works the window is on the screen and painted, its progress bar rises, its label
// shows the run's status, and it can be moved; the run's box belongs to it; the window goes when
// the run ends.
TEST(Win32MainWindowTest, TheWindowShowsTheRunWhileItWorks) {
  const std::unique_ptr<Platform> system = MakeWin32Platform();
  HeldRun run(*system);
  struct Seen {
    bool painted = false;
    bool closable = true;
    Bytes label;
    std::vector<int> positions;
    RECT movedTo{};
    RECT wanted{};
    Bytes status;
    HWND boxOwner = nullptr;
    bool formEnabledUnderBox = true;
  } seen;
  HWND form = nullptr;
  std::size_t stage = 0;
  // Each stage waits for what the run's step shows.
  const std::vector<std::function<bool(HWND)>> shows = {
      [](HWND f) { return PositionOf(f) == 0; },
      [](HWND f) { return PositionOf(f) == 250; },
      [](HWND f) { return PositionOf(f) == 750; },
      [](HWND f) { return TextOf(LabelOf(f)) == HeldRun::kStatus; },
      [](HWND) { return VisibleDialog() != nullptr; },
  };
  const auto ready = [&]() -> HWND {
    const HWND visible = VisibleForm();
    if (visible == nullptr || stage >= shows.size() || !shows[stage](visible))
      return nullptr;
    form = visible;
    ++stage;
    return stage == shows.size() ? VisibleDialog() : visible;
  };
  const WhenReady look(
      ready,
      {[&](HWND f) {
         seen.painted = !GetUpdateRect(f, nullptr, FALSE);
         seen.closable = Closable(f);
         seen.label = TextOf(LabelOf(f));
         seen.positions.push_back(PositionOf(f));
         run.Next();
       },
       [&](HWND f) {
         seen.positions.push_back(PositionOf(f));
         RECT before{};
         GetWindowRect(f, &before);
         seen.wanted = {before.left + 40, before.top + 30, before.right + 40, before.bottom + 30};
         SetWindowPos(f, nullptr, seen.wanted.left, seen.wanted.top, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         GetWindowRect(f, &seen.movedTo);
         run.Next();
       },
       [&](HWND f) {
         seen.positions.push_back(PositionOf(f));
         run.Next();
       },
       [&](HWND f) {
         seen.status = TextOf(LabelOf(f));
         ExpectLabelFits(f);
         run.Next();
       },
       [&](HWND box) {
         seen.boxOwner = GetWindow(box, GW_OWNER);
         seen.formEnabledUnderBox = IsWindowEnabled(form) != FALSE;
         PressKey(box, VK_RETURN);
       }});
  system->RunMainWindow(MainWindowResource(), run);
  ASSERT_TRUE(look.acted());

  EXPECT_NE(run.showThread, GetCurrentThreadId());
  EXPECT_TRUE(seen.painted);
  EXPECT_FALSE(seen.closable);  // a run cannot be stopped halfway
  EXPECT_EQ(seen.label, messages::kConvertingLabel);
  EXPECT_EQ(seen.positions, (std::vector<int>{0, 250, 750}));
  EXPECT_EQ(seen.movedTo.left, seen.wanted.left);
  EXPECT_EQ(seen.movedTo.top, seen.wanted.top);
  EXPECT_EQ(seen.status, HeldRun::kStatus);
  EXPECT_EQ(seen.boxOwner, form);
  EXPECT_FALSE(seen.formEnabledUnderBox);
  EXPECT_EQ(run.answer, BoxAnswer::kOk);
  EXPECT_FALSE(IsWindow(form));
}

// A run that shows its box once the test lets it, then closes the window.
class BoxWhenLet : public MainWindowEvents {
 public:
  explicit BoxWhenLet(Platform& system)
      : system_(system), let_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~BoxWhenLet() override { CloseHandle(let_); }
  BoxWhenLet(const BoxWhenLet&) = delete;
  BoxWhenLet& operator=(const BoxWhenLet&) = delete;

  void Let() { SetEvent(let_); }

  void OnCreate() override {}
  void OnShow() override {
    WaitForSingleObject(let_, 10000);  // bounded, so that a test that fails does not hang
    answer = system_.ShowMessageBox(OkBox());
    system_.CloseMainWindow();
  }

  BoxAnswer answer = BoxAnswer::kClosed;

 private:
  Platform& system_;
  HANDLE let_;
};

// Ends the message loop of this thread where the window's own loop would wait for ever; gone
// with it.
class LoopGuard {
 public:
  LoopGuard() : timer_(SetTimer(nullptr, 0, 20000, Fire)) { fired_ = false; }
  ~LoopGuard() { KillTimer(nullptr, timer_); }
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;

  bool fired() const { return fired_; }

 private:
  static VOID CALLBACK Fire(HWND, UINT, UINT_PTR, DWORD) {
    fired_ = true;
    PostQuitMessage(0);
  }
  static inline bool fired_ = false;
  UINT_PTR timer_;
};

DWORD GuiFlags() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) ? info.flags : 0;
}

// The box at the end of the run opens while a modal loop of the system runs, one that the user
// began meanwhile (a move of the window, its system menu), and which may run on once the box has
// been answered. The window's loop ends all the same, with the run.
TEST(Win32MainWindowTest, TheWindowEndsWithTheRunInsideAModalLoopOfTheSystem) {
  struct Case {
    const char* name;
    WPARAM command;
    LPARAM argument;
    DWORD inLoop;  // what the thread's state shows while the loop runs
  } const cases[] = {
      {"a move by the keyboard", SC_MOVE, 0, GUI_INMOVESIZE},
      {"the system menu", SC_KEYMENU, ' ', GUI_INMENUMODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Platform> system = MakeWin32Platform();
    BoxWhenLet run(*system);
    HWND form = nullptr;
    int stage = 0;
    // The window on the screen, then the system's loop running, then the run's box.
    const auto ready = [&]() -> HWND {
      switch (stage) {
        case 0:
          return VisibleForm();
        case 1:
          return (GuiFlags() & c.inLoop) != 0 ? form : nullptr;
        default:
          return VisibleDialog();
      }
    };
    const WhenReady look(ready, {[&](HWND f) {
                                   form = f;
                                   stage = 1;
                                   PostMessageA(f, WM_SYSCOMMAND, c.command, c.argument);
                                 },
                                 [&](HWND) {
                                   stage = 2;
                                   run.Let();
                                 },
                                 [](HWND box) { PressKey(box, VK_RETURN); }});
    const LoopGuard guard;
    system->RunMainWindow(MainWindowResource(), run);
    EXPECT_FALSE(guard.fired()) << "the window's loop did not end with the run";
    ASSERT_TRUE(look.acted());
    EXPECT_EQ(run.answer, BoxAnswer::kOk);
    EXPECT_FALSE(IsWindow(form));
  }
}

// The screen's resolution of the Wine session for the processes started while it stands; the
// one before comes back when it goes.
class ScreenResolution {
 public:
  explicit ScreenResolution(DWORD dpi) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof previous_;
    hadValue_ = RegQueryValueExA(key_, kValue, nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
    RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  }
  ~ScreenResolution() {
    if (key_ == nullptr)
      return;
    if (hadValue_) {
      RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_),
                     sizeof previous_);
    } else {
      RegDeleteValueA(key_, kValue);
    }
    RegCloseKey(key_);
  }
  ScreenResolution(const ScreenResolution&) = delete;
  ScreenResolution& operator=(const ScreenResolution&) = delete;

 private:
  static constexpr char kValue[] = "LogPixels";
  HKEY key_ = nullptr;
  DWORD previous_ = 0;
  bool hadValue_ = false;
};

constexpr char kDpiVariable[] = "SELVANE_TEST_DPI";

// Runs the tests of the filter in a new process of this program, with the variable telling them
// the resolution; gives its exit code.
DWORD RunAtResolution(const char* filter, int dpi) {
  char program[MAX_PATH * 2] = {};
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string commandLine = "\"" + Bytes(program) + "\" --gtest_filter=" + filter;
  SetEnvironmentVariableA(kDpiVariable, std::to_string(dpi).c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableA(kDpiVariable, nullptr);
  if (!started)
    return static_cast<DWORD>(-1);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// The layout at each resolution, each in a process of its own: a process takes the screen's
// resolution when it starts.
TEST(Win32MainWindowTest, TheWindowFitsItsTextsAt96And120And144Dpi) {
  for (const int dpi : {96, 120, 144}) {
    SCOPED_TRACE(dpi);
    const ScreenResolution resolution(static_cast<DWORD>(dpi));
    EXPECT_EQ(RunAtResolution("Win32MainWindowAtResolutionTest.*", dpi), 0u);
  }
}

TEST(Win32MainWindowAtResolutionTest, TitleAndLabelFitTheirPlaces) {
  const char* wanted = std::getenv(kDpiVariable);
  if (wanted == nullptr)
    GTEST_SKIP() << "started by TheWindowFitsItsTextsAt96And120And144Dpi";
  const int dpi = std::atoi(wanted);
  const HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi);
  ReleaseDC(nullptr, screen);

  MainWindow window;
  FormEvents events;
  Bytes caption;
  RECT frame{};
  RECT client{};
  LONG_PTR style = 0;
  RECT label{};
  Bytes labelText;
  LOGFONTA font{};
  SIZE title{};
  const WhenReady look(IdleForm, [&](HWND form) {
    caption = TextOf(form);
    GetWindowRect(form, &frame);
    GetClientRect(form, &client);
    style = GetWindowLongPtrA(form, GWL_STYLE);
    const HWND labelWindow = LabelOf(form);
    if (labelWindow != nullptr) {
      label = InForm(form, labelWindow);
      labelText = TextOf(labelWindow);
      GetObjectA(reinterpret_cast<HFONT>(SendMessageA(labelWindow, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    }
    ExpectLabelFits(form);
    // The title in the caption's font.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT captionFont = CreateFontIndirectA(&metrics.lfCaptionFont);
    const HDC dc = GetDC(form);
    const HGDIOBJ previous = SelectObject(dc, captionFont);
    GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &title);
    SelectObject(dc, previous);
    ReleaseDC(form, dc);
    DeleteObject(captionFont);
    PostMessageA(form, WM_CLOSE, 0, 0);
  });
  window.Run(MainWindowResource(), events);
  ASSERT_TRUE(look.acted());

  EXPECT_EQ(caption, messages::kMainCaption);
  // A dialog's frame: neither sizeable nor to be minimised or maximised.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  // The whole title beside the caption's icon and close button, within the frame.
  const int frameWidth = (frame.right - frame.left) - client.right;
  EXPECT_GE(frame.right - frame.left, title.cx + 2 * GetSystemMetrics(SM_CXSMICON) +
                                          GetSystemMetrics(SM_CXSIZE) + frameWidth);
  // The design, scaled.
  EXPECT_GE(client.right, MulDiv(210, dpi, 96));
  EXPECT_GE(client.bottom, MulDiv(55, dpi, 96));
  EXPECT_EQ(label.left, MulDiv(8, dpi, 96));
  EXPECT_EQ(label.top, MulDiv(8, dpi, 96));
  EXPECT_EQ(labelText, messages::kConvertingLabel);
  EXPECT_EQ(Bytes(font.lfFaceName), messages::kMainFontFace);
  EXPECT_EQ(font.lfHeight, -MulDiv(12, dpi, 96));
  EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
}

}  // namespace
}  // namespace selvane::platform::win32
