// The current user's registry, through the ANSI functions: value texts come as code page 932.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/win32/win32_internal.h"

namespace selvane::platform::win32 {
namespace {

// An open key; closed by the destructor on every path.
class Win32Key final : public RegistryKey {
 public:
  // Takes ownership of an open handle; the caller must not close it as well.
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }
  // A copy would close the same handle twice.
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  // The subkey gets a handle of its own, so it may outlive this object. A missing key and a
  // refused access both give null.
  std::unique_ptr<RegistryKey> OpenSubKey(const Bytes& name, KeyAccess access) override {
    HKEY subKey = nullptr;
    const REGSAM rights = access == KeyAccess::kFull ? KEY_ALL_ACCESS : KEY_READ;
    if (RegOpenKeyExA(key_, name.c_str(), 0, rights, &subKey) != ERROR_SUCCESS)
      return nullptr;
    return std::make_unique<Win32Key>(subKey);
  }

  std::optional<RegistryValue> QueryValue(const Bytes& name) override {
    RegistryValue value;
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer this call only reports the size; a missing value fails here, skips the loop
    // and gives nullopt.
    LSTATUS status = RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size);
    // The value may grow between the calls; ask again with the size it has then.
    for (int attempt = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++attempt) {
      value.data.resize(size);
      // The call overwrites its size argument, so `size` keeps the buffer's length for the growth
      // step below.
      DWORD got = size;
      status = RegQueryValueExA(key_, name.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(value.data.data()), &got);
      if (status == ERROR_SUCCESS) {
        value.data.resize(got);
        value.type = type;
        return value;
      }
      // Gives up after 17 reads, so a value that keeps growing cannot hold the caller for ever.
      if (status != ERROR_MORE_DATA || attempt == 16)
        break;
      // At least doubles: from 10 bytes with 14 reported, the next buffer has 21. The 1 lets a
      // size of 0 grow.
      size = std::max<DWORD>(got, size * 2 + 1);
    }
    return std::nullopt;
  }

 private:
  HKEY key_;
};

}  // namespace

// Opens the key if it exists already, and does not tell the caller which happened.
std::unique_ptr<RegistryKey> CreateCurrentUserKey(const Bytes& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return std::make_unique<Win32Key>(key);
}

// Creates nothing: an absent key gives null. The handle has read rights only.
std::unique_ptr<RegistryKey> OpenCurrentUserKey(const Bytes& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  return std::make_unique<Win32Key>(key);
}

}  // namespace selvane::platform::win32
