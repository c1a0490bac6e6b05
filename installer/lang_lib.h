// CLangLib, the installer's build: the language list (Language.lst) and one
// language text file, both UTF-16 line files with a byte-order mark.
#pragma once

#include "foundation/tmap.h"
#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

class CUTXTFile;

// In the installer's namespace: the core library has a CLangLib of its own,
// and a program may link both.
namespace qv::inst {

struct ST_LangName {
  TStringW name;       // English name, also the title of the text file
  TStringW localName;  // the name in the language itself
};

class CLangLib {
 public:
  CLangLib() = default;
  virtual ~CLangLib();

  // Empties the language map and reads a list file; false when it cannot be
  // opened as UTF-16 text.
  bool LoadLanguageList(const WCHAR* path);
  // Empties the translation map and reads a language text file.
  bool LoadTranslations(const WCHAR* path);
  // The same from a UTF-16 text of length characters (a leading BOM skipped).
  bool LoadTranslationsFromMemory(const WCHAR* text, int length);
  // The translation; when there is none the text itself (fallback) or null.
  const WCHAR* Translate(const WCHAR* text, bool fallback);
  // The LANGID of the first entry (in LANGID order) whose name, or local
  // name, equals the text exactly; null when none.
  const DWORD* FindLanguage(const WCHAR* name) const;
  const DWORD* FindLanguageByLocalName(const WCHAR* localName) const;
  void Release();

  const TMap<DWORD, ST_LangName>& Languages() const { return m_mapLanguages; }
  int GetTranslationCount() const { return m_mapTranslations.GetCount(); }

 private:
  const DWORD* FindBy(const WCHAR* text, bool local) const;
  void AddPairs(CUTXTFile& file);

  TMap<TStringNoCaseW, TStringW> m_mapTranslations;
  TMap<DWORD, ST_LangName> m_mapLanguages;
};

// A LANGID field of the list: optional "0x"/"0X" and 1 to 8 hex digits, nothing else.
bool ParseLangIdField(const WCHAR* text, DWORD* id);

}  // namespace qv::inst
