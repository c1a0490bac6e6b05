/*
 * Reads and writes single values through helpers that open and close the key within each call, so
 * no handle is kept between calls. The public functions add the value type, and for strings the
 * step between UTF-16 bytes and QString. Writing creates a missing key; reading and removing do
 * not.
 */
#include "platform/ui/reg_store.h"

#include "platform/win/registry.h"

namespace qv {

namespace {

// The pointer leads into the string's own buffer, so s must stay alive and unchanged while it is
// used.
LPCWSTR W(const QString& s) { return reinterpret_cast<LPCWSTR>(s.utf16()); }

// The value's type and bytes; false when the key or value is missing.
bool ReadValue(const QString& keyPath, const QString& value, DWORD& type, QByteArray& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, W(keyPath), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // With no buffer this query returns only the size; the second one fetches the bytes.
  bool ok = RegQueryValueExW(key, W(value), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    out.resize(static_cast<int>(size));
    ok = RegQueryValueExW(key, W(value), nullptr, &type, reinterpret_cast<LPBYTE>(out.data()), &size) ==
         ERROR_SUCCESS;
    out.resize(static_cast<int>(size));
  }
  RegCloseKey(key);
  return ok;
}

bool WriteValue(const QString& keyPath, const QString& value, DWORD type, const QByteArray& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, W(keyPath), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExW(key, W(value), 0, type, reinterpret_cast<const BYTE*>(data.constData()),
                           static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace

// out may already hold the bytes of a value of another type when this returns false; RegReadString
// leaves out alone on failure.
bool RegReadBinary(const QString& keyPath, const QString& value, QByteArray& out) {
  DWORD type = REG_NONE;
  return ReadValue(keyPath, value, type, out) && type == REG_BINARY;
}

bool RegWriteBinary(const QString& keyPath, const QString& value, const QByteArray& data) {
  return WriteValue(keyPath, value, REG_BINARY, data);
}

bool RegReadString(const QString& keyPath, const QString& value, QString& out) {
  DWORD type = REG_NONE;
  QByteArray bytes;
  if (!ReadValue(keyPath, value, type, bytes) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // Six bytes holding "ab" and its terminator give n = 3, trimmed to 2. The data may also come
  // without a terminator, so none is assumed. REG_EXPAND_SZ text is returned with its variables
  // unexpanded.
  int n = bytes.size() / 2;
  const auto* p = reinterpret_cast<const char16_t*>(bytes.constData());
  while (n > 0 && p[n - 1] == 0) --n;  // the stored terminator
  out = QString::fromUtf16(p, n);
  return true;
}

bool RegWriteString(const QString& keyPath, const QString& value, const QString& text) {
  // A REG_SZ of n characters is 2 × n + 2 bytes.
  QByteArray data(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
  return WriteValue(keyPath, value, REG_SZ, data);
}

// Also false when the value was not there, so a caller that only wants it gone can ignore the
// result.
bool RegRemoveValue(const QString& keyPath, const QString& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, W(keyPath), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
  bool ok = RegDeleteValueW(key, W(value)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace qv
