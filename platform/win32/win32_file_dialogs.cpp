// The common open and save dialogs.
#include <windows.h>
// After <windows.h>, which they need.
#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace selvane::platform::win32 {
namespace {

// Room for the longest path the system has (32767 UTF-16 units, at most two bytes each in the
// ANSI code page), so that a chosen path is never cut.
constexpr std::size_t kPathBufferSize = 65536;

// The dialog may make the chosen folder the current one. A relative path from the command line
// is meant relative to the folder the program was started in, so that folder comes back.
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0)
      return;
    folder_.resize(size);
    const DWORD length = GetCurrentDirectoryA(size, folder_.data());
    if (length == 0 || length >= size)
      folder_.clear();
  }
  ~KeepCurrentFolder() {
    if (!folder_.empty())
      SetCurrentDirectoryA(folder_.data());
  }
  KeepCurrentFolder(const KeepCurrentFolder&) = delete;
  KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

 private:
  std::vector<char> folder_;
};

// "description\0patterns\0...\0": the list ends with an empty description.
Bytes FilterList(const std::vector<FileFilter>& filters) {
  Bytes list;
  for (const FileFilter& filter : filters) {
    list += filter.description;
    list += '\0';
    list += filter.patterns;
    list += '\0';
  }
  list += '\0';
  return list;
}

}  // namespace

bool RunFileDialog(bool save, const FileDialogSettings& settings, Bytes* fileName, void* owner) {
  const KeepCurrentFolder keepCurrentFolder;
  const Bytes filters = FilterList(settings.filters);
  std::vector<char> buffer(std::max(kPathBufferSize, fileName->size() + 1), '\0');
  for (;;) {
    std::memcpy(buffer.data(), fileName->c_str(), fileName->size() + 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = static_cast<HWND>(owner);
    dialog.lpstrFilter = settings.filters.empty() ? nullptr : filters.c_str();
    dialog.nFilterIndex = settings.filters.empty() ? 0 : static_cast<DWORD>(settings.filterIndex);
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir =
        settings.initialFolder.empty() ? nullptr : settings.initialFolder.c_str();
    dialog.lpstrTitle = settings.title.c_str();
    dialog.lpstrDefExt =
        settings.defaultExtension.empty() ? nullptr : settings.defaultExtension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (settings.hideReadOnly)
      dialog.Flags |= OFN_HIDEREADONLY;
    if (settings.fileMustExist)
      dialog.Flags |= OFN_FILEMUSTEXIST;

    const BOOL confirmed = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (confirmed) {
      *fileName = Bytes(buffer.data(), strnlen(buffer.data(), buffer.size()));
      return true;
    }
    if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL)
      return false;
    // The dialog wrote the size it needs into the buffer's first two bytes; a size beyond what
    // two bytes hold makes the buffer grow until it fits.
    WORD needed = 0;
    std::memcpy(&needed, buffer.data(), sizeof needed);
    buffer.assign(std::max<std::size_t>(needed + 1u, buffer.size() * 2), '\0');
  }
}

}  // namespace selvane::platform::win32
