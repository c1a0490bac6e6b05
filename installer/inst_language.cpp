/*
 * Settles which language file the installer loads. The environment supplies a locale name, a fixed
 * table turns it into a LANGID, and ChooseLanguage weighs the stored settings against the language
 * list before it falls back on that id. The list must therefore be in the CLangLib before
 * ChooseLanguage is called, and the chosen name then goes to LoadLanguageFile. "Auto" is the name
 * that stands for having no language file.
 */
#include "installer/inst_language.h"

#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "foundation/regpath.h"

namespace qv::inst {

const WCHAR kSuiteLanguagePath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\Language";
const WCHAR kBrowserLanguagePath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Language";

namespace {

const WCHAR kAuto[] = u"Auto";
constexpr LANGID kEnglishUs = 0x0409;
// The low ten bits of a LANGID are the primary language, the bits above them the sub-language:
// 0x0C07 and 0x0407 both give 0x07.
constexpr DWORD kPrimaryMask = 0x3FF;
constexpr DWORD kEnglish = 0x09;

struct LocaleId {
  const char* name;  // "ll" or "ll_CC"
  LANGID id;
};

// Languages with their default sub-language first, then the regions whose
// LANGID differs from it.
const LocaleId kLocales[] = {
    {"ar", 0x0401},    {"bg", 0x0402},    {"ca", 0x0403},    {"zh", 0x0804},    {"cs", 0x0405},
    {"da", 0x0406},    {"de", 0x0407},    {"el", 0x0408},    {"en", 0x0409},    {"es", 0x0C0A},
    {"fi", 0x040B},    {"fr", 0x040C},    {"he", 0x040D},    {"hu", 0x040E},    {"is", 0x040F},
    {"it", 0x0410},    {"ja", 0x0411},    {"ko", 0x0412},    {"nl", 0x0413},    {"nb", 0x0414},
    {"no", 0x0414},    {"nn", 0x0814},    {"pl", 0x0415},    {"pt", 0x0416},    {"ro", 0x0418},
    {"ru", 0x0419},    {"hr", 0x041A},    {"sk", 0x041B},    {"sq", 0x041C},    {"sv", 0x041D},
    {"th", 0x041E},    {"tr", 0x041F},    {"ur", 0x0420},    {"id", 0x0421},    {"uk", 0x0422},
    {"be", 0x0423},    {"sl", 0x0424},    {"et", 0x0425},    {"lv", 0x0426},    {"lt", 0x0427},
    {"fa", 0x0429},    {"vi", 0x042A},    {"hy", 0x042B},    {"eu", 0x042D},    {"mk", 0x042F},
    {"af", 0x0436},    {"ka", 0x0437},    {"hi", 0x0439},    {"ms", 0x043E},    {"kk", 0x043F},
    {"sw", 0x0441},    {"bn", 0x0445},    {"ta", 0x0449},    {"te", 0x044A},    {"mr", 0x044E},
    {"gl", 0x0456},    {"sr", 0x081A},    {"zh_CN", 0x0804}, {"zh_SG", 0x1004}, {"zh_TW", 0x0404},
    {"zh_HK", 0x0C04}, {"zh_MO", 0x1404}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"de_AT", 0x0C07},
    {"de_CH", 0x0807}, {"de_LU", 0x1007}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A}, {"es_CO", 0x240A}, {"es_US", 0x540A},
    {"it_CH", 0x0810}, {"nl_BE", 0x0813}, {"pt_PT", 0x0816}, {"pt_BR", 0x0416}, {"sv_FI", 0x081D},
};

// The comparison is exact, so callers fold the case first. 0 can mean "not found" because no row
// uses it as an id.
LANGID Lookup(const std::string& key) {
  for (const LocaleId& l : kLocales)
    if (key == l.name) return l.id;
  return 0;
}

// A name becomes a file title: nothing that could leave the folder.
bool IsPlainTitle(const TStringW& name) {
  // Refusing a leading dot rules out ".." as well as hidden files.
  if (name.IsEmpty() || name[0] == u'.') return false;
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] == u'/' || name[i] == u'\\') return false;
  return true;
}

}  // namespace

LANGID LangIdFromLocale(const char* locale) {
  if (!locale || !*locale) return kEnglishUs;
  std::string s(locale);
  s = s.substr(0, s.find_first_of(".@"));  // codeset and modifier do not matter
  if (s == "C" || s == "POSIX") return kEnglishUs;
  std::string lang = s.substr(0, s.find('_'));
  // The cast is needed because tolower is undefined for negative char values other than EOF.
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Longer than lang means there was an underscore. "DE_at.UTF-8" is cut to "DE_at", becomes
  // "de_AT" and gives 0x0C07; "de_DE" has no row of its own and falls through to "de", 0x0407.
  if (s.size() > lang.size()) {
    std::string region = s.substr(lang.size() + 1);
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (LANGID id = Lookup(lang + "_" + region)) return id;
  }
  LANGID id = Lookup(lang);
  return id ? id : kEnglishUs;
}

LANGID GetSystemDefaultLangID() {
  // LANGUAGE is a list ("de:en"); its first entry leads.
  const char* list = std::getenv("LANGUAGE");
  // Later entries of the list are not tried: if the table lacks the first one, the result is
  // 0x0409. An empty list, or one that starts with a colon, leaves the choice to the variables
  // below.
  if (list && *list && *list != ':') return LangIdFromLocale(std::string(list, std::strcspn(list, ":")).c_str());
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return LangIdFromLocale(v);
  }
  return kEnglishUs;
}

TStringW ChooseLanguage(const CLangLib& lib, LANGID systemId) {
  TStringW name;
  // The suite's value first; the browser's own when the suite has none.
  if (!RegGetStringByPath(kSuiteLanguagePath, name, kAuto)) RegGetStringByPath(kBrowserLanguagePath, name, kAuto);
  // Only a listed name may name a file; anything else counts as "Auto".
  if (name != kAuto && (!lib.FindLanguage(name) || !IsPlainTitle(name))) name = kAuto;
  if (name != kAuto) return name;

  const TMap<DWORD, ST_LangName>& langs = lib.Languages();
  // The exact id comes first, so that a regional entry beats a general one of the same language.
  TMapIter exact = langs.Find(systemId);
  if (exact != langs.End()) return langs.Value(exact).name;
  DWORD primary = systemId & kPrimaryMask;
  // name is still "Auto" here. English without an exact entry keeps it instead of taking the entry
  // of some other English region.
  if (primary == kEnglish) return name;
  // Any sub-language will do now: a system id of 0x0C07 takes a list entry 0x0407. With several
  // candidates the lowest LANGID wins, as the map runs in that order.
  for (TMapIter it : langs)
    if ((langs.Key(it) & kPrimaryMask) == primary) return langs.Value(it).name;
  return name;
}

TStringW LanguageListPath(const WCHAR* folder) {
  TStringW path(folder);
  path += u"Language/Language.lst";
  return path;
}

bool LoadLanguageFile(CLangLib& lib, const WCHAR* folder, const TStringW& name) {
  // "Auto" has no file; any other name came from the list.
  if (name == kAuto || !IsPlainTitle(name)) return false;
  TStringW path(folder);
  path += u"Language/";
  path += name;
  path += u".txt";
  // From here on the old translations are lost even if the file cannot be opened; the early return
  // above leaves them in place.
  return lib.LoadTranslations(path);
}

}  // namespace qv::inst
