#include "installer/lang_lib.h"

#include "foundation/regpath.h"
#include "installer/inst_language.h"
#include "installer/tests/installer_fixture.h"
#include "platform/win/text.h"

using namespace qv::inst;
using qv::FromUtf8;
using qv::ToUtf8;

namespace {

std::string Str(const WCHAR* s) { return s ? ToUtf8(s) : std::string("(null)"); }

class LangTest : public InstallerTest {
 protected:
  std::u16string Path(const std::string& rel) { return FromUtf8(root_ + "/" + rel); }
  void List(const std::string& lines) { WriteUtf16(root_ + "/Language/Language.lst", lines); }
  void Load(CLangLib& lib) { ASSERT_TRUE(lib.LoadLanguageList(Path("Language/Language.lst").c_str())); }
  void SetLanguageValue(const WCHAR* path, const std::u16string& name) {
    ASSERT_TRUE(RegSetPathValueW(path, name.c_str(), REG_SZ, 0));
  }
};

}  // namespace

TEST_F(LangTest, LanguageListFieldsAndSkippedLines) {
  List("English|English|0409\r\nChinese|简体中文|0x0804\r\nDeutsch||0x0407\r\n"
       "Twice|Again|0X0409\r\nNoId|x|\r\nBlank|x|0407 \r\nLong|x|0x123456789\r\nBad|x|04g7\r\n"
       "OneBar|0409\r\nUpper|U|0xABCDEF01\r\n");
  CLangLib lib;
  Load(lib);
  const auto& langs = lib.Languages();
  ASSERT_EQ(langs.GetCount(), 4);
  auto name = [&](DWORD id) {
    TMapIter it = langs.Find(id);
    return it == langs.End() ? std::string("-") : Str(langs.Value(it).name) + "/" + Str(langs.Value(it).localName);
  };
  EXPECT_EQ(name(0x0409), "English/English");  // the first line of an id wins
  EXPECT_EQ(name(0x0804), "Chinese/简体中文");
  EXPECT_EQ(name(0x0407), "Deutsch/Deutsch");  // an empty local name takes the name
  EXPECT_EQ(name(0xABCDEF01u), "Upper/U");

  ASSERT_NE(lib.FindLanguage(u"Deutsch"), nullptr);
  EXPECT_EQ(*lib.FindLanguage(u"Deutsch"), 0x0407u);
  EXPECT_EQ(lib.FindLanguage(u"deutsch"), nullptr);  // exact names only
  ASSERT_NE(lib.FindLanguageByLocalName(u"简体中文"), nullptr);
  EXPECT_EQ(*lib.FindLanguageByLocalName(u"简体中文"), 0x0804u);

  // Without the byte-order mark the file is not read, and the map is emptied.
  Write(root_ + "/Language/Plain.lst", "English|English|0409\r\n");
  EXPECT_FALSE(lib.LoadLanguageList(Path("Language/Plain.lst").c_str()));
  EXPECT_EQ(lib.Languages().GetCount(), 0);
  EXPECT_FALSE(lib.LoadLanguageList(Path("Language/Missing.lst").c_str()));
}

TEST_F(LangTest, TranslationPairs) {
  WriteUtf16(root_ + "/t.txt",
             "Quorvane Shows\r\n\r\nBilder\r\nOpen\r\n;untranslated\r\nÄpfel\r\nApfel groß\r\n"
             "quorvane shows\r\nzweites\r\nLast without translation\r\n");
  CLangLib lib;
  ASSERT_TRUE(lib.LoadTranslations(Path("t.txt").c_str()));
  // The blank line vanishes, so "Bilder" is the translation of the title.
  EXPECT_EQ(Str(lib.Translate(u"QUORVANE SHOWS", false)), "Bilder");
  EXPECT_EQ(Str(lib.Translate(u"Open", false)), "(null)");         // ";" marks it untranslated
  EXPECT_EQ(Str(lib.Translate(u";untranslated", false)), "(null)");  // consumed with its pair
  EXPECT_EQ(Str(lib.Translate(u"Äpfel", false)), "Apfel groß");
  EXPECT_EQ(Str(lib.Translate(u"äpfel", false)), "(null)");  // only A-Z fold
  EXPECT_EQ(Str(lib.Translate(u"Last without translation", false)), "(null)");
  EXPECT_EQ(lib.GetTranslationCount(), 2);  // the repeated title keeps its first translation
  const WCHAR* key = u"Not there";
  EXPECT_EQ(lib.Translate(key, true), key);

  // A file whose only pair has an empty translation stores nothing.
  WriteUtf16(root_ + "/empty.txt", "Quorvane Shows\r\n\r\n");
  ASSERT_TRUE(lib.LoadTranslations(Path("empty.txt").c_str()));
  EXPECT_EQ(Str(lib.Translate(u"Quorvane Shows", true)), "Quorvane Shows");

  std::u16string memory = u"\xFEFF" u"Quorvane Shows\nQuorvane Bilder\r\n";
  ASSERT_TRUE(lib.LoadTranslationsFromMemory(memory.c_str(), static_cast<int>(memory.size())));
  EXPECT_EQ(Str(lib.Translate(u"quorvane shows", false)), "Quorvane Bilder");
  EXPECT_FALSE(lib.LoadTranslations(Path("none.txt").c_str()));
  EXPECT_EQ(lib.GetTranslationCount(), 0);
}

TEST(LangIdTest, LocaleNames) {
  const struct {
    const char* locale;
    LANGID id;
  } cases[] = {
      {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07}, {"zh_CN.UTF-8", 0x0804}, {"zh_TW", 0x0404},
      {"zh_HK.Big5", 0x0C04},  {"en_GB.UTF-8", 0x0809}, {"fr_CA@euro", 0x0C0C}, {"pt", 0x0416},
      {"de_XX", 0x0407},       {"C", 0x0409},     {"POSIX", 0x0409},     {"", 0x0409},
      {"xx_YY", 0x0409},       {"JA_jp", 0x0411},
  };
  for (const auto& c : cases) EXPECT_EQ(LangIdFromLocale(c.locale), c.id) << c.locale;
}

TEST_F(LangTest, SystemLanguageFromTheEnvironment) {
  SetEnv("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(GetSystemDefaultLangID(), 0x040C);
  SetEnv("LC_MESSAGES", "de_CH.UTF-8");
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0807);
  SetEnv("LANGUAGE", "zh_TW:en");
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0404);
}

TEST_F(LangTest, ChoiceFromSettingsListAndSystem) {
  List("Chinese (Traditional)|繁體中文|0x0404\r\nChinese|简体中文|0x0804\r\nEnglish|English|0409\r\n"
       "Deutsch||0407\r\n");
  CLangLib lib;
  Load(lib);
  const struct {
    LANGID system;
    const char* expected;
  } cases[] = {
      {0x0C04, "Chinese (Traditional)"},  // no exact entry: the lowest of primary language 4
      {0x0804, "Chinese"},                // exact
      {0x0809, "Auto"},                   // English without an exact entry stays Auto
      {0x0409, "English"},
      {0x0C07, "Deutsch"},
      {0x040C, "Auto"},  // nothing of that language
  };
  for (const auto& c : cases) EXPECT_EQ(Str(ChooseLanguage(lib, c.system)), c.expected) << c.system;

  SetLanguageValue(kSuiteLanguagePath, u"Deutsch");
  EXPECT_EQ(Str(ChooseLanguage(lib, 0x0804)), "Deutsch");
  // A name the list does not hold never reaches a path: it counts as Auto.
  for (const char16_t* bad : {u"../../../etc/passwd", u"Klingon", u"deutsch"}) {
    SetLanguageValue(kSuiteLanguagePath, bad);
    EXPECT_EQ(Str(ChooseLanguage(lib, 0x0804)), "Chinese") << ToUtf8(bad);
  }
  SetLanguageValue(kSuiteLanguagePath, u"Auto");
  SetLanguageValue(kBrowserLanguagePath, u"Deutsch");
  EXPECT_EQ(Str(ChooseLanguage(lib, 0x0804)), "Chinese");  // the suite's Auto is a choice
  ASSERT_TRUE(RegDeletePathValueW(kSuiteLanguagePath));
  EXPECT_EQ(Str(ChooseLanguage(lib, 0x0804)), "Deutsch");  // the browser's, when the suite has none
}

TEST_F(LangTest, LanguageFileFromTheFolder) {
  std::u16string folder = Path("");
  List("Deutsch||0407\r\n../evil||0408\r\n");
  WriteUtf16(root_ + "/Language/Deutsch.txt", "Quorvane Shows\r\nQuorvane Bilder\r\n");
  WriteUtf16(root_ + "/evil.txt", "Quorvane Shows\r\nBöse\r\n");
  CLangLib lib;
  ASSERT_TRUE(lib.LoadLanguageList(LanguageListPath(folder.c_str())));
  ASSERT_TRUE(LoadLanguageFile(lib, folder.c_str(), ChooseLanguage(lib, 0x0407)));
  EXPECT_EQ(Str(lib.Translate(u"Quorvane Shows", true)), "Quorvane Bilder");
  // Even a listed name may not leave the folder.
  SetLanguageValue(kSuiteLanguagePath, u"../evil");
  EXPECT_EQ(Str(ChooseLanguage(lib, 0x0407)), "Deutsch");
  EXPECT_FALSE(LoadLanguageFile(lib, folder.c_str(), TStringW(u"../evil")));
  EXPECT_FALSE(LoadLanguageFile(lib, folder.c_str(), TStringW(u"Auto")));
}
