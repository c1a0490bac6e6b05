// The effect tool's window made in the test language, with a picture open:
// no text, menu entry or tooltip that the key list knows may stay English.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "core/tests/untranslated_texts.h"
#include "tools/effects/tests/effect_frame_fixture.h"

namespace {

TEST(EffectLanguage, WindowShowsEveryKnownTextTranslated) {
  shelltest::PrivateHome();
  shelltest::App();
  shelltest::Boxes boxes;
  const QSet<QString> keys = langtest::Keys();
  ASSERT_GT(keys.size(), 500);
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  ASSERT_TRUE(langtest::LoadTestLanguage());
  CMainFrameEffect* frame = fxt::ShowEffectFrame();
  ASSERT_NE(frame, nullptr);
  QTemporaryDir dir;
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(QColor(90, 140, 200));
  const QString path = dir.path() + "/p.png";
  ASSERT_TRUE(picture.save(path));
  EXPECT_TRUE(frame->OpenPictureOrProject(reinterpret_cast<const WCHAR*>(path.utf16())));
  shelltest::Pump(100);
  frame->UpdateCmdUI();
  QStringList texts = langtest::WindowAndMenuTexts(frame);
  texts << langtest::ToolbarTips(frame, frame);
  const QStringList left = langtest::Untranslated(texts, keys) + langtest::Untranslated(boxes.texts, keys);
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
  fxt::CloseEffectFrame(frame);
  langtest::UnloadLanguage();
}

}  // namespace
