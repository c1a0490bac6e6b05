// The language service: CLangLib holds the language list and the translation
// table read from the Language folder beside the programs; CMultiLanguage adds
// the user's choice ("Auto", "English" or a language's English name).
#pragma once

#include <cstdint>

#include "foundation/tlist.h"
#include "foundation/tmap.h"
#include "foundation/tstring.h"

struct ST_LangNames {
  TStringW strEnglish;
  TStringW strLocal;  // the English name when the list gives none
};

class CLangLib {
 public:
  typedef TMap<TStringNoCaseW, TStringNoCaseW> TranslationMap;
  typedef TMap<int32_t, ST_LangNames> LangIdMap;

  CLangLib() = default;
  CLangLib(const CLangLib&) = default;
  CLangLib& operator=(const CLangLib&) = default;
  virtual ~CLangLib() = default;

  // Language.lst: "English|Local|LANGID" lines, UTF-16LE with its mark.
  bool LoadLanguageList(const WCHAR* path);
  // Pairs of lines: English text, translation (";" marks untranslated).
  bool LoadTranslations(const WCHAR* path);
  // The stored translation; otherwise the text itself (orSelf) or null.
  const WCHAR* Translate(const WCHAR* text, bool orSelf);
  // First row (ascending LANGID) with exactly this English name; null when none.
  const ST_LangNames* FindLanguage(const WCHAR* name) const;
  // Titles (name without folder and last extension) of the files matching
  // the wildcard path; returns how many.
  int ListLanguageFiles(const WCHAR* pattern, TStringList& titles);
  void Release();

  TranslationMap m_mapTrans;
  LangIdMap m_mapLangId;
};

class CMultiLanguage {
 public:
  CMultiLanguage() = default;
  CMultiLanguage(const CMultiLanguage&) = default;
  CMultiLanguage& operator=(const CMultiLanguage&) = default;
  ~CMultiLanguage() = default;

  // Loads the list, resolves the "Language" setting and loads its texts.
  void Init();
  // The translation, owned by the table until the next reload; else the text.
  const WCHAR* TranslateString(const WCHAR* text) { return m_lib.Translate(text, true); }
  // Stores the choice as the "Language" setting and reloads.
  void SelectLanguage(const WCHAR* name);
  // The stored name (true) or the effective one (false); never null.
  const WCHAR* GetLanguageName(bool stored) const;
  // The effective name equals (whole) or contains the name, A-Z folded.
  bool CmpLanguage(const WCHAR* name, bool whole) const;
  void GetLanguage();
  void LoadLanguage();
  void Release() { m_lib.Release(); }

  CLangLib& Lib() { return m_lib; }

  // The user's language as a LANGID, from LANGUAGE, LC_ALL, LC_MESSAGES and
  // LANG in that order; 0x0409 when none names a known language.
  static uint16_t GetSystemDefaultLangID();
  // A locale name such as "fr_CA.UTF-8" or "pt-BR" as a LANGID; 0 when unknown.
  static uint16_t LocaleToLangID(const char* locale);

  CLangLib m_lib;
  TStringNoCaseW m_strStored;
  TStringNoCaseW m_strEffective;
};
