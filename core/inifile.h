// CINIFile: an 8-bit INI text over CTXTFile. Section and key names compare
// with A-Z folded and the first key of a name wins; values are cut at ";"
// and trimmed of blanks and double quotes. Written as "[%s]" and "%s=%s".
#pragma once

#include <cstdint>

#include "foundation/tlist.h"
#include "foundation/tstring.h"
#include "foundation/txtfile.h"

class CVauleStrW : public TStringW {
 public:
  using TStringW::TStringW;
  CVauleStrW() = default;
  CVauleStrW(const TStringW& s) : TStringW(s) {}
  ~CVauleStrW() override = default;
};

struct ST_IniKey {
  TStringNoCaseW name;
  CVauleStrW value;
  bool quoted = false;  // written back in double quotes
};

struct ST_IniSection {
  TStringNoCaseW name;
  TList<ST_IniKey> keys;  // in file order
};

class CINIFile : public CTXTFile {
 public:
  CINIFile() = default;
  ~CINIFile() override { Clear(); }

  // Reads the file and parses it; false when it cannot be opened.
  bool Open(const WCHAR* path, FILEHANDLE handle = INVALID_FILE_HANDLE) override;
  // Splits the bytes into lines and parses them (zero bytes add no lines).
  bool LoadFromBuffer(const void* data, DWORD bytes) override;
  // Serialises and writes the whole text (to the opened path when null).
  bool Save(const WCHAR* path) override;
  virtual bool Serialize(TString<char, 0, 4096>& out);
  // Adds the sections and keys of every line held (parsing twice doubles keys).
  virtual void Parse();
  virtual void Clear();

  // The key's value (the default when it is empty) into out of outSize
  // characters; false with the default when the key is missing, and false
  // with an empty buffer when the text does not fit.
  bool GetString(WCHAR* out, int outSize, const WCHAR* section, const WCHAR* key, const WCHAR* defaultText);
  // "-"? digits, as a 32-bit number; the default for anything else.
  int32_t GetInt(const WCHAR* section, const WCHAR* key, int32_t defaultValue);

  const ST_IniKey* FindKey(const WCHAR* section, const WCHAR* key);
  TList<ST_IniSection>& Sections() { return m_sections; }

 protected:
  ST_IniSection* FindSection(const WCHAR* name);

  TStringNoCaseW m_strCurSection;
  TList<ST_IniSection> m_sections;
};
