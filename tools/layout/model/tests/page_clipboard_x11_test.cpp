// Pages through the X clipboard: a page with alpha copied is read back by
// xclip in both types, pasted into a page and as a new one.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"
#include "tools/layout/model/tests/test_app_env.h"

using namespace layouttest;

namespace {
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new TestAppEnv<QGuiApplication>);

// xclip's output, while this process answers the X server as the owner.
QByteArray XClip(const QStringList& args) {
  QProcess p;
  p.start("xclip", args);
  WaitFor([&] { return p.state() == QProcess::NotRunning; });
  return p.readAllStandardOutput();
}
}  // namespace

TEST(PageClipboardX11, APageWithAlphaGoesOutAndComesBack) {
  FakeOwner owner;
  CPagesManage pages(&owner);
  pages.SetOwnerClientRect(RECT{0, 0, 300, 200});
  CKXImage clear = Solid(64, 48, RGBQUAD{0, 0, 255, 128});
  CKXImage other = Solid(100, 100, RGBQUAD{0, 255, 0, 255});
  pages.AddImagePage(clear, false, 0, nullptr);
  pages.AddImagePage(other, false, 0, nullptr);
  pages.m_nCurPage = 0;
  ASSERT_TRUE(pages.CopyPageToClipboard());
  const QByteArray targets = XClip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
  EXPECT_TRUE(targets.contains("application/x-rcf-kximage")) << targets.toStdString();
  QTemporaryDir dir;
  const QString png = dir.filePath("clip.png");
  const QByteArray bytes = XClip({"-selection", "clipboard", "-t", "image/png", "-o"});
  QFile f(png);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  QProcess id;
  id.start("identify", {"-format", "%wx%h", png});
  ASSERT_TRUE(id.waitForFinished(60000));
  EXPECT_EQ(id.readAllStandardOutput(), "64x48");

  // Into page 1, alpha kept; then as a third page.
  pages.m_nCurPage = 1;
  ASSERT_TRUE(pages.PasteIntoCurrentPage());
  CKXImage got;
  ASSERT_TRUE(pages.GetPagePicture(1, got));
  EXPECT_EQ(got.GetWidth(), 64u);
  EXPECT_EQ(got.GetPixelColor(10, 10).rgbReserved, 128);
  EXPECT_EQ(pages.GetPageUpdate(1), 1);
  ASSERT_TRUE(pages.PasteAsNewPage());
  ASSERT_EQ(pages.GetPageCount(), 3);
  ASSERT_TRUE(pages.GetPagePicture(2, got));
  EXPECT_EQ(got.GetHeight(), 48u);

  // Nothing on the clipboard: nothing pasted.
  QGuiApplication::clipboard()->clear();
  ASSERT_TRUE(WaitFor([&] { return !QGuiApplication::clipboard()->mimeData() ||
                                   QGuiApplication::clipboard()->mimeData()->formats().isEmpty(); }));
  EXPECT_FALSE(pages.PasteAsNewPage());
  EXPECT_EQ(pages.GetPageCount(), 3);
  // No current page: nothing copied.
  pages.m_nCurPage = 9;
  EXPECT_FALSE(pages.CopyPageToClipboard());
}
