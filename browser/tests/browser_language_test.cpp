// The browser's windows in the test language: the main frame relabelled, the
// viewer and the batch dialogs opened in it; no text that the key list knows
// may stay English.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "browser/browser_toolbar.h"
#include "browser/batch_tiles.h"
#include "browser/main_frame.h"
#include "browser/pane_view.h"
#include "browser/picture_list.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "browser/tests/browser_fixture.h"
#include "core/multilanguage.h"
#include "core/nrcore.h"
#include "core/tests/untranslated_texts.h"

namespace browsertest {
namespace {

using LanguageTest = BrowserTest;

TEST_F(LanguageTest, MainFrameShowsEveryKnownTextTranslated) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(gpMainFrame);
  QSet<QString> keys = langtest::Keys();
  ASSERT_GT(keys.size(), 500);
  ASSERT_TRUE(langtest::LoadTestLanguage());
  gpMainFrame->TranslateUI();
  Pump(100);
  QStringList left = langtest::Untranslated(langtest::WidgetTexts(gpMainFrame), keys);
  // A folder's own name on the address bar is data, even when it reads like a key ("Pictures").
  for (const QString& path : gpAddressBar->GetCrumbPaths()) left.removeAll(QFileInfo(path).fileName());
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
  langtest::UnloadLanguage();
}

class LanguageWindowsTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    keys = langtest::Keys();
    dir = Home() + QStringLiteral("/L");
    QDir().mkpath(dir);
    MakePicture(dir + "/a.png", 300, 200);
    MakePicture(dir + "/b.jpg", 200, 300);
  }
  void TearDown() override {
    CloseViewer();
    langtest::UnloadLanguage();
    BrowserTest::TearDown();
  }
  // Started on the folder, then switched to the test language.
  bool StartInTestLanguage() {
    if (!Start() || keys.size() < 500) return false;
    gpMainFrame->resize(1000, 700);
    if (!gpPictureList->GoToFolder(W(dir).c_str(), 0) || !WaitListed(dir)) return false;
    if (!langtest::LoadTestLanguage()) return false;
    gpMainFrame->TranslateUI();
    return true;
  }
  QSet<QString> keys;
  QString dir;
};

TEST_F(LanguageWindowsTest, ViewerOpensInTheTestLanguage) {
  ASSERT_TRUE(StartInTestLanguage());
  ASSERT_TRUE(app->OpenInViewer(W(dir + "/a.png").c_str()));
  ASSERT_TRUE(gpFullScreenFrame);
  ASSERT_TRUE(WaitUntil([] { return gpPicFullWnd && gpPicFullWnd->GetCachedImage(); }, 15000));
  // The window and the popups of its own buttons.
  QStringList texts = langtest::WidgetTexts(gpFullScreenFrame);
  for (UINT menu : {IDR_VIEWER_DISPLAY, IDR_VIEWER_OPTION})
    texts << langtest::MenuTexts(qv::GetContextMenuManager()->GetMenuById(menu));
  const QStringList left = langtest::Untranslated(texts, keys);
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
}

// Every tile of the batch page with both pictures chosen: each dialog it
// opens and each question it asks.
TEST_F(LanguageWindowsTest, BatchDialogsOpenInTheTestLanguage) {
  ASSERT_TRUE(StartInTestLanguage());
  CDockBarBatch* tiles = gpPaneView->GetBatchPage();
  ASSERT_TRUE(tiles);
  QStringList left;
  int dialogs = 0;
  boxes->answer = qv::IDNO;
  boxes->other = [&](QDialog* d) {
    ++dialogs;
    for (const QString& t : langtest::Untranslated(langtest::WidgetTexts(d), keys))
      left << QString::fromLatin1(d->metaObject()->className()) + ": " + t;
    return int(QDialog::Rejected);
  };
  for (CQVWinTile* t : tiles->GetTiles()) {
    for (int i = 0; i < gpPictureList->GetItemCount(); ++i) gpPictureList->SelectItem(i, true);
    tiles->OnTileClick(t);
    ASSERT_TRUE(WaitUntil([] { return !gpPictureList->HasRunningBatch(); }, 60000));
  }
  EXPECT_GE(dialogs, 8);
  left << langtest::Untranslated(boxes->texts, keys);
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
}  // namespace browsertest
