/*
 * Joins the base key, a section and a name into one registry path and reads or writes the value
 * found there. The base key is the shared state: setting it directly or through a sub-key
 * redirects later calls. Reads return a caller's default when nothing usable comes back, and the
 * value setters all end in one typed write.
 */
#include "foundation/cfg.h"

#include <initializer_list>

#include "foundation/regpath.h"
#include "platform/win/registry.h"

// Empty parts leave no stray separator: base "HKCU\Software\App" with section "" and name "Width"
// gives "HKCU\Software\App\Width". An empty base key likewise adds no leading backslash.
void CCfg::BuildValuePath(TStringW& out, const WCHAR* section, const WCHAR* name) {
  out = m_strBaseKey;
  for (const WCHAR* part : {section, name}) {
    if (StrLenW(part) == 0) continue;
    if (!out.IsEmpty()) out.Append(u"\\");
    out.Append(part);
  }
}

TStringW CCfg::PathOf(const WCHAR* section, const WCHAR* name) {
  TStringW path;
  BuildValuePath(path, section, name);
  return path;
}

void CCfg::SetBaseKey(const WCHAR* text) { m_strBaseKey = text; }

void CCfg::SetSubKey(const WCHAR* subKey) {
  m_strSubKey = subKey;
  if (m_strSubKey.IsEmpty()) m_strSubKey.Empty();
  m_strBaseKey = u"HKCU\\Software\\";
  m_strBaseKey.Append(subKey);
}

// Forwards through the virtual pointer overload, so overriding that one covers both forms.
void CCfg::SetSubKey(const TStringW& subKey) { SetSubKey(subKey.GetBuffer()); }

bool CCfg::Exists(const WCHAR* section, const WCHAR* name) {
  TStringW path = PathOf(section, name);
  BYTE probe[kStringProbeBytes];
  // An empty text written by SetString still counts as present, because its terminator takes two
  // bytes.
  return RegQueryPathValueW(path, probe, sizeof(probe)) > 0;
}

bool CCfg::Delete(const WCHAR* section, const WCHAR* name) {
  TStringW path = PathOf(section, name);
  return RegDeletePathValueW(path);
}

TStringW CCfg::GetString(const WCHAR* section, const WCHAR* name, const WCHAR* defaultText) {
  TStringW path = PathOf(section, name);
  // One character more than the read limit: a full 2048-byte read puts the terminator at index
  // 1024, the last element.
  WCHAR text[kStringProbeBytes / 2 + 1];
  int bytes = RegQueryPathValueW(path, text, kStringProbeBytes);
  if (bytes <= 0) return TStringW(defaultText);
  text[bytes / 2] = 0;  // a text stored without its terminator still ends
  return TStringW(text);
}

bool CCfg::SetString(const WCHAR* section, const WCHAR* name, const WCHAR* text) {
  if (!text) return false;
  // The size is in bytes and includes the terminator: "abc" is stored as 8 bytes.
  return SetBinaryTyped(section, name, text, REG_SZ, 2u * static_cast<DWORD>(StrLenW(text)) + 2u);
}

namespace {

// Integers are read into a word preset to the default: a shorter value fills
// its low bytes, a longer one counts as missing.
template <class T>
T ReadWord(const TStringW& path, T defaultValue) {
  // T follows the default's type, so GetInt asks for 4 bytes and GetInt64 for 8.
  T v = defaultValue;
  return RegQueryPathValueW(path, &v, sizeof(v)) > 0 ? v : defaultValue;
}

}  // namespace

int32_t CCfg::GetInt(const WCHAR* section, const WCHAR* name, int32_t defaultValue) {
  return ReadWord(PathOf(section, name), defaultValue);
}

bool CCfg::SetInt(const WCHAR* section, const WCHAR* name, int32_t value) {
  return SetBinaryTyped(section, name, &value, REG_DWORD, sizeof(value));
}

bool CCfg::GetBool(const WCHAR* section, const WCHAR* name, bool defaultValue) {
  return GetInt(section, name, defaultValue ? 1 : 0) != 0;
}

bool CCfg::SetBool(const WCHAR* section, const WCHAR* name, bool value) {
  return SetInt(section, name, value ? 1 : 0);
}

int64_t CCfg::GetInt64(const WCHAR* section, const WCHAR* name, int64_t defaultValue) {
  return ReadWord(PathOf(section, name), defaultValue);
}

bool CCfg::SetInt64(const WCHAR* section, const WCHAR* name, int64_t value) {
  return SetBinaryTyped(section, name, &value, REG_QWORD, sizeof(value));
}

int32_t CCfg::GetBinary(const WCHAR* section, const WCHAR* name, void* buffer, int32_t size) {
  TStringW path = PathOf(section, name);
  return RegQueryPathValueW(path, buffer, size);
}

bool CCfg::SetBinary(const WCHAR* section, const WCHAR* name, const void* data, int32_t size) {
  // Checked before the cast below, which would turn a negative size into a huge unsigned one.
  if (size < 0 || (!data && size > 0)) return false;
  return SetBinaryTyped(section, name, data ? data : "", REG_BINARY, static_cast<DWORD>(size));
}

bool CCfg::SetBinaryTyped(const WCHAR* section, const WCHAR* name, const void* data, DWORD type, DWORD size) {
  TStringW path = PathOf(section, name);
  return RegSetPathValueW(path, data, type, size);
}
