// On a private X display: the palette's shadow under a compositing manager,
// and the capture hot keys of the start page through the options sheet.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "core/nrcore.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/global_hotkey.h"
#include "tools/shell/options_sheet.h"
#include "tools/shell/palette_frame.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tests/fake_tools.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::WaitUntil;

// Borrowed from main, where the session is a local, so it is valid only while the tests run.
shelltest::XSession* gX = nullptr;
CQuorvaneToolsApp& app = theToolsApp;

class Palette : public QWidget, public IPaletteBar {
 public:
  int GetColumnCount() const override { return 2; }
  void SetColumnCount(int) override {}
  QSize sizeHint() const override { return QSize(80, 160); }
};

QString Hex(WId id) { return QStringLiteral("0x%1").arg(id, 0, 16); }

// The window directly under the root that holds w.
QString TopLevelId(QWidget* w) {
  // A window manager may wrap the frame in a window of its own, whose id then stands in the
  // stacking order. The walk goes up one parent at a time, eight steps at most. The pattern's
  // second group matches only when the parent is the root, which ends the walk; unreadable output
  // ends it too, with the id reached so far.
  QString id = Hex(w->winId());
  for (int i = 0; i < 8; ++i) {
    QString tree = gX->Run("xwininfo", {"-tree", "-id", id});
    QRegularExpressionMatch m =
        QRegularExpression("Parent window id: (0x[0-9a-f]+)( \\(the root window\\))?").match(tree);
    if (!m.hasMatch() || !m.captured(2).isEmpty()) return id;
    id = m.captured(1);
  }
  return id;
}

TEST(ShellX11, ShadowFollowsItsFrameUnderACompositorOnly) {
  ASSERT_TRUE(gX->StartCompositor());
  ASSERT_TRUE(WaitUntil([] { return LayeredWindowsAvailable(); }, 10000));
  {
    CPaletteMiniFrame frame;
    frame.SetBar(new Palette, nullptr);
    frame.move(200, 150);
    frame.show();
    CShadowWnd* shadow = frame.GetShadow();
    ASSERT_TRUE(shadow->IsEnabled());
    ASSERT_TRUE(WaitUntil([&] { return shadow->isVisible() && frame.frameGeometry().topLeft() == QPoint(200, 150); }));
    // Reads the frame afresh at each call: the shadow reaches 2 pixels past the left, top and
    // right edges and 5 below.
    auto expected = [&] { return frame.frameGeometry().adjusted(-2, -2, 2, 5); };
    EXPECT_TRUE(WaitUntil([&] { return shadow->geometry() == expected(); }));
    auto justBelow = [&] {
      QStringList order = gX->StackingOrder();
      int s = order.indexOf(Hex(shadow->winId()));
      int f = order.indexOf(TopLevelId(&frame));
      // An absent window has index -1. Without the first test a missing shadow (-1) and a frame at
      // index 0 would count as neighbours.
      return s >= 0 && f == s + 1;
    };
    // Still so a moment later: the order is watched and put back after a
    // restack, so one look can fall between the two.
    auto staysJustBelow = [&] {
      if (!justBelow()) return false;
      shelltest::Pump(200);
      return justBelow();
    };
    // Seen once is enough: a later look may fall between a restack again.
    bool seen = false;
    auto seenStaying = [&] { return seen = seen || staysJustBelow(); };
    EXPECT_TRUE(WaitUntil(seenStaying, 20000)) << gX->StackingOrder().join(' ').toStdString() << " shadow "
                                      << Hex(shadow->winId()).toStdString() << " frame "
                                      << TopLevelId(&frame).toStdString();

    frame.move(210, 150);
    // 210 - 2 = 208. The number is needed because shadow and frame still agree at the old place
    // until the move arrives.
    EXPECT_TRUE(WaitUntil([&] { return shadow->geometry() == expected() && shadow->geometry().left() == 208; }));
    // The flag still holds the result from before the move and would end the next wait at once.
    seen = false;
    EXPECT_TRUE(WaitUntil(seenStaying, 20000));
    frame.OnCapture(true);
    EXPECT_NEAR(frame.windowOpacity(), 127 / 255.0, 0.01);
    frame.OnCapture(false);
    frame.hide();
    // Not waited for: the shadow has to be gone when hide() returns.
    EXPECT_FALSE(shadow->isVisible());
  }
  gX->StopCompositor();
  ASSERT_TRUE(WaitUntil([] { return !LayeredWindowsAvailable(); }, 10000));
  CPaletteMiniFrame frame;
  frame.SetBar(new Palette, nullptr);
  frame.show();
  // Nothing signals that a shadow stays away, so events run for 200 ms to give one time to appear.
  shelltest::Pump(200);
  EXPECT_FALSE(frame.GetShadow()->IsEnabled());
  EXPECT_FALSE(frame.GetShadow()->isVisible());
}

class HotKeyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
    InitShellResources();
    shelltest::Boxes quiet;
    app.LoadAppSettings();
    app.RegisterContextMenus();
    fake::RegisterFakeTools();
  }
  void SetUp() override {
    app.m_bSecondInstance = true;  // no notification area here
    // Modifiers sit above the low 16 bits, the key in them: 0x20074 is Ctrl+F5, 0x20075 Ctrl+F6.
    // Both are written before each test, since the options test stores another key, and ahead of
    // Load.
    theCfg.SetInt(u"Capture", u"Hotkey", 0x20074);
    theCfg.SetInt(u"Capture", u"SaveHotkey", 0x20075);
    app.m_capture.Load();
    ASSERT_TRUE(app.CreateStartPage());
    app.m_pStartPage->ShowPage(SW_SHOW);
    fake::ClearLog();
  }
  void TearDown() override {
    if (app.m_pCaptureFrame) app.m_pCaptureFrame->GetFrame()->DestroyWindow();
    if (app.m_pStartPage) app.m_pStartPage->DestroyWindow();
    WaitUntil([] { return !app.m_pStartPage && !app.m_pCaptureFrame; });
  }
  // xdotool sends the key through the X server, where global key grabs see it. A failed ASSERT
  // leaves only this function, not the calling test.
  static void Press(const char* keys) { ASSERT_EQ(QProcess::execute("xdotool", {"key", keys}), 0); }
  // Waits for a line, or for quiet when none should come.
  static bool Logged(const QString& line, int ms = 5000) {
    return WaitUntil([&] { return fake::Log().contains(line); }, ms);
  }
};

TEST_F(HotKeyTest, CaptureHotKeysReachTheCaptureInTheirModes) {
  Press("ctrl+F6");
  ASSERT_TRUE(Logged("Capture SetSaveMode 1"));
  EXPECT_FALSE(app.m_pStartPage->isVisible());
  // While the capture shows, its keys are free.
  EXPECT_TRUE(qv::RegisterHotKey(app.m_pStartPage->GetSafeHwnd(), 99, MOD_CONTROL, 0x74));
  // The trial registration must go before the capture closes, or it would still hold Ctrl+F5 when
  // the app takes its keys back.
  qv::UnregisterHotKey(app.m_pStartPage->GetSafeHwnd(), 99);
  app.m_pCaptureFrame->GetFrame()->close();  // gives them back
  fake::ClearLog();
  Press("ctrl+F5");
  ASSERT_TRUE(Logged("Capture SetSaveMode 0"));
  EXPECT_TRUE(fake::Log().contains("Capture ResetCapture"));
}

TEST_F(HotKeyTest, OptionsChangeTheKeyAndOnlyTheNewOneCaptures) {
  bool freeWhileOpen = false;
  shelltest::Boxes boxes;
  // Runs inside ShowOptions while the sheet is open, so the test works the dialog from here. Other
  // dialogs are rejected.
  boxes.other = [&](QDialog* dlg) {
    auto* sheet = dynamic_cast<CSheetOption*>(dlg);
    if (!sheet) return int(QDialog::Rejected);
    // The sheet's fields may take the keys: they are not held meanwhile.
    freeWhileOpen = qv::RegisterHotKey(sheet->GetSafeHwnd(), 1, MOD_CONTROL, 0x74);
    qv::UnregisterHotKey(sheet->GetSafeHwnd(), 1);
    EXPECT_EQ(sheet->GetPage(sheet->GetActiveIndex()), &sheet->m_pageCapture);
    auto* key = qobject_cast<qv::CHotKeyCtrl*>(sheet->m_pageCapture.GetDlgItem(CPageCapture::IDC_HOTKEY));
    // Sent straight to the control, not through the X server, so no global hot key can catch it
    // first.
    QTest::keyClick(key, Qt::Key_F5, Qt::AltModifier);
    sheet->accept();
    return sheet->GetResult();
  };
  app.m_pStartPage->ShowOptions(false);
  EXPECT_TRUE(freeWhileOpen);
  EXPECT_EQ(theCfg.GetInt(u"Capture", u"Hotkey", 0), 0x40074);
  EXPECT_EQ(app.m_pStartPage->GetTile(TILE_CAPTURE)->m_strText, QStringLiteral("Screen Capture\nAlt+F5"));

  // Shift+F5 was never set and Ctrl+F5 is the replaced key. This test has no capture frame yet, so
  // a capture by either would log its creation.
  Press("shift+F5");
  Press("ctrl+F5");
  EXPECT_FALSE(Logged("Capture CreateCaptureFrame", 800));
  Press("alt+F5");
  EXPECT_TRUE(Logged("Capture SetSaveMode 0"));
}

}  // namespace

int main(int argc, char** argv) {
  shelltest::PrivateHome();
  shelltest::XSession x;
  if (!x.Start("1280x800") || !x.StartWindowManager()) {
    std::fprintf(stderr, "no X server\n");
    return 1;
  }
  gX = &x;
  // Qt reads these when its application object is created, so they have to be set before App().
  qputenv("DISPLAY", x.Display().toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  shelltest::App();
  ::testing::InitGoogleTest(&argc, argv);
  int r = RUN_ALL_TESTS();
  gX = nullptr;
  return r;
}
