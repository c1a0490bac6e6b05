// The browser's main frame relabelled into the test language: no text that
// the key list knows may stay English.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "browser/browser_toolbar.h"
#include "browser/main_frame.h"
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
  ASSERT_TRUE(gMultiLanguage.Lib().LoadTranslations(u"" QV_PSEUDO_LANGUAGE));
  gpMainFrame->TranslateUI();
  Pump(100);
  QStringList left = langtest::Untranslated(langtest::WidgetTexts(gpMainFrame), keys);
  // A folder's own name on the address bar is data, even when it reads like a key ("Pictures").
  for (const QString& path : gpAddressBar->GetCrumbPaths()) left.removeAll(QFileInfo(path).fileName());
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
  gMultiLanguage.Lib().m_mapTrans.RemoveAll();
}

}  // namespace
}  // namespace browsertest
