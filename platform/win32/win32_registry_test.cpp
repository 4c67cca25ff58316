/*
 * Checks CreateCurrentUserKey and the keys it returns against the real registry of the user who
 * runs the tests. The fixture stores values and looks for keys through direct system calls, so the
 * wrapper's results are compared with something independent of it. One test follows a key from
 * creation to reopening, the other writes values of several types and expects the same types and
 * bytes back.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_internal.h"

namespace selvane::platform::win32 {
namespace {

// A key of its own under HKEY_CURRENT_USER for each test, removed with everything in it.
class Win32RegistryTest : public ::testing::Test {
 protected:
  // The process id keeps simultaneous runs apart and the test's name keeps the tests of one run
  // apart.
  Win32RegistryTest()
      : path_("Software\\SelvaneImportTest\\" + std::to_string(GetCurrentProcessId()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  ~Win32RegistryTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }

  bool KeyExists(const Bytes& path) const {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }

  // A missing key is created on the way. A failed assertion leaves only this helper, and the
  // calling test goes on.
  void SetValue(const Bytes& key, const Bytes& name, DWORD type, const Bytes& data) const {
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name.c_str(), type, data.data(),
                              static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }

  const Bytes path_;
};

TEST_F(Win32RegistryTest, CreatesTheKeyButOpensOnlyExistingSubKeys) {
  ASSERT_FALSE(KeyExists(path_));
  const std::unique_ptr<RegistryKey> key = CreateCurrentUserKey(path_);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(KeyExists(path_));
  EXPECT_EQ(key->OpenSubKey("Properties", KeyAccess::kFull), nullptr);
  EXPECT_EQ(key->OpenSubKey("Properties", KeyAccess::kRead), nullptr);
  EXPECT_FALSE(KeyExists(path_ + "\\Properties"));

  // Eight bytes are the seven of the path and its closing null; the call also creates the
  // Properties key.
  SetValue(path_ + "\\Properties", "rootPath", REG_SZ, Bytes("C:\\Data", 8));
  EXPECT_NE(key->OpenSubKey("Properties", KeyAccess::kFull), nullptr);
  EXPECT_NE(key->OpenSubKey("Properties", KeyAccess::kRead), nullptr);
  // An existing key opens again, with what it holds.
  const std::unique_ptr<RegistryKey> again = CreateCurrentUserKey(path_);
  ASSERT_NE(again, nullptr);
  // Key names are matched without regard to case.
  EXPECT_NE(again->OpenSubKey("properties", KeyAccess::kRead), nullptr);
}

TEST_F(Win32RegistryTest, ValuesComeAsStoredWhateverTheirTypeAndSize) {
  struct Case {
    const char* name;
    DWORD type;
    Bytes data;
  };
  // C:\データ in code page 932, stored by the system in UTF-16 and given back unchanged.
  const Bytes japanese("C:\\\x83\x66\x81\x5B\x83\x5E", 9);
  // String sizes include the closing null, as in 10 + 1 = 11 for the first, and the variable in
  // the expandable one must come back unexpanded.
  const Case cases[] = {
      {"string", REG_SZ, Bytes("C:\\Selvane\0", 11)},
      {"japanese", REG_SZ, japanese + Bytes(1, '\0')},
      {"expandable", REG_EXPAND_SZ, Bytes("%USERPROFILE%\\Selvane\0", 22)},
      {"empty string", REG_SZ, Bytes()},
      {"dword", REG_DWORD, Bytes("\x05\x00\x00\x00", 4)},
      {"binary", REG_BINARY, Bytes("\x00\xFF\x01", 3)},
      {"large", REG_BINARY, Bytes(200000, '\x5A')},
  };
  for (const Case& c : cases)
    SetValue(path_, c.name, c.type, c.data);

  const std::unique_ptr<RegistryKey> key = CreateCurrentUserKey(path_);
  ASSERT_NE(key, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RegistryValue> value = key->QueryValue(c.name);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->data, c.data);
  }
  EXPECT_FALSE(key->QueryValue("absent").has_value());
}

}  // namespace
}  // namespace selvane::platform::win32
