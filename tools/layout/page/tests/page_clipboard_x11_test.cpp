// A page view's layer on the X clipboard, read back by xclip: a layer with
// alpha carries the private block, an opaque one only the picture, and a
// view without a current picture copies nothing.
#include <QProcess>

#include "tools/layout/common/layer_clipboard.h"
#include "tools/layout/page/tests/page_view_test_env.h"

namespace {

using namespace pagetest;

QByteArray Targets() {
  QProcess p;
  p.start("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  layouttest::WaitFor([&] { return p.state() == QProcess::NotRunning; });
  return p.readAllStandardOutput();
}

TEST(PageClipboardX11, LayerGoesOutWithTheBlockOnlyWhenItHasAlpha) {
  Init();
  theToolsApp.m_bAddWatermark = 0;
  QTemporaryDir dir;
  FakePageWindow w;
  w.pages.m_nSCT = 0;
  ASSERT_TRUE(w.view.OpenTemplate(
      reinterpret_cast<const WCHAR*>(U(WritePage(dir.path(), "f", 300, 200, {}, qRgb(9, 9, 9), false, false)).c_str())));
  struct Case {
    BYTE alpha;
    bool block;
  } cases[] = {{128, true}, {255, false}};
  for (const Case& k : cases) {
    ASSERT_TRUE(w.view.AddFreePictureLayer(layouttest::Solid(64, 48, RGBQUAD{0, 0, 255, k.alpha})));
    ASSERT_TRUE(CopyLayerToClipboard(&w.view));
    const QByteArray targets = Targets();
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    EXPECT_EQ(targets.contains("application/x-rcf-kximage"), k.block) << int(k.alpha) << targets.toStdString();
  }
  // No picture: nothing copied, so a Cut removes nothing.
  CPageView empty;
  EXPECT_FALSE(CopyLayerToClipboard(&empty));
  EXPECT_FALSE(CopyLayerToClipboard(nullptr));
}

}  // namespace
