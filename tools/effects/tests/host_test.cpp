// The effect host is found from the main window and by kind, and the test
// tool window shows its canvas.
#include <gtest/gtest.h>

#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/win_app.h"
#include "tools/effects/tests/test_host.h"

namespace {

// Checks that a host window can be looked up for as long as it exists, and that a picture opened
// in one is painted. Both tests build real host windows, so lookups depend on which of them are
// alive.
CKXImage Flat(long w, long h, RGBQUAD c) {
  CKXImage img;
  img.Create(w, h, 24);
  img.SetRectColor(0, 0, w, h, c);
  return img;
}

class EffectHostTest : public qvtest::AppTest {};

TEST_F(EffectHostTest, FoundFromTheMainWindowAndByKind) {
  EXPECT_EQ(FindEffectHost(EFFECT_HOST_SPLIT), nullptr);
  {
    CTestHostFrame editor(EFFECT_HOST_EDITOR);
    CTestHostFrame effect(EFFECT_HOST_EFFECT);
    editor.MakeMain();
    EXPECT_EQ(GetEffectHost(), static_cast<CEffectHost*>(&editor));
    EXPECT_EQ(FindEffectHost(EFFECT_HOST_EFFECT), static_cast<CEffectHost*>(&effect));
    effect.MakeMain();
    EXPECT_EQ(GetEffectHost()->GetEffectHostKind(), EFFECT_HOST_EFFECT);
  }
  // Both frames were destroyed at the end of the block above, so neither lookup may still return
  // one.
  EXPECT_EQ(FindEffectHost(EFFECT_HOST_EDITOR), nullptr);
  EXPECT_EQ(GetEffectHost(), nullptr);
}

TEST_F(EffectHostTest, ViewPaintsTheCanvasOnRequest) {
  CTestHostFrame host;
  host.show();
  ASSERT_TRUE(host.OpenPicture(Flat(400, 200, RGBQUAD{0, 0, 255, 0})));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return host.View()->m_nPaints >= 1; }));
  const QImage& shown = host.View()->Shown();
  ASSERT_FALSE(shown.isNull());
  // RGBQUAD puts blue first, so the fill {0, 0, 255, 0} is pure red.
  EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(255, 0, 0));
  host.CloseView();
  EXPECT_EQ(host.GetEffectCanvas(), nullptr);
  host.RequestRepaint();  // harmless without a view
}

}  // namespace
