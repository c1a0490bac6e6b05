/*
 * Reads the language list and one translation file into two maps and answers lookups from them. A
 * list line holds name, local name and hexadecimal id between bars; a translation file alternates
 * source and translation lines. Each load first empties its own map and leaves the other alone, so
 * a failed load leaves that map empty. Pointers that lookups return into a map hold only until its
 * next load or Release.
 */
#include "installer/lang_lib.h"

#include <string>
#include <vector>

#include "foundation/txtfile.h"

namespace qv::inst {

namespace {

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The pointers refer to text held by file, so the vector must not outlive it. AddPairs needs the
// index access to look one line ahead.
std::vector<const WCHAR*> CollectLines(CUTXTFile& file) {
  std::vector<const WCHAR*> lines;
  for (const WCHAR* line : file.Lines()) lines.push_back(line);
  return lines;
}

}  // namespace

bool ParseLangIdField(const WCHAR* text, DWORD* id) {
  if (!text) return false;
  if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text += 2;
  DWORD value = 0;
  int digits = 0;
  for (; text[digits]; ++digits) {
    int d = HexDigit(text[digits]);
    // A ninth digit would push the first one out of the 32-bit value.
    if (d < 0 || digits == 8) return false;
    value = (value << 4) | static_cast<DWORD>(d);
  }
  // Catches an empty field and a bare "0x". On every failure *id keeps its old value.
  if (digits == 0) return false;
  *id = value;
  return true;
}

CLangLib::~CLangLib() { Release(); }

bool CLangLib::LoadLanguageList(const WCHAR* path) {
  m_mapLanguages.RemoveAll();
  CUTXTFile file;
  if (!path || !file.Open(path)) return false;
  for (const WCHAR* line : CollectLines(file)) {
    const WCHAR* bar1 = FindWideChar(line, u'|');
    const WCHAR* bar2 = bar1 ? FindWideChar(bar1 + 1, u'|') : nullptr;
    if (!bar2) continue;  // fewer than two "|"
    DWORD id;
    // The field runs to the end of the line, so "German|Deutsch|0x0407" gives 0x0407, while a
    // blank or further text after the number drops the line.
    if (!ParseLangIdField(bar2 + 1, &id)) continue;
    ST_LangName entry;
    std::u16string name(line, bar1), local(bar1 + 1, bar2);
    entry.name = name.c_str();
    // An entry without a local name is shown, and found, under its English one.
    entry.localName = local.empty() ? name.c_str() : local.c_str();
    m_mapLanguages.Insert(id, entry);  // the first line of an id wins
  }
  return true;
}

bool CLangLib::LoadTranslations(const WCHAR* path) {
  m_mapTranslations.RemoveAll();
  CUTXTFile file;
  if (!path || !file.Open(path)) return false;
  AddPairs(file);
  return true;
}

bool CLangLib::LoadTranslationsFromMemory(const WCHAR* text, int length) {
  m_mapTranslations.RemoveAll();
  if (!text || length < 0) return false;
  CUTXTFile file;
  // The buffer size is in bytes: 10 characters are passed as 20.
  file.LoadFromBuffer(text, static_cast<DWORD>(length) * sizeof(WCHAR));
  AddPairs(file);
  return true;
}

void CLangLib::AddPairs(CUTXTFile& file) {
  std::vector<const WCHAR*> lines = CollectLines(file);
  for (size_t i = 0; i < lines.size();) {
    if (!lines[i][0]) {  // an empty source line is skipped alone
      ++i;
      continue;
    }
    if (i + 1 >= lines.size()) break;  // a last source without translation
    const WCHAR* translation = lines[i + 1];
    // ";" marks an untranslated pair; the first pair of a source wins.
    if (translation[0] && translation[0] != u';')
      m_mapTranslations.Insert(TStringNoCaseW(lines[i]), TStringW(translation));
    // The pair is consumed even when its translation is empty or marked. For the lines "Open", "",
    // "Close", "Zu" the first pair is dropped and "Close" is still read as a source.
    i += 2;
  }
}

const WCHAR* CLangLib::Translate(const WCHAR* text, bool fallback) {
  if (!text) return nullptr;
  // The key type ignores case, so "open" finds the translation of "Open".
  TMapIter it = m_mapTranslations.Find(TStringNoCaseW(text));
  if (it != m_mapTranslations.End()) return m_mapTranslations.Value(it).c_str();
  return fallback ? text : nullptr;
}

const DWORD* CLangLib::FindBy(const WCHAR* text, bool local) const {
  if (!text) return nullptr;
  for (TMapIter it : m_mapLanguages) {
    const ST_LangName& entry = m_mapLanguages.Value(it);
    // Returns the address of the key inside the map, not a copy, so it is valid only while the
    // entry exists.
    if ((local ? entry.localName : entry.name) == text) return &m_mapLanguages.Key(it);
  }
  return nullptr;
}

const DWORD* CLangLib::FindLanguage(const WCHAR* name) const { return FindBy(name, false); }

const DWORD* CLangLib::FindLanguageByLocalName(const WCHAR* localName) const {
  return FindBy(localName, true);
}

void CLangLib::Release() {
  m_mapTranslations.RemoveAll();
  m_mapLanguages.RemoveAll();
}

}  // namespace qv::inst
