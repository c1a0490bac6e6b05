// The installer's language: the system's LANGID, the choice of a language
// from the settings and the list, and loading its text file.
#pragma once

#include "foundation/tstring.h"
#include "installer/lang_lib.h"
#include "platform/win/wintypes.h"

namespace qv::inst {

// The LANGID of a POSIX locale name ("de_DE.UTF-8", "zh_TW", "pt"); a
// language without its country takes its default sub-language. 0x0409 for
// "C", "POSIX", an empty or an unknown name.
LANGID LangIdFromLocale(const char* locale);
// From the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES or LANG, the
// first that is set and not empty.
LANGID GetSystemDefaultLangID();

// The language name: the "Language" setting of the suite (or, when it is
// absent, of the picture browser) when the list holds it, else the list's
// entry for the system LANGID, else "Auto". Only names from the list come
// back, so the name is safe inside a file path.
TStringW ChooseLanguage(const CLangLib& lib, LANGID systemId);

// "Language/Language.lst" and "Language/<name>.txt" in the folder (with its
// trailing "/").
TStringW LanguageListPath(const WCHAR* folder);
bool LoadLanguageFile(CLangLib& lib, const WCHAR* folder, const TStringW& name);

extern const WCHAR kSuiteLanguagePath[];    // HKCU\Software\Nortaven\Quorvane\Language
extern const WCHAR kBrowserLanguagePath[];  // the same under the browser's own key

}  // namespace qv::inst
