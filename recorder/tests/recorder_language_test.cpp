// The recorder's window and its option sheet made in the test language: no
// text that the key list knows may stay English.
#include <gtest/gtest.h>

#include <QComboBox>

#include "core/tests/untranslated_texts.h"
#include "recorder/record_dlg.h"
#include "recorder/sheet_option.h"
#include "recorder/tests/recorder_test_env.h"

namespace {

using namespace rectest;

TEST(RecorderLanguage, WindowAndSheetShowEveryKnownTextTranslated) {
  FreshSettings();
  const QSet<QString> keys = langtest::Keys();
  ASSERT_GT(keys.size(), 500);
  ASSERT_TRUE(langtest::LoadTestLanguage());
  Boxes boxes;
  QStringList texts, rates;
  {
    CQuorvaneRecordDlg dlg;
    dlg.m_showFile = [](const std::u16string&) {};
    ASSERT_TRUE(dlg.Create());
    Pump(20);
    texts << langtest::WindowAndMenuTexts(&dlg);
    bool sheetShown = false;
    boxes.other = [&](QDialog* d) {
      auto* sheet = dynamic_cast<CSheetOption*>(d);
      if (!sheet) return int(QDialog::Rejected);
      sheetShown = true;
      for (int i = 0; i < sheet->GetPageCount(); ++i) {
        sheet->SetActivePage(i);
        texts << langtest::WidgetTexts(sheet);
      }
      // The frame rates are values the engine reads back, not words.
      for (QComboBox* c : sheet->findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
          if (c->itemText(i).endsWith(QLatin1String(" fps"))) rates << c->itemText(i);
      return int(QDialog::Rejected);
    };
    dlg.OnBtnOption();
    EXPECT_TRUE(sheetShown);
    dlg.OnCancel();
  }
  for (const QString& r : rates) texts.removeAll(r);
  const QStringList left = langtest::Untranslated(texts, keys) + langtest::Untranslated(boxes.texts, keys);
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
  langtest::UnloadLanguage();
}

}  // namespace
