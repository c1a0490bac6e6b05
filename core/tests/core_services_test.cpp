// The facade, settings, language service, skins, folders and the INI file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QPixmap>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "core/inifile.h"
#include "core/nrcore.h"
#include "core/tests/core_fixture.h"
#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"
#include "foundation/pathfunc.h"
#include "foundation/regpath.h"
#include "foundation/sysfunc.h"

using namespace coretest;

namespace {

// Runs before any test makes the QApplication, as a program must.
TEST(PreInit, HighDpiSetUpBeforeTheApplication) {
  // Qt takes the scaling attribute and QT_SCALE_FACTOR into account while the application is being
  // built, so this test proves nothing once App() has run. It must stay ahead of the tests that
  // call it.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  // 192, twice the usual 96, is the lowest font DPI that gets a scale factor; 191 below is the
  // last one that does not.
  setenv("QT_FONT_DPI", "192", 1);
  unsetenv("QT_SCALE_FACTOR");
  NRCore_PreInit();
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling));
  EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), QByteArray("0.8"));
  setenv("QT_FONT_DPI", "191", 1);
  // The first call left 0.8 in the environment. Without clearing it, the check for an empty value
  // would see that leftover.
  unsetenv("QT_SCALE_FACTOR");
  NRCore_PreInit();
  EXPECT_TRUE(qgetenv("QT_SCALE_FACTOR").isEmpty());
  // The variable would otherwise stay set for the application and for the later tests that ask for
  // the screen's DPI.
  unsetenv("QT_FONT_DPI");
}

// The settings, the language service and the core object are globals that outlive a test, so this
// fixture brings them back to a known state around each one. It does not call Init: a test does
// that itself, with the key and the locale it needs.
class Core : public PrivateHome {
 protected:
  void SetUp() override {
    PrivateHome::SetUp();
    App();
    // An Auto language is resolved from these variables, so the locale of the person running the
    // tests would change the results.
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    // The files must be there before a test calls Init, which reads the language list.
    WriteLanguageFixtures();
    // Folder paths are cached here for the life of the program and would still point into the
    // previous test's home, which is deleted by now.
    for (TStringW& f : gNRCore.m_strFolders) f.Empty();
  }
  // The core is released while its home still exists; the base class then removes the folder.
  void TearDown() override {
    gNRCore.Release();
    PrivateHome::TearDown();
  }
  // TranslateString may hand back the very pointer it was given, so k has to live until U8 has
  // copied the text.
  static std::string Tr(const char* english) {
    std::u16string k = W(english);
    return U8(gMultiLanguage.TranslateString(k.c_str()));
  }
};

TEST_F(Core, InitPointsTheSettingsAtTheSubKeyAndPicksTheIcon) {
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  EXPECT_EQ(U8(theCfg.GetBaseKey().c_str()), "HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools");
  EXPECT_EQ(gpCfg, &theCfg);
  // Written through the settings object and read back by full registry path, which shows that
  // section and name are appended to the base key. The default of 0 cannot be mistaken for the
  // stored 7.
  ASSERT_TRUE(theCfg.SetInt(u"General", u"iAutoStart", 7));
  int v = 0;
  EXPECT_TRUE(RegGetDWordByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\General\\iAutoStart", v, 0));
  EXPECT_EQ(v, 7);
  EXPECT_EQ(theCfg.GetInt(u"General", u"iAutoStart", 0), 7);

  // The key is searched without regard to case. Kalvimark is preferred to QuorvaneShows, as the
  // last row with both names shows, and a key with neither name, or no key, gets the Tools icon.
  struct { const WCHAR* key; const char* icon; } cases[] = {
      {u"Nortaven\\KALVIMARK\\X", ":/res/Icon/Kalvimark32.png"},
      {u"nortaven\\quorvane\\quorvaneshows", ":/res/Icon/QuorvaneShows32.png"},
      {u"Nortaven\\Quorvane\\QuorvaneRecord", ":/res/Icon/QuorvaneTools32.png"},
      {nullptr, ":/res/Icon/QuorvaneTools32.png"},
      {u"QuorvaneShows\\Kalvimark", ":/res/Icon/Kalvimark32.png"},
  };
  for (auto& c : cases) {
    gNRCore.Init(c.key);
    EXPECT_EQ(U8(gNRCore.m_strIconPath), c.icon);
    // A path alone proves little: the picture must also be among the program's resources and be 32
    // pixels wide.
    EXPECT_FALSE(QPixmap(gNRCore.m_strIconPath).isNull()) << c.icon;
    EXPECT_EQ(QPixmap(gNRCore.m_strIconPath).width(), 32);
  }
}

TEST_F(Core, LanguageListTranslationsAndFolding) {
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  CLangLib& lib = gMultiLanguage.Lib();
  // Bad rows and a repeated identifier are skipped; the local name defaults.
  ASSERT_EQ(lib.m_mapLangId.GetCount(), 3);
  ASSERT_NE(lib.FindLanguage(u"German"), nullptr);
  EXPECT_EQ(U8(lib.FindLanguage(u"German")->strLocal.c_str()), "German");
  EXPECT_EQ(U8(lib.FindLanguage(u"French")->strLocal.c_str()), "Français");
  // FindLanguage compares names exactly, unlike CmpLanguage further down, which ignores case.
  EXPECT_EQ(lib.FindLanguage(u"french"), nullptr);
  // The list gives German as 407 without a prefix; it is still read as hexadecimal, 0x0407.
  EXPECT_NE(lib.m_mapLangId.Find(0x0407), lib.m_mapLangId.End());

  // Selecting stores the name in the settings at once and loads the table, so both can be checked
  // without a restart.
  gMultiLanguage.SelectLanguage(u"French");
  EXPECT_EQ(U8(theCfg.GetString(nullptr, u"Language", u"").c_str()), "French");
  // The file translates "Open" twice; the earlier "Ouvrir" is kept and "Ouvrir encore" ignored.
  EXPECT_EQ(Tr("Open"), "Ouvrir");
  EXPECT_EQ(Tr("OPEN"), "Ouvrir");      // A-Z folded
  EXPECT_EQ(Tr("Save"), "Save");        // ";" marks untranslated
  EXPECT_EQ(Tr("Close"), "Fermer");     // blank line vanished
  EXPECT_EQ(Tr("ÄRGER"), "Colère");
  EXPECT_EQ(Tr("äRGER"), "äRGER");      // other letters are not folded
  EXPECT_EQ(Tr("Last"), "Last");
  const WCHAR* mine = u"Not in the table";
  // The pointers are compared, not the texts: an unknown text comes back as the caller's own
  // pointer, so it lives only as long as the caller keeps it. Null comes back as null.
  EXPECT_EQ(gMultiLanguage.TranslateString(mine), mine);
  EXPECT_EQ(gMultiLanguage.TranslateString(nullptr), nullptr);
  // The flag decides how much must match. With false a part of the name is enough, so "ren" is
  // found in "French" and an empty text fits as well; null does not match.
  EXPECT_TRUE(gMultiLanguage.CmpLanguage(u"FRENCH", true));
  EXPECT_TRUE(gMultiLanguage.CmpLanguage(u"ren", false));
  EXPECT_TRUE(gMultiLanguage.CmpLanguage(u"", false));
  EXPECT_FALSE(gMultiLanguage.CmpLanguage(nullptr, false));

  // A language whose file is missing, and Release, show the English texts.
  gMultiLanguage.SelectLanguage(u"Klingon");
  EXPECT_EQ(Tr("Open"), "Open");
  gMultiLanguage.SelectLanguage(u"German");
  EXPECT_EQ(Tr("Open"), "Öffnen");
  gNRCore.Release();
  EXPECT_EQ(Tr("Open"), "Open");

  // The choice is read back at the next start.
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  // The argument true asks for the stored choice, false for the language in effect. The two differ
  // when the choice is Auto.
  EXPECT_EQ(U8(gMultiLanguage.GetLanguageName(true)), "German");
  EXPECT_EQ(Tr("Open"), "Öffnen");
}

// A locale without a row of its own falls back to a row of the same primary language, the low ten
// bits of the identifier. fr_CA is 0x0C0C and French 0x040C; both have 0x00C there, so French is
// taken. The stored choice remains Auto throughout, and the effective name is Auto too when
// nothing fits.
TEST_F(Core, AutoFollowsTheLocaleVariables) {
  struct { const char* var; const char* value; const char* effective; } cases[] = {
      {"LANG", "fr_FR.UTF-8", "French"},          // exact row
      {"LANG", "fr_CA.UTF-8", "French"},          // same primary language
      {"LC_MESSAGES", "de_AT.UTF-8", "German"},
      {"LC_ALL", "de_CH", "German"},
      {"LANGUAGE", "xx:de_DE", "German"},         // first known entry of the list
      {"LANG", "en_GB.UTF-8", "Auto"},            // English without a row stays Auto
      {"LANG", "ja_JP.UTF-8", "Auto"},            // no row of that language
      {"LANG", "C", "Auto"},
  };
  for (auto& c : cases) {
    // The variables have an order of precedence, so one left over from the previous row could hide
    // the one under test.
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    setenv(c.var, c.value, 1);
    // The locale is looked at during Init, so each row needs a new call after its variable is set.
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneShows");
    EXPECT_EQ(U8(gMultiLanguage.GetLanguageName(true)), "Auto") << c.value;
    EXPECT_EQ(U8(gMultiLanguage.GetLanguageName(false)), c.effective) << c.value;
  }
  // LANGUAGE is read before LANG.
  setenv("LANGUAGE", "fr", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(CMultiLanguage::GetSystemDefaultLangID(), 0x040C);
  // The encoding and the modifier after "@" are ignored, and the next line shows that a hyphen
  // separates language and country as well as an underscore. POSIX names no language and gives 0.
  EXPECT_EQ(CMultiLanguage::LocaleToLangID("fr_CA.UTF-8@euro"), 0x0C0C);
  EXPECT_EQ(CMultiLanguage::LocaleToLangID("pt-BR"), 0x0416);
  EXPECT_EQ(CMultiLanguage::LocaleToLangID("POSIX"), 0);

  // Selecting Auto stores it and resolves again.
  setenv("LANGUAGE", "fr_FR", 1);
  // Changing to English first makes the effect of Auto visible: the text has to go from "Open"
  // back to "Ouvrir".
  gMultiLanguage.SelectLanguage(u"English");
  EXPECT_EQ(Tr("Open"), "Open");
  gMultiLanguage.SelectLanguage(u"Auto");
  EXPECT_EQ(U8(theCfg.GetString(nullptr, u"Language", u"").c_str()), "Auto");
  EXPECT_EQ(U8(gMultiLanguage.GetLanguageName(false)), "French");
  EXPECT_EQ(Tr("Open"), "Ouvrir");
}

TEST_F(Core, LanguageFilesAreListedByTitle) {
  TStringList titles;
  std::u16string pattern = W(ProgramFolder() + "Language/*.txt");
  // The folder is what counts here, not Language.lst: Pirate appears though no row names it, and
  // Klingon is absent because it has no file.
  EXPECT_EQ(gMultiLanguage.Lib().ListLanguageFiles(pattern.c_str(), titles), 3);
  std::vector<std::string> got;
  for (const TStringW& t : titles) got.push_back(U8(t.c_str()));
  EXPECT_EQ(got, (std::vector<std::string>{"French", "German", "Pirate"}));
  // The list still holds three titles from the call above; a pattern that finds nothing must empty
  // it, not leave the old ones.
  EXPECT_EQ(gMultiLanguage.Lib().ListLanguageFiles(u"/nonexistent/*.txt", titles), 0);
  EXPECT_EQ(titles.GetCount(), 0);
}

// English and eight languages, each file named by its row, as the language list shows them.
TEST_F(Core, ShippedLanguageListNamesEveryFile) {
  // The folder with the shipped files comes from the environment, so the test fails at once when
  // the variable is not set.
  const char* bin = std::getenv("QV_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::u16string list = W(std::string(bin) + "/Language/Language.lst");
  // A separate object is used, so the global service keeps its fixture languages.
  CLangLib lib;
  ASSERT_TRUE(lib.LoadLanguageList(list.c_str()));
  ASSERT_EQ(lib.m_mapLangId.GetCount(), 9);
  EXPECT_EQ(U8(lib.FindLanguage(u"English")->strLocal.c_str()), "English");
  EXPECT_EQ(U8(lib.FindLanguage(u"Japanese")->strLocal.c_str()), "\u65E5\u672C\u8A9E");
  EXPECT_EQ(U8(lib.FindLanguage(u"German")->strLocal.c_str()), "Deutsch");
  TStringList titles;
  std::u16string pattern = W(std::string(bin) + "/Language/*.txt");
  // One fewer than the nine rows, because English has no file: the texts in the program are
  // English already.
  EXPECT_EQ(lib.ListLanguageFiles(pattern.c_str(), titles), 8);
  for (const TStringW& t : titles) EXPECT_NE(lib.FindLanguage(t.c_str()), nullptr) << U8(t.c_str());
}

// Most highlights are the skin colour at 105 percent brightness; skin 0 has a fixed one. Skins 1
// and 7 share their colours and differ in the title button sheet.
TEST_F(Core, SevenSkins) {
  struct { int skin; QColor skinColour, window, highlight; const char* sheet; } cases[] = {
      {0, {255, 255, 255}, {240, 240, 240}, {230, 230, 230}, "DarkTitleButton"},
      {1, {45, 45, 48}, {53, 53, 53}, QColor(45, 45, 48).lighter(105), "TitleButton"},
      {2, {255, 200, 230}, {255, 210, 240}, QColor(255, 200, 230).lighter(105), "DarkTitleButton"},
      {3, {242, 213, 154}, {255, 225, 175}, QColor(242, 213, 154).lighter(105), "DarkTitleButton"},
      {4, {201, 241, 211}, {210, 244, 218}, QColor(201, 241, 211).lighter(105), "DarkTitleButton"},
      {5, {150, 190, 230}, {187, 216, 255}, QColor(150, 190, 230).lighter(105), "DarkTitleButton"},
      {6, {189, 170, 253}, {200, 185, 255}, QColor(189, 170, 253).lighter(105), "DarkTitleButton"},
      {7, {45, 45, 48}, {53, 53, 53}, QColor(45, 45, 48).lighter(105), "DarkTitleButton"},
  };
  // A new object shows the values that hold before the first ChangeSkin: no sheet, an invalid skin
  // colour, and the fixed title measures.
  CQtSkin fresh;
  EXPECT_TRUE(fresh.m_strTitleButtonSheet.isEmpty());
  EXPECT_FALSE(fresh.m_colorSkin.isValid());
  EXPECT_EQ(fresh.m_nTitleHeight, 30);
  EXPECT_EQ(fresh.m_nTitleIconSpacing, 24);
  for (auto& c : cases) {
    gQtSkin.ChangeSkin(c.skin);
    SCOPED_TRACE(c.skin);
    EXPECT_EQ(gQtSkin.m_colorSkin, c.skinColour);
    EXPECT_EQ(gQtSkin.GetColor(QPalette::Window), c.window);
    // The skin's palette must also have been installed in the application, not just kept in
    // gQtSkin.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), c.window);
    EXPECT_EQ(gQtSkin.GetColor(QPalette::Highlight), c.highlight);
    // What the application shows selections in is the window kit's readable form of it.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), qv::GetGlobalColors().clrHighlight);
    EXPECT_EQ(gQtSkin.GetColor(QPalette::Base), c.window.lighter(110));
    EXPECT_EQ(gQtSkin.GetColor(QPalette::Mid), QColor(Qt::gray));
    EXPECT_EQ(gQtSkin.GetColor(QPalette::Light), QColor(Qt::lightGray));
    EXPECT_EQ(gQtSkin.GetColor(QPalette::HighlightedText), QColor(Qt::black));
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    QString expected;
    // The expected text comes from the same loader the skin uses, so equality alone could hide a
    // wrong sheet. The two checks below look for content, including the path of this set's own
    // pictures.
    ASSERT_TRUE(CQtSkin::LoadStyleSheet(c.sheet, expected));
    EXPECT_EQ(gQtSkin.m_strTitleButtonSheet, expected);
    EXPECT_TRUE(expected.contains("QPushButton#ButtonClose:hover"));
    EXPECT_TRUE(expected.contains(QString(":/res/Skin/%1/close.png").arg(c.sheet)));
  }
  // The loop ends on skin 7, so this checks the text colour of that dark skin. Another last row
  // would need another value.
  EXPECT_EQ(gQtSkin.GetColor(QPalette::WindowText), QColor(Qt::white));
  QString keep = "unchanged";
  // A sheet that cannot be loaded returns false and leaves the caller's text as it was.
  EXPECT_FALSE(CQtSkin::LoadStyleSheet("NoSuchSheet", keep));
  EXPECT_EQ(keep, "unchanged");
  // Every picture a sheet names is there with its strip size.
  for (const char* set : {"TitleButton", "DarkTitleButton"}) {
    // The first pair is spelled out because the list's element type is deduced from it; the braces
    // after it then convert.
    for (auto [name, h] : {std::pair{"min", 27}, {"close", 27}, {"max", 22}, {"restore", 22}}) {
      QPixmap p(QString(":/res/Skin/%1/%2.png").arg(set, name));
      EXPECT_EQ(p.size(), QSize(81, h)) << set << name;
    }
  }
}

// The steps build on each other: folders made, paths cached and overrides stored by one are what
// the next ones look at. Documents and Pictures are the Docs and Pics of the fixture's user-dirs
// file.
TEST_F(Core, FoldersDefaultsOverridesAndCache) {
  std::string docs = home + "/Docs";
  // The arguments are the folder type, whether to return to the default, whether to end with "/",
  // and whether to create the folder.
  auto get = [](int type, bool force = false, bool slash = false, bool create = false) {
    return U8(GetQVFolder(type, force, slash, create).c_str());
  };
  // The thumbnail default makes only the user-data folder.
  EXPECT_EQ(get(2), docs + "/Quorvane/Thumbnail");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(docs + "/Quorvane")).isDir());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(docs + "/Quorvane/Thumbnail")));
  // The wallpaper folder is created even without the create argument, unlike the thumbnail folder
  // above.
  EXPECT_EQ(get(1), docs + "/Quorvane/Wallpaper");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(docs + "/Quorvane/Wallpaper")).isDir());
  EXPECT_EQ(get(3, false, true), docs + "/Quorvane/Quorvane/Cache/");
  // The name ends in the process id in upper-case hexadecimal, for example 43981 as ABCD, so two
  // running programs do not share this cache.
  EXPECT_EQ(get(4), home + "/tmp/QuorvaneImageCache_" + QString::number(getpid(), 16).toUpper().toStdString());
  EXPECT_EQ(get(5), home + "/Pics/Quorvane Shows");

  // An override of the user data does not move the other defaults.
  std::string mine = home + "/elsewhere/mine";
  std::u16string wmine = W(mine);
  // Setting a folder creates it with its missing parents, caches it, and stores it in the
  // registry.
  ASSERT_TRUE(SetQVFolder(wmine.c_str(), 0));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(mine)).isDir());
  EXPECT_EQ(get(0), mine);
  // Forced, because the plain call could answer from the path cached above and would not show how
  // the default is built now.
  EXPECT_EQ(get(1, true), docs + "/Quorvane/Wallpaper");
  TStringW stored;
  EXPECT_TRUE(RegGetStringByPath(QVFolderRegistryPath(0), stored, u""));
  EXPECT_EQ(U8(stored.c_str()), mine);

  // The override comes back at the next start; a forced default wins for the run.
  gNRCore.m_strFolders[0].Empty();
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  EXPECT_EQ(get(0), mine);
  // Forcing replaces the cached path, so the plain call after it gives the default too. The stored
  // override is not deleted, as the registry check shows.
  EXPECT_EQ(get(0, true), docs + "/Quorvane");
  EXPECT_EQ(get(0), docs + "/Quorvane");
  EXPECT_TRUE(RegGetStringByPath(QVFolderRegistryPath(0), stored, u""));

  // Null puts the default back and deletes the override.
  ASSERT_TRUE(SetQVFolder(nullptr, 0));
  EXPECT_EQ(get(0), docs + "/Quorvane");
  EXPECT_FALSE(RegGetStringByPath(QVFolderRegistryPath(0), stored, u""));

  // A cached path ending in "/" gets a second one; create makes it.
  std::u16string slash = W(home + "/with/");
  SetQVFolder(slash.c_str(), 2);
  EXPECT_EQ(get(2, false, true, true), home + "/with//");
  WCHAR small[MAX_PATH];
  // There is no folder of type 9, and the call says so by returning false.
  EXPECT_FALSE(GetQVFolder(small, 9, false, false, false));
  // A path of 300 characters is refused rather than cut.
  std::u16string tooLong(300, u'a');
  EXPECT_FALSE(SetQVFolder(tooLong.c_str(), 0));

  // Null gives the folder itself and an empty text adds a trailing "/". Backslashes in a sub-path
  // become slashes.
  EXPECT_EQ(U8(GetQVDataFolder(nullptr).c_str()), home + "/data/Quorvane");
  EXPECT_EQ(U8(GetQVDataFolder(u"").c_str()), home + "/data/Quorvane/");
  EXPECT_EQ(U8(GetQVDataFolder(u"Data\\Editor\\Filter").c_str()), home + "/data/Quorvane/Data/Editor/Filter");
}

TEST_F(Core, TemporaryFileNames) {
  // The name is made from the prefix and the thread id, with no counter, so a thread asking twice
  // gets the same file. Callers that need two files at once must use different prefixes.
  TStringW a = GetQVTempFileName(u"tmp", u"QuorvaneFileList");
  TStringW b = GetQVTempFileName(u"tmp", u"QuorvaneFileList");
  EXPECT_EQ(U8(a.c_str()), U8(b.c_str()));
  std::string tid = QString::number(static_cast<uint>(gettid()), 16).toUpper().toStdString();
  EXPECT_EQ(U8(a.c_str()), home + "/tmp/_QuorvaneFileList_" + tid + "_.tmp");
  EXPECT_EQ(U8(GetQVTempFileName(nullptr, u"P").c_str()), home + "/tmp/_P_" + tid + "_");
  // Without a prefix an eight-character field takes its place. With a four-digit thread id the
  // file name has 1 + 8 + 1 + 4 + 1 = 15 characters. An empty extension adds no dot, just like a
  // null one.
  std::string ticks = U8(GetQVTempFileName(u"", nullptr).c_str());
  EXPECT_EQ(ticks.size(), (home + "/tmp/_").size() + 8 + 1 + tid.size() + 1);
}

TEST_F(Core, DpiRules) {
  EXPECT_EQ(NRCore_ScaleFactorForDpi(191), nullptr);
  EXPECT_STREQ(NRCore_ScaleFactorForDpi(192), "0.8");
  // 3200 x 1800 itself is not yet high DPI; one pixel more on the long side is, in either
  // orientation.
  EXPECT_FALSE(CNRCore::IsHighDPISize(3200, 1800));
  EXPECT_TRUE(CNRCore::IsHighDPISize(3201, 1800));
  EXPECT_TRUE(CNRCore::IsHighDPISize(1800, 3201));
  // QT_FONT_DPI is asked before the screen, so the answer does not depend on the machine.
  setenv("QT_FONT_DPI", "192", 1);
  EXPECT_EQ(NRCore_GetScreenDpi(), 192);
  unsetenv("QT_FONT_DPI");
  // Without an X server to ask, the usual 96.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(NRCore_GetScreenDpi(), 96);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  QImage qi;
  QPixmap qp;
  // A letter outside ASCII shows that the loaders take the path as UTF-8.
  std::string png = home + "/é.png";
  ASSERT_TRUE(QImage(3, 2, QImage::Format_RGB32).save(QString::fromStdString(png)));
  EXPECT_TRUE(NRCore_LoadQImage(qi, png.c_str()));
  EXPECT_EQ(qi.size(), QSize(3, 2));
  EXPECT_TRUE(NRCore_LoadQPixmap(qp, png.c_str()));
  EXPECT_FALSE(NRCore_LoadQImage(qi, (home + "/none.png").c_str()));
  EXPECT_FALSE(NRCore_LoadQImage(qi, nullptr));
  EXPECT_FALSE(gNRCore.ShowTest(nullptr));
  EXPECT_FALSE(gNRCore.ShowTest(nullptr, nullptr));
}

TEST_F(Core, FileTypeListsAndFilter) {
  std::string filter = U8(gszPictureSrcFileFilter);
  // The tail is 22 characters long, so finding it at size - 22 means that the filter ends with it.
  EXPECT_EQ(filter.rfind("|All Files (*.*)|*.*||"), filter.size() - 22);
  EXPECT_NE(filter.find("*.ska;*.svg;*.dxf;*.tga"), std::string::npos);
  // Every listed extension is in the "All Supported" row.
  std::string all = filter.substr(0, filter.find("|Quorvane")) + ";";
  for (const QString& e : QString::fromUtf16(gszPictureSrcFileList).split(';'))
    EXPECT_NE(all.find("*." + e.toStdString() + ";"), std::string::npos) << e.toStdString();
  EXPECT_TRUE(IsFileExtInList(u"clip.GIF", gszVideoSrcFileList));
  EXPECT_EQ(DefaultImportRuleOption.smallFileSizeKB, 200);
  EXPECT_TRUE(DefaultImportRuleOption.skipExistFiles && !DefaultImportRuleOption.keepFolderTree);
}

TEST_F(Core, CoreFileLayer) {
  // A whole-file write over a longer file leaves exactly the new content.
  std::string path = home + "/w.bin";
  std::u16string wpath = W(path);
  // 27 is the length of the text without its terminating zero.
  ASSERT_TRUE(WriteWholeFile(wpath.c_str(), "a much longer first content", 27));
  ASSERT_TRUE(WriteWholeFile(wpath.c_str(), "short", 5));
  char buf[64] = {0};
  // Five bytes read, not 27, shows that the old content was cut off. The buffer starts as zeros,
  // so those five bytes are also a terminated string.
  EXPECT_EQ(ReadWholeFile(wpath.c_str(), buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "short");
  // After a failed open the handle must hold the invalid value, which callers can test for.
  FILEHANDLE h = INVALID_FILE_HANDLE;
  std::u16string missing = W(home + "/missing");
  EXPECT_FALSE(FileOpen(missing.c_str(), &h, FILE_OPEN_READ));
  EXPECT_EQ(h, INVALID_FILE_HANDLE);
  // The program's folder, not the core library's.
  EXPECT_EQ(ProgramFolder(), QFileInfo("/proc/self/exe").canonicalPath().toStdString() + "/");
}

// The INI class needs no core set-up, only a folder to write in.
class Ini : public PrivateHome {};

TEST_F(Ini, ParsesLookupsAndWritesBack) {
  // One line for each rule: blanks around names and values, a quoted value with a comment after
  // it, a key repeated in another case, a commented-out key, a line without "=", a doubled "=",
  // numbers good and bad, an empty section, and a section that returns in another case.
  const char text[] =
      "top=1\r\n"
      "[Update]\r\n"
      "LatestVersion = \"2.3.1\" ;comment\r\n"
      "  A=1\r\n"
      "a=2\r\n"
      ";x=1\r\n"
      "no equals here\r\n"
      "x==5\r\n"
      "n1=42\r\nn2=-7\r\nn3=4x\r\nn4=-\r\nbig=99999999999\r\n"
      "[Empty]\r\n"
      "[URL]\r\n"
      "Site=http://127.0.0.1/x\r\n"
      "[update]\r\n"
      "late=yes\r\n";
  std::vector<char> buffer(4096, 0);
  std::copy(text, text + sizeof text - 1, buffer.begin());
  CINIFile ini;
  // The size passed is the whole 4096 bytes, so the parser also meets the zeros that follow the
  // text.
  ASSERT_TRUE(ini.LoadFromBuffer(buffer.data(), static_cast<DWORD>(buffer.size())));
  WCHAR out[256];
  EXPECT_TRUE(ini.GetString(out, 256, u"UPDATE", u"latestversion", u"d"));
  EXPECT_EQ(U8(out), "2.3.1");
  EXPECT_TRUE(ini.FindKey(u"Update", u"LatestVersion")->quoted);
  // "A=1" comes before "a=2"; the names are equal once folded, and the first one wins.
  EXPECT_TRUE(ini.GetString(out, 256, u"Update", u"a", nullptr));
  EXPECT_EQ(U8(out), "1");
  EXPECT_TRUE(ini.GetString(out, 256, u"Update", u"x", nullptr));
  EXPECT_EQ(U8(out), "5");
  EXPECT_TRUE(ini.GetString(out, 256, u"Update", u"late", nullptr));  // same section, A-Z folded
  // A missing key returns false but still fills the buffer: with the default here, and with an
  // empty text when the default is null, as below.
  EXPECT_FALSE(ini.GetString(out, 256, u"Update", u";x", u"def"));
  EXPECT_EQ(U8(out), "def");
  EXPECT_FALSE(ini.GetString(out, 256, u"Empty", u"k", nullptr));
  EXPECT_EQ(U8(out), "");
  // Keys ahead of the first section header belong to the section with the empty name.
  EXPECT_TRUE(ini.GetString(out, 256, u"", u"top", nullptr));
  EXPECT_EQ(ini.GetInt(u"Update", u"n1", 9), 42);
  EXPECT_EQ(ini.GetInt(u"Update", u"n2", 9), -7);
  // A number must be whole and fit an int. "4x", a lone "-" and 99999999999, which is above
  // 2147483647, each give the default 9 instead of a partial value.
  EXPECT_EQ(ini.GetInt(u"Update", u"n3", 9), 9);
  EXPECT_EQ(ini.GetInt(u"Update", u"n4", 9), 9);
  EXPECT_EQ(ini.GetInt(u"Update", u"big", 9), 9);
  EXPECT_EQ(ini.GetInt(u"Nope", u"n1", 9), 9);
  // A value longer than the caller's buffer is refused, never overflowed.
  WCHAR tiny[6] = {u'x', u'x', u'x', u'x', u'x', u'#'};
  EXPECT_FALSE(ini.GetString(tiny, 5, u"URL", u"Site", nullptr));
  EXPECT_EQ(tiny[0], 0);
  EXPECT_EQ(tiny[5], u'#');

  TString<char, 0, 4096> s;
  ASSERT_TRUE(ini.Serialize(s));
  std::string written = s.c_str();
  // Keys without a section are written first and without a header, since a later header would
  // claim them. Blanks around "=" and comments are not kept.
  EXPECT_EQ(written.rfind("top=1\r\n[Update]\r\n", 0), 0u);
  EXPECT_NE(written.find("LatestVersion=\"2.3.1\"\r\n"), std::string::npos);
  // This value was read without quotes and is written with them, so the output is not a copy of
  // the input.
  EXPECT_NE(written.find("Site=\"http://127.0.0.1/x\"\r\n"), std::string::npos);
  // A section without keys is dropped, and the second [update] has no header of its own because
  // its keys joined [Update].
  EXPECT_EQ(written.find("[Empty]"), std::string::npos);
  EXPECT_EQ(written.find("[update]"), std::string::npos);

  // Saved and read back from a file gives the same text.
  std::u16string path = W(home + "/u.ini");
  ASSERT_TRUE(ini.Save(path.c_str()));
  CINIFile again;
  ASSERT_TRUE(again.Open(path.c_str()));
  TString<char, 0, 4096> s2;
  again.Serialize(s2);
  // Comparing the second output with the first shows that what Save writes is read back without
  // loss.
  EXPECT_EQ(std::string(s2.c_str()), written);
  CINIFile none;
  std::u16string missing = W(home + "/missing.ini");
  EXPECT_FALSE(none.Open(missing.c_str()));
}

// 80 000 sections (1.5 MB): a search from the start for every key took 24 s.
// Sections seen again later, in another case, still join the first one.
TEST_F(Ini, ManySectionsParseWhole) {
  std::string text;
  const int kSections = 80000;
  for (int i = 0; i < kSections; ++i) text += "[S" + std::to_string(i) + "]\r\nk=v" + std::to_string(i) + "\r\n";
  // Both ends of the list are reopened. S0 gains a key under a differently cased name; S79999 gets
  // a repeated key, which is ignored, and a new one.
  text += "[s0]\r\nlate=1\r\n[S79999]\r\nk=second\r\nmore=2\r\n";
  CINIFile ini;
  ASSERT_TRUE(ini.LoadFromBuffer(text.data(), static_cast<DWORD>(text.size())));
  // The two reopened sections must not add to the count.
  EXPECT_EQ(ini.Sections().GetCount(), kSections);
  WCHAR out[64];
  for (const char16_t* key : {u"k", u"late"}) EXPECT_TRUE(ini.GetString(out, 64, u"S0", key, nullptr)) << U8(key);
  EXPECT_TRUE(ini.GetString(out, 64, u"s79999", u"k", nullptr));
  EXPECT_EQ(U8(out), "v79999");  // the first key of a name wins
  EXPECT_EQ(ini.GetInt(u"S79999", u"more", 0), 2);
  // Parsing again adds to the sections there are, by the same names.
  ini.Parse();
  EXPECT_EQ(ini.Sections().GetCount(), kSections);
}

}  // namespace

namespace {

// The window kit never calls the core: the core hands it the translation and
// the skin, so a kit text follows the chosen language and a re-skin reaches it.
TEST_F(Core, InitHandsTheKitItsTranslationAndSkin) {
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  gMultiLanguage.SelectLanguage(u"French");
  // The kit's own translation function is called, so a French answer means that Init connected it
  // to the language service. "Save" has no translation and comes back unchanged.
  EXPECT_EQ(U8(qv::UiTr(QStringLiteral("Open"))), "Ouvrir");
  EXPECT_EQ(U8(qv::UiTr(QStringLiteral("Save"))), "Save");
  // Two different skins, so a value that merely happened to be set already cannot satisfy both
  // checks.
  for (int skin : {1, 4}) {
    gQtSkin.ChangeSkin(skin);
    EXPECT_EQ(qv::GetUiSkin(), skin);
  }
}

}  // namespace
