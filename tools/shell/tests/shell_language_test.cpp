// The start page in the test language, and a language chosen in the language
// list relabelling the start page and the tool windows that are open.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "core/coredialogs.h"
#include "core/nrcore.h"
#include "core/tests/untranslated_texts.h"
#include "foundation/pathfunc.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tests/shell_test_env.h"
#include "tools/shell/tool_frames.h"

void RegisterEditorTool();
void RegisterSplitTool();

namespace {

using shelltest::Boxes;
using shelltest::Pump;
using shelltest::WaitUntil;

// This refers to the global app, so windows and language left by one test would be seen by the
// next; TearDown undoes both.
CQuorvaneToolsApp& app = theToolsApp;
const UINT kLanguageCommand = 32813;  // Setting menu: Language

QString Join(const QStringList& l) { return l.join(QStringLiteral(" | ")); }

class ShellLanguageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shelltest::PrivateHome();
    shelltest::App();
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
    InitShellResources();
    // Stays alive to the end of the function, so it covers the settings load and the registrations
    // below.
    Boxes quiet;
    app.LoadAppSettings();
    app.RegisterContextMenus();
    RegisterEditorTool();
    RegisterSplitTool();
  }
  void SetUp() override {
    keys = langtest::Keys();
    // With few or no keys there would be little to look for, and an empty list of leftovers would
    // prove nothing.
    ASSERT_GT(keys.size(), 500);
  }
  // Frames a test never opened are null and skipped. The wait lets the app's three window pointers
  // go null before the next test starts.
  void TearDown() override {
    IToolFrame* tools[] = {app.m_pEditorFrame, app.m_pSplitFrame};
    for (IToolFrame* t : tools)
      if (t) t->GetFrame()->DestroyWindow();
    if (app.m_pStartPage) app.m_pStartPage->DestroyWindow();
    WaitUntil([] { return !app.m_pStartPage && !app.m_pEditorFrame && !app.m_pSplitFrame; });
    app.m_pMainWnd = nullptr;
    gMultiLanguage.SelectLanguage(u"English");
    Pump(20);
  }
  QSet<QString> keys;
  Boxes boxes;
};

TEST_F(ShellLanguageTest, StartPageOpensInTheTestLanguage) {
  ASSERT_TRUE(langtest::LoadTestLanguage());
  ASSERT_TRUE(app.CreateStartPage());
  Pump(50);
  const QStringList left = langtest::Untranslated(langtest::WindowAndMenuTexts(app.m_pStartPage), keys);
  EXPECT_TRUE(left.isEmpty()) << Join(left).toStdString();
}

// French picked in the list while the editor and the split tool are open:
// every text that French says otherwise is French in all three windows.
TEST_F(ShellLanguageTest, ChoosingFrenchRelabelsTheOpenWindows) {
  gMultiLanguage.SelectLanguage(u"English");
  ASSERT_TRUE(app.CreateStartPage());
  app.OpenEditor();
  app.OpenSplitTool();
  ASSERT_TRUE(app.m_pEditorFrame && app.m_pSplitFrame);
  Pump(50);

  CLangLib french;
  ASSERT_TRUE(french.LoadTranslations((CModulePathStr() + u"Language/French.txt").c_str()));
  // Only keys whose French differs from the key itself count, since a word spelled alike in both
  // languages would look untranslated for good.
  QSet<QString> changed;
  for (const QString& k : keys)
    if (QString::fromUtf16(french.Translate(reinterpret_cast<const WCHAR*>(k.utf16()), true)) != k) changed << k;
  QWidget* windows[] = {app.m_pStartPage, app.m_pEditorFrame->GetFrame(), app.m_pSplitFrame->GetFrame()};
  // Each window must show some of these texts in English first, or finding none after the switch
  // would prove nothing.
  for (QWidget* w : windows) ASSERT_FALSE(langtest::Untranslated(langtest::WidgetTexts(w), changed).isEmpty());

  bool listed = false;
  // Runs in place of the user when the command opens a dialog: a dialog other than the language
  // list is rejected, and the list gets its French row selected and confirmed.
  boxes.other = [&](QDialog* d) {
    auto* list = qobject_cast<CDlgLangList*>(d);
    if (!list) return int(QDialog::Rejected);
    for (int r = 0; r < list->tableWidgetLang->rowCount(); ++r)
      if (list->tableWidgetLang->item(r, 0)->text() == QLatin1String("French")) {
        // Stays false if the list never opens, has no French row or shows another native name
        // beside it.
        listed = list->tableWidgetLang->item(r, 1)->text() == QString::fromUtf8("Français");
        list->tableWidgetLang->selectRow(r);
      }
    list->on_pbtOK_clicked();
    return list->result();
  };
  ASSERT_TRUE(app.OnCmdMsg(kLanguageCommand, nullptr));
  EXPECT_TRUE(listed);
  EXPECT_EQ(QString::fromUtf16(gMultiLanguage.GetLanguageName(false)), QStringLiteral("French"));
  Pump(50);
  // The pointers taken before the switch are used again, so the windows must be relabelled in
  // place, not rebuilt.
  for (QWidget* w : windows) {
    const QStringList left = langtest::Untranslated(langtest::WidgetTexts(w), changed);
    EXPECT_TRUE(left.isEmpty()) << w->metaObject()->className() << ": " << Join(left).toStdString();
  }
  EXPECT_TRUE(app.m_pStartPage->windowTitle().startsWith(QString::fromUtf16(french.Translate(u"Quorvane Tools", true))));
}

}  // namespace
