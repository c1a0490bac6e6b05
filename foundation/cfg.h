// CCfg: typed settings read and written straight to the registry store under
// "HKCU\Software\" + program sub-key [+ "\" + section] + "\" + name. No cache:
// two stores that point at the same key, in one process or in two, always
// see the same values. Reads fall back to the default; writes return false.
#pragma once

#include <cstdint>

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

class CCfg {
 public:
  static constexpr int kStringProbeBytes = 2048;  // longest text read: 1023 characters

  CCfg() = default;
  virtual ~CCfg() = default;

  // Every operation with a section and a name builds its path through this.
  virtual void BuildValuePath(TStringW& out, const WCHAR* section, const WCHAR* name);
  // A full path with its root prefix; null empties it. The sub-key is kept.
  virtual void SetBaseKey(const WCHAR* text);
  // The base key becomes "HKCU\Software\" + the sub-key.
  virtual void SetSubKey(const WCHAR* subKey);
  virtual void SetSubKey(const TStringW& subKey);

  virtual bool Exists(const WCHAR* section, const WCHAR* name);
  virtual bool Delete(const WCHAR* section, const WCHAR* name);  // the key stays
  virtual TStringW GetString(const WCHAR* section, const WCHAR* name, const WCHAR* defaultText);
  virtual bool SetString(const WCHAR* section, const WCHAR* name, const WCHAR* text);  // null fails
  virtual int32_t GetInt(const WCHAR* section, const WCHAR* name, int32_t defaultValue);
  virtual bool SetInt(const WCHAR* section, const WCHAR* name, int32_t value);
  virtual bool GetBool(const WCHAR* section, const WCHAR* name, bool defaultValue);
  virtual bool SetBool(const WCHAR* section, const WCHAR* name, bool value);
  virtual int64_t GetInt64(const WCHAR* section, const WCHAR* name, int64_t defaultValue);
  virtual bool SetInt64(const WCHAR* section, const WCHAR* name, int64_t value);
  // Bytes read into the buffer; 0 when missing or larger than the buffer.
  virtual int32_t GetBinary(const WCHAR* section, const WCHAR* name, void* buffer, int32_t size);
  virtual bool SetBinary(const WCHAR* section, const WCHAR* name, const void* data, int32_t size);

  const TStringW& GetBaseKey() const { return m_strBaseKey; }
  const TStringW& GetSubKey() const { return m_strSubKey; }

 protected:
  TStringW PathOf(const WCHAR* section, const WCHAR* name);  // through BuildValuePath
  // Writes a value of the given registry type at the built path.
  bool SetBinaryTyped(const WCHAR* section, const WCHAR* name, const void* data, DWORD type, DWORD size);

  TStringW m_strBaseKey;
  TStringW m_strSubKey;
};
