// A private registry store per test, and a raw look at what was stored.
#pragma once

#include <cstdlib>
#include <vector>

#include "foundation/tests/testutil.h"
#include "platform/win/registry.h"
#include "platform/win/registry_store.h"

class PrivateRegistry : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    qv::RegistryResetForTests();
  }
  void TearDown() override {
    qv::RegistryResetForTests();
    ScratchDir::TearDown();
  }
  // Type and bytes of a value; false when the key or the value is missing.
  static bool Raw(HKEY root, const char16_t* key, const char16_t* name, DWORD* type, std::vector<BYTE>* data) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    LSTATUS r = RegQueryValueExW(k, name, nullptr, type, nullptr, &size);
    if (r == ERROR_SUCCESS && data) {
      data->assign(size, 0);
      r = RegQueryValueExW(k, name, nullptr, nullptr, data->data(), &size);
    }
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
  }
  static bool KeyExists(HKEY root, const char16_t* key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
};
