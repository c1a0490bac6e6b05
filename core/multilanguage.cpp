/*
 * Works out which language the program shows, loads its texts and answers lookups. Init() reads
 * the language list, GetLanguage() turns the "Language" setting into an effective name, going by
 * the environment's locale when the setting is "Auto", and LoadLanguage() fills the translation
 * table from the file of that name and gives Qt a matching translator. The order matters: the name
 * is resolved against the list, and the file is chosen by the name. A file that cannot be opened
 * leaves its table empty, and TranslateString() then returns the text it was given.
 */
#include "core/multilanguage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "core/nrcore.h"
#include "foundation/pathfunc.h"
#include "foundation/txtfile.h"

// ---- CLangLib

namespace {

int HexDigit(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 8 hexadecimal digits after an optional 0x; false for anything else.
bool ParseLangId(const WCHAR* s, int32_t& out) {
  // The prefix is optional: "0x0407" and "407" both give 1031, while a bare "0x" leaves no digits
  // and fails.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  int n = StrLenW(s);
  // Eight digits fill the 32 bits exactly; a ninth would shift the first one out of v.
  if (n < 1 || n > 8) return false;
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    int d = HexDigit(s[i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool CLangLib::LoadLanguageList(const WCHAR* path) {
  // Emptied before the file is opened, so a failed load leaves no rows of an earlier list behind.
  m_mapLangId.RemoveAll();
  CUTXTFile file;
  if (!file.Open(path)) return false;
  for (const WCHAR* line : file.Lines()) {
    const WCHAR* bar1 = FindWideChar(line, '|');
    if (!bar1 || !*bar1) continue;
    const WCHAR* bar2 = FindWideChar(bar1 + 1, '|');
    if (!bar2 || !*bar2) continue;
    int32_t id;
    // One character that is not a hexadecimal digit after the second bar, even a trailing blank,
    // drops the row; later rows still load.
    if (!ParseLangId(bar2 + 1, id)) continue;
    ST_LangNames names;
    TStringW english;
    // Both sizes count one character beyond the name. In "German|Deutsch|0407", bar1 - line is 6
    // and gives 7 for German, while bar2 - bar1 is already 8 for the seven letters of Deutsch.
    english.AllocBuffer(static_cast<int>(bar1 - line) + 1, line);
    TStringW local;
    local.AllocBuffer(static_cast<int>(bar2 - bar1), bar1 + 1);
    names.strEnglish = english;
    names.strLocal = local.IsEmpty() ? english : local;
    m_mapLangId.Insert(id, names);
  }
  return true;
}

bool CLangLib::LoadTranslations(const WCHAR* path) {
  m_mapTrans.RemoveAll();
  CUTXTFile file;
  if (!file.Open(path)) return false;
  auto& lines = file.Lines();
  for (TListIter p = lines.GetFirst(); p != lines.End(); p = p->pNext) {
    const WCHAR* source = CUTXTFile::LineList::GetAt(p);
    // Blank lines are passed over only where a source text is expected. A blank line right after a
    // source counts as its translation, which keeps the following pairs in step.
    if (!source || !*source) continue;
    TListIter q = p->pNext;
    if (q == lines.End()) break;
    const WCHAR* trans = CUTXTFile::LineList::GetAt(q);
    if (trans && *trans && *trans != ';') m_mapTrans.Insert(TStringNoCaseW(source), TStringNoCaseW(trans));
    // The pair is used up whether or not it was inserted; the loop's own step then moves from the
    // translation to the next source.
    p = q;
  }
  return true;
}

const WCHAR* CLangLib::Translate(const WCHAR* text, bool orSelf) {
  if (!text) return nullptr;
  TStringNoCaseW key;
  key.Refer(text);  // no copy: lookups run for every text shown
  TMapIter it = m_mapTrans.Find(key);
  // A miss with orSelf returns the very pointer passed in, so a caller can detect it by comparing
  // pointers, as TranslateForKit() does.
  if (it == m_mapTrans.End()) return orSelf ? text : nullptr;
  return TranslationMap::Value(it).c_str();
}

const ST_LangNames* CLangLib::FindLanguage(const WCHAR* name) const {
  if (!name) return nullptr;
  for (TMapIter it = m_mapLangId.GetFirst(); it != m_mapLangId.End(); it.Next()) {
    const ST_LangNames& n = LangIdMap::Value(it);
    if (StrCmpW(n.strEnglish.c_str(), name) == 0) return &n;
  }
  return nullptr;
}

int CLangLib::ListLanguageFiles(const WCHAR* pattern, TStringList& titles) {
  titles.RemoveAll();
  ST_FindFile find;
  if (!FileFindFirst(pattern, &find)) return 0;
  std::vector<std::u16string> found;
  do {
    // The pattern can match folders too, and they are not language files.
    if (find.dwAttr & QV_ATTR_FOLDER) continue;
    WCHAR title[kMaxPathChars];
    GetFileTitleNoExt(find.szName, title);
    found.emplace_back(title);
  } while (FileFindNext(&find));
  FileFindClose(&find);
  // Directory order is arbitrary here; names in code-unit order keep the list stable.
  std::sort(found.begin(), found.end());
  for (const std::u16string& t : found) AppendStringToList(titles, t.c_str());
  return titles.GetCount();
}

void CLangLib::Release() {
  m_mapTrans.RemoveAll();
  m_mapLangId.RemoveAll();
}

// ---- CMultiLanguage

namespace {

TStringW LanguageFolder() {
  CModulePathStr folder;
  folder.Append(u"Language/");
  return folder;
}

// The table is read both ways: LocaleToLangID() goes from code to id, UseQtTranslation() from id
// to code.
struct LocaleRow {
  const char* code;  // language, or language_COUNTRY
  uint16_t id;
};

// Language-only codes come first for each language: they give its default row.
const LocaleRow kLocales[] = {
    {"en", 0x0409},    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"fr", 0x040C},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"de", 0x0407},    {"de_DE", 0x0407}, {"de_CH", 0x0807},
    {"de_AT", 0x0C07}, {"es", 0x0C0A},    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it", 0x0410},
    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"ja", 0x0411},    {"ko", 0x0412},    {"zh", 0x0804},
    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"pt", 0x0816},
    {"pt_PT", 0x0816}, {"pt_BR", 0x0416}, {"ru", 0x0419},    {"nl", 0x0413},    {"nl_BE", 0x0813},
    {"pl", 0x0415},    {"tr", 0x041F},    {"sv", 0x041D},    {"da", 0x0406},    {"fi", 0x040B},
    {"nb", 0x0414},    {"no", 0x0414},    {"cs", 0x0405},    {"hu", 0x040E},    {"el", 0x0408},
    {"ar", 0x0401},    {"he", 0x040D},    {"th", 0x041E},    {"uk", 0x0422},    {"vi", 0x042A},
    {"id", 0x0421},    {"ro", 0x0418},    {"sk", 0x041B},    {"bg", 0x0402},    {"hr", 0x041A},
};

// Qt's own texts (standard buttons, its file and message dialogs) follow the
// chosen language through qtbase's translations; English and unknown names
// drop them.
void UseQtTranslation(const CLangLib& lib, const TStringNoCaseW& name) {
  // The translator is a child of the application and is destroyed with it. The QPointer turns null
  // then, so a later call does not delete it a second time.
  static QPointer<QTranslator> current;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (current) {
    app->removeTranslator(current);
    delete current;
  }
  int32_t id = 0;
  const CLangLib::LangIdMap& ids = lib.m_mapLangId;
  for (TMapIter it = ids.GetFirst(); it != ids.End(); it.Next())
    if (name.Compare(CLangLib::LangIdMap::Value(it).strEnglish.c_str()) == 0) id = CLangLib::LangIdMap::Key(it);
  // The low ten bits of a LANGID are the primary language, 9 for English: 0x0809 & 0x3FF is 9. A
  // name missing from the list leaves id 0, which matches no row below.
  if ((id & 0x3FF) == 9) return;
  for (const LocaleRow& row : kLocales) {
    // The first row with the id decides: 0x040C loads for "fr", not "fr_FR". Later rows with the
    // same id are not tried, even when loading fails.
    if (row.id != id) continue;
    auto* t = new QTranslator(app);
    if (t->load(QLocale(QString::fromLatin1(row.code)), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
      app->installTranslator(t);
      current = t;
    } else {
      delete t;
    }
    return;
  }
}

}  // namespace

uint16_t CMultiLanguage::LocaleToLangID(const char* locale) {
  if (!locale) return 0;
  // "ll[_-]CC[.charset][@modifier]"
  char lang[4] = {0}, country[4] = {0};
  // At most three letters are stored, so the last byte of each four-byte buffer stays zero and
  // ends the string.
  int i = 0;
  while (i < 3 && locale[i] >= 'a' && locale[i] <= 'z') lang[i] = locale[i], ++i;
  // "C" and "POSIX" begin with a capital and end here with 0, as do a single letter and a word of
  // four or more.
  if (i < 2 || (locale[i] >= 'a' && locale[i] <= 'z')) return 0;
  if (locale[i] == '_' || locale[i] == '-') {
    const char* c = locale + i + 1;
    int k = 0;
    while (k < 3 && ((c[k] >= 'A' && c[k] <= 'Z') || (c[k] >= 'a' && c[k] <= 'z'))) {
      country[k] = static_cast<char>(c[k] >= 'a' ? c[k] - 32 : c[k]);
      ++k;
    }
  }
  uint16_t languageOnly = 0;
  for (const LocaleRow& row : kLocales) {
    const char* sep = std::strchr(row.code, '_');
    size_t langLen = sep ? static_cast<size_t>(sep - row.code) : std::strlen(row.code);
    // Comparing lengths first keeps a three-letter code such as "fil" from matching the row "fi".
    if (std::strlen(lang) != langLen || std::strncmp(row.code, lang, langLen) != 0) continue;
    if (!sep) {
      // Kept as the fallback while the search for the exact country goes on: "pt-BR" returns
      // 0x0416 from its own row, but "pt_AO" has none and ends with 0x0816.
      if (!languageOnly) languageOnly = row.id;
    } else if (country[0] && std::strcmp(sep + 1, country) == 0) {
      return row.id;
    }
  }
  return languageOnly;
}

uint16_t CMultiLanguage::GetSystemDefaultLangID() {
  static const char* const kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* var : kVars) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    // LANGUAGE is a ":"-separated list in order of preference.
    std::string value(v);
    size_t start = 0;
    while (start <= value.size()) {
      size_t end = value.find(':', start);
      std::string item = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // The first item the table knows wins: "xx:de" passes over xx and gives 0x0407. When a
      // variable names nothing known, as with "C", the next one is tried.
      if (uint16_t id = LocaleToLangID(item.c_str())) return id;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return 0x0409;
}

void CMultiLanguage::Init() {
  TStringW list = LanguageFolder() + u"Language.lst";
  m_lib.LoadLanguageList(list.c_str());
  GetLanguage();
  LoadLanguage();
}

void CMultiLanguage::GetLanguage() {
  int32_t system = GetSystemDefaultLangID();
  TStringW stored = theCfg.GetString(nullptr, u"Language", u"Auto");
  m_strEffective = stored.c_str();
  m_strStored = stored.c_str();
  if (m_strEffective.Compare(u"Auto") != 0) return;
  CLangLib::LangIdMap& ids = m_lib.m_mapLangId;
  TMapIter exact = ids.Find(system);
  if (exact != ids.End()) {
    m_strEffective = CLangLib::LangIdMap::Value(exact).strEnglish.c_str();
    return;
  }
  if ((system & 0x3FF) == 9) return;  // another English: the built-in texts
  for (TMapIter it = ids.GetFirst(); it != ids.End(); it.Next()) {
    // Without an exact row, the first one of the same primary language serves: a system id of
    // 0x0C0C finds 0x040C, since both have 0x0C in the low ten bits.
    if ((CLangLib::LangIdMap::Key(it) & 0x3FF) == (system & 0x3FF)) {
      m_strEffective = CLangLib::LangIdMap::Value(it).strEnglish.c_str();
      return;
    }
  }
}

void CMultiLanguage::LoadLanguage() {
  TStringW path = LanguageFolder() + m_strEffective.c_str() + u".txt";
  m_lib.LoadTranslations(path.c_str());
  UseQtTranslation(m_lib, m_strEffective);
}

void CMultiLanguage::SelectLanguage(const WCHAR* name) {
  m_strEffective = name;
  m_strStored = m_strEffective;
  theCfg.SetString(nullptr, u"Language", name ? name : u"");
  // GetLanguage() reads the setting back from theCfg, so the new choice must be stored before this
  // call.
  if (m_strEffective.Compare(u"Auto") == 0) GetLanguage();
  LoadLanguage();
}

const WCHAR* CMultiLanguage::GetLanguageName(bool stored) const {
  return stored ? m_strStored.c_str() : m_strEffective.c_str();
}

bool CMultiLanguage::CmpLanguage(const WCHAR* name, bool whole) const {
  if (!name || !m_strEffective.GetBuffer()) return false;
  if (whole) return StrCmpNoCaseW(m_strEffective.c_str(), name) == 0;
  int n = StrLenW(name), h = m_strEffective.GetLength();
  const WCHAR* hay = m_strEffective.c_str();
  // A name longer than the effective one never enters the loop and gives false; an empty name
  // matches at once and gives true.
  for (int i = 0; i + n <= h; ++i) {
    int k = 0;
    while (k < n) {
      WCHAR a = hay[i + k], b = name[k];
      if (a >= 'A' && a <= 'Z') a += 32;
      if (b >= 'A' && b <= 'Z') b += 32;
      if (a != b) break;
      ++k;
    }
    if (k == n) return true;
  }
  return false;
}
