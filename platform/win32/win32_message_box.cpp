// The message box: a small modal dialog laid out from the message font of the system, in the
// manner of the classic form framework's message dialog. Sizes are in dialog units of that font.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_layout.h"

namespace selvane::platform::win32 {
namespace {

// Button i gets the id 100 + i, so BoxProc finds the index again by subtraction; the row stays
// clear of IDCANCEL and of the two ids below.
constexpr int kFirstButtonId = 100;
constexpr int kIconId = 10;
constexpr int kTextId = 11;

// The screen's device context with a font selected into it, for measuring texts.
class ScreenContext {
 public:
  explicit ScreenContext(HFONT font) : dc_(GetDC(nullptr)) { previous_ = SelectObject(dc_, font); }
  ~ScreenContext() {
    // The font has to leave the context before its owner may delete it, so the earlier one goes
    // back in first.
    SelectObject(dc_, previous_);
    ReleaseDC(nullptr, dc_);
  }
  ScreenContext(const ScreenContext&) = delete;
  ScreenContext& operator=(const ScreenContext&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The caller owns the font. Null means that the system gave no metrics or no font; AddControl then
// leaves the controls with their default one.
HFONT CreateMessageFont() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return nullptr;
  }
  return CreateFontIndirectA(&metrics.lfMessageFont);
}

// These flags follow what the static control does when it draws the message with SS_LEFT and
// SS_NOPREFIX: wrap at words, expand tabs, show an ampersand as it is. If the two differed, the
// measured box would not fit the text.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

// Lives on the stack of ShowBox for as long as the modal dialog runs; the window keeps only a
// pointer to it, and settings is a reference to the caller's object.
struct BoxState {
  const MessageBoxSettings& settings;
  Bytes message;
  HFONT font;
  BoxLayout layout;
};

Size MeasureText(HDC dc, const Bytes& text, int maxWidth, UINT format) {
  RECT rect{0, 0, maxWidth, 0};
  if (text.empty())
    return {};
  // DT_CALCRECT draws nothing: it sets the rectangle to the extent of the text, wrapped at
  // maxWidth if the format breaks words.
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

BoxLayout Measure(const MessageBoxSettings& settings, const Bytes& message, HFONT font) {
  ScreenContext dc(font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc.get(), &metrics);
  // The average width of the letters, as the system measures a font's dialog base unit.
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE letters{};
  GetTextExtentPoint32A(dc.get(), kLetters, 52, &letters);

  BoxMetrics box;
  // Half of the width per letter pair, rounded up: 338 pixels for the 52 letters give 338 / 26 =
  // 13, then (13 + 1) / 2 = 7 for an average of 6.5.
  box.baseUnitX = (letters.cx / 26 + 1) / 2;
  box.baseUnitY = metrics.tmHeight;
  box.icon = {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  // Longer lines wrap at half the screen's width.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  box.text = MeasureText(dc.get(), message, screenWidth / 2, kTextFormat);
  for (const BoxButton& button : settings.buttons) {
    // Without DT_NOPREFIX an ampersand counts as the mark of an access key, as the button draws
    // it, and adds no width.
    box.buttonTexts.push_back(MeasureText(dc.get(), button.label, screenWidth, DT_SINGLELINE));
  }
  return LayOutBox(box);
}

HWND AddControl(HWND dialog, const char* windowClass, const char* text, DWORD style,
                const Rect& place, int id, HFONT font) {
  // For a child window the menu argument carries the control's id, which WM_COMMAND and GetDlgItem
  // use later.
  const HWND control = CreateWindowExA(
      0, windowClass, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top, place.width,
      place.height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), nullptr);
  if (control != nullptr && font != nullptr) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return control;
}

void SetUp(HWND dialog, BoxState& box) {
  const MessageBoxSettings& settings = box.settings;
  SetWindowTextA(dialog, settings.caption.Flat().c_str());

  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE));
  // The layout gives the client area, but SetWindowPos wants the whole window. The adjusted
  // rectangle starts at negative coordinates, so the size is the difference of its edges: a client
  // width of 300 with 3 pixels of frame runs from -3 to 303, which makes 306.
  RECT frame{0, 0, box.layout.client.width, box.layout.client.height};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);

  const HWND icon =
      AddControl(dialog, "STATIC", nullptr, SS_ICON, box.layout.icon, kIconId, nullptr);
  // Every icon setting other than kError shows the information sign. Both are shared system icons,
  // which need no destroying.
  const LPCSTR iconName = settings.icon == BoxIcon::kError ? IDI_HAND : IDI_ASTERISK;
  SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, iconName)), 0);
  AddControl(dialog, "STATIC", box.message.c_str(), SS_LEFT | SS_NOPREFIX, box.layout.text, kTextId,
             box.font);

  HWND focus = nullptr;
  for (std::size_t i = 0; i < settings.buttons.size(); ++i) {
    const BoxButton& button = settings.buttons[i];
    const bool isDefault = button.answer == settings.enterAnswer;
    const int id = kFirstButtonId + static_cast<int>(i);
    // Only the first button starts a group, so the arrow keys move within the row.
    const HWND control = AddControl(
        dialog, "BUTTON", button.label.c_str(),
        WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
        box.layout.buttons[i], id, box.font);
    if (isDefault) {
      // The style gives the button its look; this message tells the dialog which id the Enter key
      // stands for.
      SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0);
      focus = control;
    }
  }
  // No button carries the Enter answer, so the first one takes the focus; with no buttons at all
  // it stays where it was.
  if (focus == nullptr)
    focus = GetDlgItem(dialog, kFirstButtonId);
  if (focus != nullptr)
    SetFocus(focus);
}

// The dialog's result is the answer plus one: 0 and -1 stand for a dialog that failed.
INT_PTR Result(BoxAnswer answer) {
  return static_cast<INT_PTR>(answer) + 1;
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      BoxState& box = *reinterpret_cast<BoxState*>(lParam);
      // Kept before SetUp creates the controls, so that any command they cause already finds the
      // state.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetUp(dialog, box);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const auto* box = reinterpret_cast<const BoxState*>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (box == nullptr)
        return FALSE;
      const int id = LOWORD(wParam);
      // The dialog manager sends IDCANCEL for the Escape key, even though no control here has that
      // id.
      if (id == IDCANCEL) {
        EndDialog(dialog, Result(box->settings.escapeAnswer));
        return TRUE;
      }
      const int index = id - kFirstButtonId;
      // The sign is tested before the cast, which would turn a negative index into a huge one: id
      // 101 gives 1, the icon's id 10 gives -90 and is left alone.
      if (index >= 0 && static_cast<std::size_t>(index) < box->settings.buttons.size()) {
        EndDialog(dialog, Result(box->settings.buttons[static_cast<std::size_t>(index)].answer));
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      // The close button gives neither of the buttons' answers (the dialog would otherwise
      // take it for Escape).
      EndDialog(dialog, Result(BoxAnswer::kClosed));
      return TRUE;
    default:
      return FALSE;
  }
}

// A dialog template without controls: they are made to measure when the dialog starts.
struct alignas(4) EmptyDialogTemplate {
  DLGTEMPLATE dialog;
  // The template is followed directly by these three words; zeros mean no menu, the standard
  // dialog class and an empty title, which SetUp replaces.
  WORD menu = 0;
  WORD windowClass = 0;
  WORD title = 0;
};

}  // namespace

BoxAnswer ShowBox(const MessageBoxSettings& settings, void* owner) {
  // Declared before the dialog runs and released after it has ended, since the controls use the
  // font without owning it.
  const Font font(CreateMessageFont());
  BoxState box{settings, settings.message.Flat(), static_cast<HFONT>(font.get()), {}};
  box.layout = Measure(settings, box.message, box.font);

  EmptyDialogTemplate dialog{};
  // Without WS_VISIBLE the dialog appears only after WM_INITDIALOG, by then sized, centred and
  // filled.
  dialog.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  const INT_PTR result =
      DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &dialog.dialog, static_cast<HWND>(owner),
                              BoxProc, reinterpret_cast<LPARAM>(&box));
  if (result <= 0)
    return BoxAnswer::kClosed;
  return static_cast<BoxAnswer>(result - 1);
}

}  // namespace selvane::platform::win32
