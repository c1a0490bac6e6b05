// Commands that belong to no single tool window: About, the web links, the
// language, the skins and the recent files; and the shell's popup menus.
#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

#include "core/nrcore.h"
#include "core/relabel_texts.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/menu.h"
#include "platform/ui/skin.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"

namespace {

// A null pointer becomes an empty string. fromUtf16 copies the characters, so the result doesn't
// depend on the lifetime of s.
QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }
QString Tr(const WCHAR* s) { return Q(gMultiLanguage.TranslateString(s)); }

// The recent-file ids must stay contiguous, because the handler subtracts the first from the id it
// gets: 57616 gives list index 0 and 57631 gives 15.
enum : UINT {
  ID_APP_ABOUT = 57664,
  ID_HOMEPAGE = 33268,
  ID_HELP = 33225,
  ID_LANGUAGE = 32813,
  ID_BUG_REPORT = 33203,
  ID_FILE_MRU_FIRST = 57616,
  ID_FILE_MRU_LAST = 57631,
};

// A row's position is its skin number, which ApplySkin stores in the settings, so reordering rows
// would change what a saved number selects. SkinBackgroundName returns the third field.
struct SkinRow {
  UINT command;
  const WCHAR* text;
  const WCHAR* background;
};
// By skin number.
const SkinRow kSkins[qv::kSkinCount] = {
    {32824, u"White", u"BKWhite.webp"}, {33178, u"Black", u"BKBlack.webp"}, {32851, u"Pink", u"BKPink.webp"},
    {33120, u"Yellow", u"BKYellow.webp"}, {33121, u"Green", u"BKGreen.webp"}, {32830, u"Blue", u"BKBlue.webp"},
    {32908, u"Purple", u"BKPurple.webp"},
};

// An address setting opened in the default browser.
void OpenLink(const QString& address) {
  // An empty setting ends here with a message. fromUserInput also accepts an address typed without
  // a scheme.
  if (!CQuorvaneToolsApp::LinkIsSet(address)) return;
  QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

// The start page is preferred as the parent for message boxes, then the main window's widget. With
// neither, the result is null and the box has no parent.
QWidget* Owner() {
  if (theToolsApp.m_pStartPage) return theToolsApp.m_pStartPage;
  return theToolsApp.m_pMainWnd ? theToolsApp.m_pMainWnd->GetWidget() : nullptr;
}

}  // namespace

bool CQuorvaneToolsApp::LinkIsSet(const QString& address) {
  if (!address.isEmpty()) return true;
  // The links are empty until set up: the entry says so instead of doing nothing.
  MyMessageBox(Tr(u"No address is set for this link."), Owner(), QVMB_INFO);
  return false;
}

const WCHAR* SkinBackgroundName(int skin) { return kSkins[qv::NormalizeSkin(skin)].background; }

void CQuorvaneToolsApp::RegisterAppCommands() {
  // The title is kept in a local string because ShowAbout gets a pointer into its buffer, which
  // must live through the call.
  OnCommand(ID_APP_ABOUT, [] {
    QString title = Tr(u"Quorvane Tools") + QLatin1Char(' ') + Q(kToolsVersion);
    ShowAbout(reinterpret_cast<const WCHAR*>(title.utf16()), Owner());
  });
  OnCommand(ID_HOMEPAGE, [] { OpenLink(GetLinkSetting(u"Homepage")); });
  OnCommand(ID_HELP, [] {
    QString site = GetLinkSetting(u"Homepage");
    // Tested before the help path is added, since the joined address is never empty and would pass
    // the test in OpenLink.
    if (!LinkIsSet(site)) return;
    // The match is case sensitive, and a language name without "Chinese" in it leads to the
    // English help. Trailing slashes are cut next, so "site//" becomes "site/Help/HelpEN/" with
    // single slashes.
    bool chinese = Q(gMultiLanguage.GetLanguageName(false)).contains(QStringLiteral("Chinese"), Qt::CaseSensitive);
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    OpenLink(site + (chinese ? QStringLiteral("/Help/HelpCN/") : QStringLiteral("/Help/HelpEN/")));
  });
  OnCommand(ID_BUG_REPORT, [] {
    QString mail = GetLinkSetting(u"SupportMail");
    // The bare address is tested, because with "mailto:" in front it would no longer be empty.
    if (!LinkIsSet(mail)) return;
    QUrl url(QStringLiteral("mailto:") + mail);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Bug Report"));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
  });
  OnCommand(ID_LANGUAGE, [this] {
    QString mail = GetLinkSetting(u"SupportMail");
    // The texts of the language the windows were made in, to find them again.
    const CLangLib before = gMultiLanguage.Lib();
    // A false result leaves every window as it is. Otherwise the windows relabel themselves first,
    // and RelabelAllWindows then uses the copy taken above to recognise texts still in the former
    // language.
    if (!gNRCore.ShowLangList(reinterpret_cast<const WCHAR*>(mail.utf16()), m_pStartPage)) return;
    RetranslateWindows();
    // What the windows' own relabelling leaves (bars, strips, panes, dialogs
    // left open) follows too.
    RelabelAllWindows(before);
  });
  // Each handler captures its own copy of the loop's skin number. The radio mark compares it with
  // m_nSkin whenever the item is updated, so ApplySkin needs no menu code.
  for (int skin = 0; skin < qv::kSkinCount; ++skin) {
    OnCommand(kSkins[skin].command, [this, skin] { ApplySkin(skin); });
    OnUpdate(kSkins[skin].command, [this, skin](qv::CCmdUI* ui) { ui->SetRadio(m_nSkin == skin); });
  }
  OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](UINT id) { OpenRecentFile(static_cast<int>(id - ID_FILE_MRU_FIRST)); });
  // With no recent file the item reads "Recent File" and is off.
  OnUpdate(ID_FILE_MRU_FIRST, [this](qv::CCmdUI* ui) { ui->Enable(m_recentFiles.GetSize() > 0); });
}

void CQuorvaneToolsApp::RegisterShellMenus() {
  qv::CContextMenuManager* menus = qv::GetContextMenuManager();
  menus->AddMenu(QStringLiteral("Help"), IDR_MENU_HELP,
                 {{ID_HOMEPAGE, u"Homepage"}, {ID_HELP, u"Help"}, {ID_BUG_REPORT, u"Bug Report"}, {0},
                  {ID_APP_ABOUT, u"About"}});
  menus->AddMenu(QStringLiteral("Setting Menu"), IDR_MENU_SETTING,
                 {{ID_OPTION, u"Option"}, {ID_LANGUAGE, u"Language"}, {0},
                  {ID_CHECK_NEW_VERSION, u"Check New Version"}});
  qv::MenuTable skins;
  // The menu order differs from the skin numbers: Black, number 1, comes last. Ids and texts still
  // come from kSkins, so they match the handlers registered in RegisterAppCommands.
  for (int skin : {0, 2, 3, 4, 5, 6, 1}) skins.push_back({kSkins[skin].command, kSkins[skin].text});
  menus->AddMenu(QStringLiteral("Skin Menu"), IDR_MENU_SKIN, skins);
  menus->AddMenu(QStringLiteral("Tray Menu"), IDR_MENU_TRAY,
                 {{ID_TRAY_CAPTURE, u"Capture"}, {ID_TRAY_SHOW, u"Show Start Page"}, {ID_OPTION, u"Option"}, {0},
                  {ID_TRAY_EXIT, u"Exit"}});
}

void CQuorvaneToolsApp::ApplySkinLook(int skin) {
  // The core's skin hands the kit its palette and accent colour.
  gQtSkin.ChangeSkin(skin);
}

// Passing -1 applies the current skin again without storing anything. Any other number is
// remembered and saved first, and choosing the skin already in use does nothing.
void CQuorvaneToolsApp::ApplySkin(int skin) {
  if (skin == -1) {
    skin = m_nSkin;
  } else {
    if (skin == m_nSkin) return;
    m_nSkin = skin;
    theCfg.SetInt(nullptr, u"Skin", skin);
  }
  // The shared palette changes before any window is told, so that each ChangeSkin call finds the
  // new look in place.
  ApplySkinLook(skin);
  qv::CWnd* main = m_pMainWnd;
  if (!main) return;
  if (main == m_pStartPage) {
    m_pStartPage->ChangeSkin();
  } else if (auto* split = dynamic_cast<ISplitFrame*>(main)) {
    split->ChangeSkin();
    if (m_pStartPage) m_pStartPage->ChangeSkin();
  } else if (auto* tool = dynamic_cast<IToolFrame*>(main)) {
    tool->ChangeSkin();
  }
  if (QWidget* w = main->GetWidget()) w->update();
}

// Windows that don't exist are skipped. A new tool frame has to be added to this array for its
// menu bar to follow a language change.
void CQuorvaneToolsApp::RetranslateWindows() {
  if (m_pStartPage) m_pStartPage->UpdateTexts();
  IToolFrame* tools[] = {m_pEditorFrame, m_pEffectFrame, m_pPageFrame, m_pCombineFrame, m_pSplitFrame,
                         m_pAnimationFrame};
  for (IToolFrame* t : tools) {
    if (t) t->TranslateMenuBar();
  }
}

void CQuorvaneToolsApp::OpenRecentFile(int index) {
  // The command range covers 16 ids however short the list is: with three files, id 57619 gives
  // index 3 and is ignored.
  if (index < 0 || index >= m_recentFiles.GetSize()) return;
  // Taken once: each open may change the list.
  const QString path = m_recentFiles[index];
  const std::u16string p = path.toStdU16String();
  // A file that opened is added to the list again, and one that failed is taken out. The entry is
  // looked up by path because its index may have moved since the command came.
  auto result = [this, &path](bool ok) {
    if (ok) {
      m_recentFiles.Add(path);
    } else {
      int i = m_recentFiles.Find(path);
      if (i >= 0) m_recentFiles.Remove(i);
    }
  };
  if (m_pEditorFrame) result(m_pEditorFrame->OpenFileInEditor(p.c_str()));
  if (m_pEffectFrame) result(m_pEffectFrame->OpenPictureOrProject(p.c_str()));
  if (m_pSplitFrame) result(m_pSplitFrame->OpenPicture(p.c_str(), true));
}
