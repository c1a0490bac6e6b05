// The capture window and its toolbar made in the test language: no text or
// tooltip that the key list knows may stay English.
#include <gtest/gtest.h>

#include "core/tests/untranslated_texts.h"
#include "kxuilib/controls/sc_toolbar.h"
#include "tools/capture/tests/capture_env.h"

namespace {

TEST(CaptureLanguage, ToolbarShowsEveryKnownTextTranslated) {
  const QSet<QString> keys = langtest::Keys();
  ASSERT_GT(keys.size(), 500);
  testsupport::PrivateHome();
  testsupport::App();
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  ASSERT_TRUE(langtest::LoadTestLanguage());
  CScreenCaptureFrame* frame = capturetest::NewCaptureFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetToolbar(), nullptr);
  testsupport::Pump(20);
  QStringList texts = langtest::WindowAndMenuTexts(frame);
  texts << langtest::WidgetTexts(frame->GetToolbar()) << langtest::ToolbarTips(frame, frame->GetToolbar());
  const QStringList left = langtest::Untranslated(texts, keys);
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
  frame->DestroyWindow();
  testsupport::Pump(20);
  langtest::UnloadLanguage();
}

}  // namespace
