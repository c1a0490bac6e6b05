// The viewer inside the real browser: opening from the list and by path,
// fitting and zooming, stepping through the folder with the cache's
// neighbours, keys, wheel and drags, turning and saving, delete, rename,
// save as, copy, animated pictures and failed loads.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTouchDevice>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <unistd.h>

#include <cmath>

#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "browser/viewer/ani_ctrl_bar.h"
#include "browser/viewer/navigation_bar.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "browser/viewer/tools_offer.h"
#include "core/qvfolder.h"
#include "platform/ui/menu.h"
#include "foundation/cfg.h"
#include "foundation/convert.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/ui/skin.h"
#include "foundation/regpath.h"

namespace browsertest {
namespace {

QSize Identify(const QString& path) {
  QProcess p;
  p.start("identify", {"-format", "%w %h", path});
  if (!p.waitForFinished(20000)) return {};
  const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).split(' ');
  return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// A folder nobody may write to (root too: made immutable), or writable
// again; false when that cannot be had here.
bool LockFolder(const QString& path, bool lock) {
  if (!lock) {
    QProcess::execute("chattr", {"-i", path});
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
  if (::geteuid() == 0 && QProcess::execute("chattr", {"+i", path}) != 0) return false;
  QFile probe(path + "/probe");
  if (probe.open(QIODevice::WriteOnly)) {
    probe.close();
    probe.remove();
    LockFolder(path, false);
    return false;
  }
  return true;
}

class ViewerTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    static int n = 0;
    dir = Home() + QStringLiteral("/V%1").arg(++n);
    QDir().mkpath(dir);
    // Sorted by name: a wide picture, a small one, a tall one.
    MakePicture(dir + "/a.png", 1600, 800);
    MakePicture(dir + "/b.png", 120, 90);
    MakePicture(dir + "/c.jpg", 300, 900);
  }
  void TearDown() override {
    CloseViewer();
    BrowserTest::TearDown();
  }
  CPicFullWnd* V() { return gpPicFullWnd; }
  bool StartIn() {
    if (!Start()) return false;
    gpMainFrame->resize(1000, 700);
    if (!gpPictureList->GoToFolder(W(dir).c_str(), 0)) return false;
    return WaitListed(dir);
  }
  // Opens path through the list (as a double-click does) and waits for its picture.
  bool OpenAndWait(const QString& name) {
    if (!app->OpenInViewer(W(dir + "/" + name).c_str())) return false;
    if (!gpFullScreenFrame) return false;
    gpFullScreenFrame->resize(1000, 700);
    return WaitShown(name);
  }
  bool WaitShown(const QString& name) {
    return WaitUntil([&] {
      return V() && V()->GetCachedImage() && Q(V()->GetCurrentPath()).endsWith("/" + name) &&
             Q(V()->GetCachedImage()->m_strPath) == Q(V()->GetCurrentPath());
    }, 15000);
  }
  QString dir;
};

TEST_F(ViewerTest, OpensFittedStepsThroughTheFolderAndPrefetches) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  EXPECT_EQ(V()->GetCurrentIndex(), 0);
  EXPECT_FALSE(gpMainFrame->isVisible());
  // Wider than the window: fitted across its width, centred vertically.
  ASSERT_TRUE(WaitUntil([&] { return V()->width() > 0 && V()->IsExactFit(); }, 5000));
  const ST_PicSlot& s = V()->GetSlot();
  // The columns take their room at both sides.
  EXPECT_EQ(V()->GetFitRect().width(), V()->width() - 2 * (120 + 30));
  EXPECT_EQ(s.dispWidth, V()->GetFitRect().width());
  EXPECT_LT(V()->GetScale(), 1.0f);
  EXPECT_EQ(s.top, (V()->height() - s.dispHeight) / 2);
  EXPECT_TRUE(gpFullScreenFrame->windowTitle().contains("1600 x 800"));
  // The pictures ahead are asked for before they are wanted.
  const TStringW next = W(dir + "/b.png");
  EXPECT_TRUE(WaitUntil([&] { return app->m_imageCache.GetImage(next.c_str()) != nullptr; }, 10000));

  QTest::keyClick(V(), Qt::Key_Right);
  ASSERT_TRUE(WaitShown("b.png"));
  EXPECT_EQ(V()->GetCurrentIndex(), 1);
  // Smaller than the window: 100 %, centred.
  EXPECT_FLOAT_EQ(V()->GetScale(), 1.0f);
  EXPECT_EQ(V()->GetSlot().left, (V()->width() - 120) / 2);
  QTest::keyClick(V(), Qt::Key_PageDown);
  ASSERT_TRUE(WaitShown("c.jpg"));

  // At the end: a notice without loop, the first picture with it.
  app->m_setting.browse.bLoop = false;
  EXPECT_FALSE(V()->ShowPicture(kShowNext, kShowNoAnimation));
  EXPECT_TRUE(Notices().contains(ShowsTr(u"This is the last one")));
  EXPECT_EQ(V()->GetCurrentIndex(), 2);
  app->m_setting.browse.bLoop = true;
  QTest::keyClick(V(), Qt::Key_Right);
  ASSERT_TRUE(WaitShown("a.png"));
  QTest::keyClick(V(), Qt::Key_Left);
  ASSERT_TRUE(WaitShown("c.jpg"));

  // Esc leaves the viewer's windowed mode for full screen and back.
  QTest::keyClick(V(), Qt::Key_Escape);
  EXPECT_TRUE(gpFullScreenFrame->IsViewerFullScreen());
  QTest::keyClick(V(), Qt::Key_Escape);
  EXPECT_FALSE(gpFullScreenFrame->IsViewerFullScreen());
  // Closing brings the browser back.
  gpFullScreenFrame->close();
  ASSERT_TRUE(WaitUntil([] { return gpFullScreenFrame == nullptr; }, 5000));
  EXPECT_TRUE(gpMainFrame->isVisible());
  EXPECT_EQ(gpPicFullWnd, nullptr);
}

// A large JPEG is decoded at a reduced DCT scale for its fitted view: shown
// at the same size as the whole picture fitted and within a few levels of it
// (PSNR at least 35 dB); zooming past the reduced size brings in the whole
// picture, so 100 % shows its own pixels.
TEST_F(ViewerTest, LargeJpegFitsFromAReducedDecodeAndZoomsToItsOwnPixels) {
  QImage big(2400, 1600, QImage::Format_RGB32);
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x)
      big.setPixel(x, y, qRgb((x * 255) / big.width(), 128 + static_cast<int>(100 * std::sin(x * 0.02 + y * 0.013)),
                              (x / 40 + y / 40) % 2 ? 200 : 60));
  ASSERT_TRUE(big.save(dir + "/d.jpg", "JPG", 92));
  ASSERT_TRUE(StartIn());
  // At the frame's own first size: a resize after the load may rightly need the whole picture.
  ASSERT_TRUE(app->OpenInViewer(W(dir + "/d.jpg").c_str()));
  ASSERT_TRUE(WaitShown("d.jpg"));
  ASSERT_TRUE(WaitUntil([&] { return V()->width() > 0 && V()->IsExactFit(); }, 5000));
  const CKXCacheImage* c = V()->GetCachedImage();
  ASSERT_TRUE(c->IsReduced());
  EXPECT_EQ(c->FullWidth(), 2400);
  EXPECT_EQ(c->FullHeight(), 1600);
  EXPECT_TRUE(gpFullScreenFrame->windowTitle().contains("2400 x 1600"));
  // The largest reduction still at least the fitted size.
  const QSize fit = CQVImageCache::FitInBox(2400, 1600, V()->GetFitRect().width(), V()->GetFitRect().height());
  EXPECT_GE(static_cast<int>(c->GetWidth()), fit.width());
  EXPECT_LT(2400 / (2 * c->m_nJpegScale), fit.width());
  const ST_PicSlot& s = V()->GetSlot();
  EXPECT_EQ(s.dispWidth, fit.width());
  EXPECT_EQ(s.dispHeight, fit.height());

  CKXImage whole;
  ASSERT_TRUE(whole.LoadFile(W(dir + "/d.jpg").c_str()));
  const QSize size = CQVImageCache::ScaledSize(2400, 1600, V()->GetScale());
  ASSERT_EQ(s.shown.size(), size);
  CKXImage fitted;
  ASSERT_TRUE(whole.Zoom(size.width(), size.height(), &fitted));
  const QImage want = fitted.ToQImage().convertToFormat(QImage::Format_RGB32);
  const QImage got = s.shown.convertToFormat(QImage::Format_RGB32);
  double sq = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const QRgb a = want.pixel(x, y), b = got.pixel(x, y);
      for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) sq += d * d;
    }
  const double mse = sq / (3.0 * want.width() * want.height());
  EXPECT_GE(10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9)), 35.0);

  // A little larger stays on the reduced picture while it holds enough pixels.
  V()->ZoomIn();
  EXPECT_EQ(V()->IsWholePictureAsked(), V()->GetScale() * 2400 > V()->GetCachedImage()->GetWidth());
  // 100 %: the cache's threads bring the whole one; meanwhile the reduced one is drawn enlarged.
  for (int i = 0; i < 80 && V()->GetScale() < 1.0f; ++i) V()->ZoomIn();
  ASSERT_FLOAT_EQ(V()->GetScale(), 1.0f);
  EXPECT_TRUE(V()->IsWholePictureAsked());
  const QPoint at(V()->GetSlot().left, V()->GetSlot().top);
  // No event has run since: the answer cannot have been taken yet.
  ASSERT_TRUE(V()->GetCachedImage()->IsReduced());
  EXPECT_EQ(V()->GetSlot().shown.size(), QSize(static_cast<int>(V()->GetCachedImage()->GetWidth()),
                                               static_cast<int>(V()->GetCachedImage()->GetHeight())));
  EXPECT_EQ(QSize(V()->GetSlot().dispWidth, V()->GetSlot().dispHeight), QSize(2400, 1600));
  ASSERT_TRUE(WaitUntil([&] { return !V()->GetCachedImage()->IsReduced(); }, 30000));
  // It takes the reduced one's place where the view is.
  EXPECT_EQ(QPoint(V()->GetSlot().left, V()->GetSlot().top), at);
  EXPECT_FLOAT_EQ(V()->GetScale(), 1.0f);
  c = V()->GetCachedImage();
  EXPECT_FALSE(c->IsReduced());
  EXPECT_EQ(c->GetWidth(), 2400u);
  EXPECT_EQ(V()->GetSlot().shown.convertToFormat(QImage::Format_RGB32),
            whole.ToQImage().convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(gpFullScreenFrame->windowTitle().contains("2400 x 1600"));
  // The whole picture now stands in the cache for the next ask.
  EXPECT_EQ(app->m_imageCache.GetImage(W(dir + "/d.jpg").c_str()), c);
}

TEST_F(ViewerTest, ZoomLimitsModesAndTurns) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("b.png"));
  ASSERT_TRUE(WaitUntil([&] { return V()->width() > 200; }, 5000));
  // Crossing 100 % lands on it exactly, both ways.
  V()->SetZoom(0.95f);
  V()->ZoomIn();
  EXPECT_FLOAT_EQ(V()->GetScale(), 1.0f);
  V()->SetZoom(1.05f);
  V()->ZoomOut();
  EXPECT_FLOAT_EQ(V()->GetScale(), 1.0f);
  EXPECT_TRUE(V()->IsManualView());
  for (int i = 0; i < 200; ++i) V()->ZoomIn();
  EXPECT_GE(V()->GetScale(), 100.0f);
  const float top = V()->GetScale();
  V()->ZoomIn();
  EXPECT_FLOAT_EQ(V()->GetScale(), top);
  // Out until fewer than 10 pixels would be left of the 90 rows.
  for (int i = 0; i < 400; ++i) V()->ZoomOut();
  EXPECT_GE(static_cast<int>((V()->GetScale()) * 90), 10);
  EXPECT_LT(static_cast<int>((V()->GetScale() - 0.1) * 90), 10);

  // Full extent enlarges the small picture into the window; automatic is 100 % again.
  V()->SetModeFullExtent();
  EXPECT_TRUE(V()->GetSlot().dispWidth == V()->GetFitRect().width() ||
              V()->GetSlot().dispHeight == V()->GetFitRect().height());
  EXPECT_GT(V()->GetScale(), 1.0f);
  V()->SetModeAutomatic();
  EXPECT_FLOAT_EQ(V()->GetScale(), 1.0f);
  gpFullScreenFrame->RunCommand(ID_VIEW_ZOOM_FIRST + 6);  // 200 %
  EXPECT_EQ(V()->GetMode(), CPicFullWnd::MODE_LOCK);
  EXPECT_FLOAT_EQ(V()->GetScale(), 2.0f);
  EXPECT_EQ(V()->GetSlot().dispWidth, 240);
  V()->SetModeAutomatic();

  // Four left turns are none; left then two rights is one right turn.
  for (int i = 0; i < 4; ++i) QTest::keyClick(V(), Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(V()->GetRotation(), 0);
  EXPECT_FALSE(gpFullScreenFrame->IsRotationUnsaved());
  V()->RotateLeft();
  V()->RotateRight();
  V()->RotateRight();
  EXPECT_EQ(V()->GetNormRotation(), 90);
  EXPECT_TRUE(gpFullScreenFrame->IsRotationUnsaved());
  EXPECT_EQ(V()->GetSlot().dispWidth, 90);
  EXPECT_EQ(V()->GetSlot().dispHeight, 120);
  EXPECT_EQ(V()->GetSlot().shown.size(), QSize(90, 120));
}

TEST_F(ViewerTest, WheelDragsAndZones) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("b.png"));
  ASSERT_TRUE(WaitUntil([&] { return V()->width() > 200; }, 5000));
  const QPoint mid = V()->rect().center();
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(mid), QPointF(V()->mapToGlobal(mid)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(V(), &e);
  };
  // Zooming by wheel: a stream of notches closer than 50 ms zooms once; toward the user is in.
  app->m_setting.bMouseWheelZoom = true;
  QTest::qWait(80);
  wheel(-120);
  wheel(-120);
  wheel(-120);
  EXPECT_NEAR(V()->GetScale(), 1.1f, 1e-4);
  QTest::qWait(120);
  wheel(120);
  EXPECT_FLOAT_EQ(V()->GetScale(), 1.0f);
  // Browsing by wheel: away from the user is the previous picture.
  app->m_setting.bMouseWheelZoom = false;
  QTest::qWait(200);
  wheel(-120);
  ASSERT_TRUE(WaitShown("c.jpg"));
  QTest::qWait(200);
  wheel(120);
  ASSERT_TRUE(WaitShown("b.png"));

  // A drag to the left longer than a sixteenth of the width is the next picture.
  const int w = V()->width();
  QTest::mousePress(V(), Qt::LeftButton, {}, QPoint(w / 2 + w / 8, mid.y()));
  QTest::mouseMove(V(), QPoint(w / 2, mid.y()));
  QTest::mouseRelease(V(), Qt::LeftButton, {}, QPoint(w / 2 - w / 8, mid.y()));
  ASSERT_TRUE(WaitShown("c.jpg"));
  // A mostly vertical one is a click and changes nothing.
  QTest::mousePress(V(), Qt::LeftButton, {}, QPoint(w / 2, 100));
  QTest::mouseRelease(V(), Qt::LeftButton, {}, QPoint(w / 2 + w / 10, 400));
  Pump(300);
  EXPECT_TRUE(Q(V()->GetCurrentPath()).endsWith("/c.jpg"));
  // A click in the previous zone (beside the left column) steps back.
  QTest::mouseClick(V(), Qt::LeftButton, {}, V()->PrevZone().center());
  ASSERT_TRUE(WaitShown("b.png"));
  // A double click in the middle goes full screen, and never back.
  QTest::mouseDClick(V(), Qt::LeftButton, {}, mid);
  EXPECT_TRUE(gpFullScreenFrame->IsViewerFullScreen());
  QTest::mouseDClick(V(), Qt::LeftButton, {}, V()->rect().center());
  EXPECT_TRUE(gpFullScreenFrame->IsViewerFullScreen());
}

// Two contacts at x0 and x1 on one row, as the system reports them.
void Touch(QWidget* w, QEvent::Type type, Qt::TouchPointState state, int x0, int x1) {
  static QTouchDevice* device = QTest::createTouchDevice();
  QList<QTouchEvent::TouchPoint> points;
  for (int i = 0; i < 2; ++i) {
    QTouchEvent::TouchPoint p(i);
    p.setPos(QPointF(i ? x1 : x0, 300));
    p.setState(state);
    points << p;
  }
  QTouchEvent e(type, device, Qt::NoModifier, state, points);
  QApplication::sendEvent(w, &e);
}

TEST_F(ViewerTest, PinchZoomsAboutTheFingers) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("b.png"));
  Touch(V(), QEvent::TouchBegin, Qt::TouchPointPressed, 300, 340);
  // Apart: in; a small change is no step; together again: out, back on 100 %.
  Touch(V(), QEvent::TouchUpdate, Qt::TouchPointMoved, 280, 360);
  EXPECT_NEAR(V()->GetScale(), 1.1f, 1e-4);
  Touch(V(), QEvent::TouchUpdate, Qt::TouchPointMoved, 282, 362);
  EXPECT_NEAR(V()->GetScale(), 1.1f, 1e-4);
  Touch(V(), QEvent::TouchUpdate, Qt::TouchPointMoved, 300, 340);
  EXPECT_FLOAT_EQ(V()->GetScale(), 1.0f);
  Touch(V(), QEvent::TouchEnd, Qt::TouchPointReleased, 300, 340);
}

TEST_F(ViewerTest, StaleAnswersAndFailedLoads) {
  QFile bad(dir + "/d.png");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture at all");
  bad.close();
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  // An answer for a picture that is not current is dropped.
  CKXCacheImage* shown = V()->GetCachedImage();
  const int refs = shown->GetRef();
  EXPECT_FALSE(V()->OnImageReady(shown, W(dir + "/b.png").c_str()));
  EXPECT_EQ(shown->GetRef(), refs);
  // A file that does not read shows the cache's message and its path in the title.
  ASSERT_TRUE(V()->ShowPicture(3, kShowNoAnimation));
  ASSERT_TRUE(WaitUntil([&] { return V()->GetAnimate().IsSplashVisible(); }, 10000));
  EXPECT_FALSE(V()->GetAnimate().GetSplashText().isEmpty());
  EXPECT_EQ(gpFullScreenFrame->windowTitle(), dir + "/d.png");
}

// A cut JPEG or PNG shows the part that decodes, grey below, with the
// damaged-file notice; the picture is not refused.
TEST_F(ViewerTest, ACutPictureShowsItsDecodedPartAndSaysItIsDamaged) {
  const QString folder = Home() + "/CutFiles";
  QDir().mkpath(folder);
  QImage full(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) full.setPixel(x, y, qRgb(x * 255 / 400, 40, 200));
  ASSERT_TRUE(Start());
  for (const char* format : {"JPG", "PNG"}) {
    const QString path = folder + "/cut." + QString(format).toLower();
    ASSERT_TRUE(full.save(path, format, 95));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
    f.close();
    ASSERT_TRUE(app->OpenInViewer(W(path).c_str())) << format;
    ASSERT_TRUE(WaitUntil([&] {
      return V() && V()->GetCachedImage() && Q(V()->GetCachedImage()->m_strPath) == path;
    }, 15000)) << format;
    const CKXCacheImage* shown = V()->GetCachedImage();
    EXPECT_TRUE(shown->m_bDamaged) << format;
    EXPECT_EQ(shown->GetWidth(), 400u);
    const RGBQUAD top = shown->GetPixelColor(200, shown->GetHeight() - 3), bottom = shown->GetPixelColor(200, 1);
    EXPECT_GT(top.rgbBlue, 150) << format;
    EXPECT_NEAR(bottom.rgbRed, 128, 3) << format;
    EXPECT_NEAR(bottom.rgbBlue, 128, 3) << format;
    EXPECT_TRUE(WaitUntil([] { return Notices().contains("The file is damaged: part of the picture is missing"); }))
        << Notices().join("|").toStdString();
    CloseViewer();
  }
}

TEST_F(ViewerTest, TurnAndSaveWritesTheFileUpright) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("c.jpg"));
  boxes->answer = qv::IDYES;
  QTest::keyClick(V(), Qt::Key_Right, Qt::ControlModifier);
  const QString before = gpFullScreenFrame->windowTitle();
  gpFullScreenFrame->RunCommand(ID_VIEW_SAVE_ROTATION);
  EXPECT_EQ(Identify(dir + "/c.jpg"), QSize(900, 300));
  EXPECT_FALSE(gpFullScreenFrame->IsRotationUnsaved());
  EXPECT_EQ(V()->GetRotation(), 0);
  // The title tells the saved file: its new size in pixels and in bytes.
  WCHAR bytes[64] = {0};
  FormatByteSize(QFileInfo(dir + "/c.jpg").size(), bytes, 64, false);
  const QString title = gpFullScreenFrame->windowTitle();
  EXPECT_TRUE(before.contains("300 x 900")) << before.toStdString();
  EXPECT_TRUE(title.contains("900 x 300")) << title.toStdString();
  EXPECT_TRUE(title.contains(QString::fromUtf16(bytes) + " ")) << title.toStdString();
  EXPECT_NE(title, before);

  // A folder nobody may write: the save fails, the file stays, the turn is still unsaved.
  if (!LockFolder(dir, true)) GTEST_SKIP() << "no read-only folder here";
  QFile::setPermissions(dir + "/c.jpg", QFile::ReadOwner);
  boxes->texts.clear();
  QTest::keyClick(V(), Qt::Key_Left, Qt::ControlModifier);
  gpFullScreenFrame->RunCommand(ID_VIEW_SAVE_ROTATION);
  LockFolder(dir, false);
  QFile::setPermissions(dir + "/c.jpg", QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(Identify(dir + "/c.jpg"), QSize(900, 300));
  EXPECT_TRUE(gpFullScreenFrame->IsRotationUnsaved());
  EXPECT_FALSE(boxes->texts.isEmpty());
}

TEST_F(ViewerTest, DeleteRenameSaveAsAndCopy) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  // Rename: an existing name says so and keeps the file; a free one moves it.
  boxes->other = [](QDialog* d) {
    if (auto* edit = d->findChild<QLineEdit*>()) {
      edit->setText("b");
      return static_cast<int>(qv::IDOK);
    }
    return static_cast<int>(QDialog::Rejected);
  };
  QTest::keyClick(V(), Qt::Key_F2);
  ASSERT_EQ(boxes->texts.size(), 1);
  EXPECT_TRUE(boxes->texts[0].startsWith(ShowsTr(u"Fail to rename")));
  EXPECT_TRUE(boxes->texts[0].contains("\"b.png\""));
  EXPECT_TRUE(QFile::exists(dir + "/a.png"));
  boxes->other = [](QDialog* d) {
    if (auto* edit = d->findChild<QLineEdit*>()) {
      edit->setText("wide");
      return static_cast<int>(qv::IDOK);
    }
    return static_cast<int>(QDialog::Rejected);
  };
  gpFullScreenFrame->RunCommand(ID_VIEW_RENAME);
  EXPECT_TRUE(QFile::exists(dir + "/wide.png"));
  EXPECT_FALSE(QFile::exists(dir + "/a.png"));
  EXPECT_EQ(Q(V()->GetCurrentPath()), dir + "/wide.png");
  ASSERT_TRUE(WaitShown("wide.png"));

  // Save as PNG next to an existing PNG of that name.
  TStringW target;
  ASSERT_TRUE(V()->SaveCurrentAs(u"PNG", &target));
  EXPECT_EQ(Q(target), dir + "/wide~1.png");
  EXPECT_EQ(QImageReader(dir + "/wide~1.png").size(), QSize(1600, 800));
  EXPECT_FALSE(V()->SaveCurrentAs(u"XYZ"));

  // Copy: the picture and the file on the clipboard.
  gpFullScreenFrame->RunCommand(ID_VIEW_COPY);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->hasImage());
  ASSERT_FALSE(data->urls().isEmpty());
  EXPECT_EQ(data->urls()[0].toLocalFile(), dir + "/wide.png");

  // Delete: into the trash, the next picture shown.
  const int files = gpPictureList->GetFileCount();
  boxes->answer = qv::IDYES;
  gpFullScreenFrame->RunCommand(ID_VIEW_DELETE);
  EXPECT_FALSE(QFile::exists(dir + "/wide.png"));
  EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/wide.png"));
  EXPECT_EQ(gpPictureList->GetFileCount(), files - 1);
  ASSERT_TRUE(WaitUntil([&] { return V() && V()->GetCachedImage() && !Q(V()->GetCurrentPath()).endsWith("wide.png"); },
                        10000));
  // The Delete key is the frame's command: it asks, and No keeps the file.
  boxes->texts.clear();
  boxes->answer = qv::IDNO;
  const QString shown = Q(V()->GetCurrentPath());
  V()->setFocus();
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(V(), &del);
  EXPECT_TRUE(QFile::exists(shown));
  EXPECT_EQ(boxes->texts, QStringList{ShowsTr(u"Are you sure to delete the file(s) ?")});
}

TEST_F(ViewerTest, DeleteInAViewerOpenedByPathTakesTheShownPicture) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(CPicFullScreenFrame::OpenFile(W(dir + "/c.jpg").c_str()));
  ASSERT_TRUE(WaitShown("c.jpg"));
  EXPECT_EQ(V()->GetCurrentIndex(), -1);
  ASSERT_TRUE(gpFullScreenFrame->DeleteCurrent(false));
  EXPECT_FALSE(QFile::exists(dir + "/c.jpg"));
  EXPECT_TRUE(QFile::exists(dir + "/a.png"));
  EXPECT_TRUE(QFile::exists(dir + "/b.png"));
}

TEST_F(ViewerTest, DeletingTheLastPictureClosesTheViewer) {
  QFile::remove(dir + "/b.png");
  QFile::remove(dir + "/c.jpg");
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  ASSERT_TRUE(gpFullScreenFrame->DeleteCurrent(false));
  ASSERT_TRUE(WaitUntil([] { return gpFullScreenFrame == nullptr; }, 5000));
  EXPECT_TRUE(gpMainFrame->isVisible());
}

TEST_F(ViewerTest, AnimatedPicturePlaysAtItsDelays) {
  const QString gif = dir + "/e.gif";
  // Two frames of 0.2 s each.
  if (QProcess::execute("convert", {"-delay", "20", "-size", "40x30", "xc:red", "xc:blue", "-loop", "0", gif}) != 0)
    GTEST_SKIP() << "no convert";
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("e.gif"));
  EXPECT_TRUE(V()->IsAnimated());
  EXPECT_TRUE(V()->IsFramePlaying());
  // The animation bar shows while it is there, with the frames and their delay.
  ASSERT_NE(V()->GetAnimationBar(), nullptr);
  EXPECT_TRUE(V()->GetAnimationBar()->isVisible());
  EXPECT_EQ(V()->GetAnimationBar()->GetCaption(), "2F x 0.20s");
  // Its caption is its own line, whole, with no title bar of the window manager's.
  const auto* caption = V()->GetAnimationBar()->findChild<QLabel*>("caption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "2F x 0.20s");
  EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
  EXPECT_TRUE(V()->GetAnimationBar()->windowFlags() & Qt::FramelessWindowHint);
  const QRgb first = V()->GetSlot().shown.pixel(20, 15);
  ASSERT_TRUE(WaitUntil([&] { return V()->GetSlot().shown.pixel(20, 15) != first; }, 5000));
  QTest::mouseClick(V()->GetAnimationBar()->GetButton(ID_VIEW_ANI_PLAY), Qt::LeftButton);
  EXPECT_FALSE(V()->IsFramePlaying());
  const QRgb stopped = V()->GetSlot().shown.pixel(20, 15);
  gpFullScreenFrame->RunCommand(ID_VIEW_ANI_NEXT);
  EXPECT_NE(V()->GetSlot().shown.pixel(20, 15), stopped);
  // A still picture hides it.
  ASSERT_TRUE(V()->ShowPicture(0, kShowNoAnimation));
  ASSERT_TRUE(WaitShown("a.png"));
  EXPECT_FALSE(V()->GetAnimationBar()->isVisible());
}

// Fixtures made at run time with ImageMagick (and img2webp for the animated WebP).
TEST_F(ViewerTest, AnimatedWebPAndMultiPageTiff) {
  const QString webp = dir + "/w.webp", tif = dir + "/t.tif";
  const QString red = dir + "/r.png", blue = dir + "/u.png";
  if (QProcess::execute("convert", {"-size", "40x30", "xc:red", red}) != 0 ||
      QProcess::execute("convert", {"-size", "40x30", "xc:blue", blue}) != 0)
    GTEST_SKIP() << "no convert";
  // Frames of 0.3 s and 3.5 s: the long one must be kept, not clipped.
  if (QProcess::execute("img2webp", {"-loop", "0", "-lossless", "-d", "300", red, "-d", "3500", blue, "-o", webp}) != 0)
    GTEST_SKIP() << "no img2webp";
  ASSERT_EQ(QProcess::execute("convert", {"-size", "40x30", "xc:red", "xc:lime", "xc:blue", tif}), 0);
  QFile::remove(red);
  QFile::remove(blue);
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("w.webp"));
  ASSERT_TRUE(V()->IsAnimated());
  const CKXCacheImage* c = V()->GetCachedImage();
  ASSERT_EQ(c->GetNumFrames(), 2);
  EXPECT_EQ(c->GetFrame(0)->GetFrameDelay(), 30u);
  EXPECT_EQ(c->GetFrame(1)->GetFrameDelay(), 350u);
  EXPECT_TRUE(V()->IsFramePlaying());
  // On a busy machine the short first frame may be gone before a look: it comes round again.
  auto firstShown = [&] {
    const QRgb px = V()->GetSlot().shown.pixel(20, 15);
    return qRed(px) == 255 && qBlue(px) == 0;
  };
  ASSERT_TRUE(WaitUntil(firstShown, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !firstShown(); }, 10000));
  EXPECT_EQ(qBlue(V()->GetSlot().shown.pixel(20, 15)), 255);

  // A multi-page TIFF steps at the slideshow speed.
  app->m_setting.browse.iPlaySpeedTime = 2;
  ASSERT_TRUE(V()->ShowFile(W(tif).c_str()));
  ASSERT_TRUE(WaitShown("t.tif"));
  ASSERT_TRUE(V()->IsAnimated());
  EXPECT_EQ(V()->GetCachedImage()->GetNumFrames(), 3);
  EXPECT_EQ(V()->GetCachedImage()->GetFrameDelay(), 200u);
  std::vector<QRgb> seen{V()->GetSlot().shown.pixel(20, 15)};
  V()->FrameCommand(ID_VIEW_ANI_NEXT);
  seen.push_back(V()->GetSlot().shown.pixel(20, 15));
  V()->FrameCommand(ID_VIEW_ANI_NEXT);
  seen.push_back(V()->GetSlot().shown.pixel(20, 15));
  EXPECT_EQ(seen, (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));
}

// The thumbnail columns: which files they hold, where, what a click and a
// hover do, and how they come and go.
TEST_F(ViewerTest, ThumbnailColumnsFollowTheCurrentPicture) {
  const QString many = Home() + "/Many";
  QDir().mkpath(many);
  const int files = 30;
  for (int i = 0; i < files; ++i)
    ASSERT_TRUE(MakePicture(many + QStringLiteral("/p%1.png").arg(i, 2, 10, QChar('0')), 200, 150));
  ASSERT_TRUE(Start());
  gpMainFrame->resize(1000, 700);
  ASSERT_TRUE(gpPictureList->GoToFolder(W(many).c_str(), 0));
  ASSERT_TRUE(WaitListed(many));
  dir = many;
  ASSERT_TRUE(OpenAndWait("p00.png"));
  ASSERT_TRUE(V()->IsPreviewVisible());
  EXPECT_EQ(V()->GetPreviewCellSize(), QSize(120, 100));
  const int perColumn = V()->height() / (22 + 100);
  ASSERT_GE(perColumn, 2);
  auto indices = [&] {
    std::vector<int> out;
    for (const auto& c : V()->GetPreviewCells()) out.push_back(c.index);
    return out;
  };
  auto cellOf = [&](int index) {
    for (const auto& c : V()->GetPreviewCells())
      if (c.index == index) return c.rect;
    return QRect();
  };
  // Forward from the first: the current picture heads the left column, enlarged toward the picture.
  std::vector<int> want;
  for (int i = 0; i < 2 * perColumn; ++i) want.push_back(i);
  EXPECT_EQ(indices(), want);
  EXPECT_EQ(V()->GetPreviewSplit(), perColumn);
  const QRect top = cellOf(0);
  EXPECT_EQ(top.left(), 15);
  EXPECT_EQ(top.size(), QSize(120 + 30, 100 + 2 * 12));
  EXPECT_EQ(cellOf(perColumn).left(), V()->width() - 15 - 120);
  EXPECT_EQ(cellOf(1).top() - cellOf(2).top(), -(22 + 100));

  // The current picture draws its orange frame once the thumbnails are in.
  ASSERT_TRUE(WaitUntil([&] {
    V()->Redraw();
    const QImage& img = V()->GetMemImage();
    for (int y = top.top(); y <= top.bottom(); ++y)
      for (int x = top.left(); x <= top.right(); ++x)
        if (img.pixel(x, y) == qRgb(255, 128, 0)) return true;
    return false;
  }, 20000));

  // Stepping past the window moves it: forward puts the picture at the top left.
  for (int i = 1; i <= 2 * perColumn; ++i) {
    QTest::keyClick(V(), Qt::Key_Right);
    ASSERT_TRUE(WaitShown(QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0'))));
  }
  EXPECT_EQ(indices().front(), 2 * perColumn);
  EXPECT_EQ(cellOf(2 * perColumn).left(), 15);
  EXPECT_EQ(cellOf(2 * perColumn).top(), top.top());
  // Backward out of it puts the picture in the last cell of the right column.
  QTest::keyClick(V(), Qt::Key_Left);
  ASSERT_TRUE(WaitShown(QStringLiteral("p%1.png").arg(2 * perColumn - 1, 2, 10, QChar('0'))));
  EXPECT_EQ(indices().back(), 2 * perColumn - 1);
  EXPECT_EQ(indices().front(), 0);

  // A click on the cell at the edge shows it and leaves the window where it is.
  const std::vector<int> before = indices();
  const QRect edge = cellOf(0);
  QTest::mouseClick(V(), Qt::LeftButton, {}, edge.center());
  ASSERT_TRUE(WaitShown("p00.png"));
  EXPECT_EQ(indices(), before);
  // Hovering highlights a cell; the gap between the columns, the margins and the picture hit nothing.
  const QPoint over = cellOf(3).center();
  QTest::mouseMove(V(), over);
  EXPECT_EQ(V()->GetPreviewHover(), 3);
  EXPECT_EQ(V()->HitTestPreviewStrip(over), 3);
  EXPECT_EQ(V()->HitTestPreviewStrip(V()->rect().center()), -1);
  EXPECT_EQ(V()->HitTestPreviewStrip(QPoint(5, over.y())), -1);
  EXPECT_EQ(V()->HitTestPreviewStrip(QPoint(15 + 120 + 1, over.y())), -1);
  EXPECT_EQ(V()->HitTestPreviewStrip(QPoint(over.x(), top.top() - 5)), -1);
  // The zones start beside the columns.
  EXPECT_EQ(V()->PrevZone().left(), 120 + 15);
  EXPECT_EQ(V()->NextZone().right(), V()->width() - 120 - 15 - 1);

  // "Preview List" turns them off (and remembers it); the picture gets the whole width.
  gpFullScreenFrame->RunCommand(ID_VIEW_PREVIEW_LIST);
  EXPECT_FALSE(V()->IsPreviewVisible());
  EXPECT_EQ(ShowsInt(nullptr, u"ShowPreviewList", 1), 0);
  EXPECT_EQ(V()->HitTestPreviewStrip(over), -1);
  EXPECT_EQ(V()->GetFitRect().width(), V()->width());
  gpFullScreenFrame->RunCommand(ID_VIEW_PREVIEW_LIST);
  EXPECT_TRUE(V()->IsPreviewVisible());
  EXPECT_EQ(ShowsInt(nullptr, u"ShowPreviewList", 0), 1);
  // Full screen, in and out, leaves them hidden.
  gpFullScreenFrame->ToggleFullScreen();
  EXPECT_FALSE(V()->IsPreviewVisible());
  gpFullScreenFrame->ToggleFullScreen();
  EXPECT_FALSE(V()->IsPreviewVisible());
}

TEST_F(ViewerTest, ThumbnailColumnsWithFewFilesShowThemAll) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("c.jpg"));
  std::vector<int> got;
  for (const auto& c : V()->GetPreviewCells()) got.push_back(c.index);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
  // Opened by path from outside the list: no columns.
  const QString other = Home() + "/elsewhere.png";
  ASSERT_TRUE(MakePicture(other, 50, 40));
  ASSERT_TRUE(V()->ShowFile(W(other).c_str()));
  ASSERT_TRUE(WaitUntil([&] { return V()->GetCachedImage() && Q(V()->GetCachedImage()->m_strPath) == other; }, 15000));
  EXPECT_TRUE(V()->GetPreviewCells().empty());
}

// The bar's icons stand out from the bar in a light and a dark skin.
TEST_F(ViewerTest, NavigationBarIconsReadInLightAndDarkSkins) {
  const WCHAR* own = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Skin";
  for (int skin : {0, 1}) {
    SCOPED_TRACE(skin);
    if (skin) {
      TearDown();
      SetUp();
    }
    RegSetDWordByPath(own, skin);
    ASSERT_TRUE(StartIn());
    ASSERT_TRUE(OpenAndWait("a.png"));
    CNavigationBar* bar = gpFullScreenFrame->GetNavigationBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(qv::IsDarkSkin(), skin == 1);
    // Each icon against what lies under it (the bar, or the plate under Previous and Next).
    const QImage whole = bar->grab().toImage();
    for (UINT id : {UINT(ID_VIEW_ROTATE_LEFT), UINT(ID_VIEW_DELETE), UINT(ID_VIEW_PREV)}) {
      CNavigationToolbarButton* b = bar->GetNavButton(id);
      ASSERT_NE(b, nullptr) << id;
      const QRect r = b->geometry() & whole.rect();
      ASSERT_FALSE(r.isEmpty()) << id;
      const QColor under = whole.pixelColor(r.left(), r.top());
      double best = 1;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) best = std::max(best, qv::ContrastRatio(whole.pixelColor(x, y), under));
      EXPECT_GE(best, 4.5) << id;
    }
  }
}

// Opened from the browser and activated (so the frame last active, the
// application's main window), the viewer closes back to the browser, which
// goes on running; closing the browser then ends the program.
TEST_F(ViewerTest, ClosingTheActiveViewerOpenedFromTheBrowserKeepsTheBrowser) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  ASSERT_FALSE(gpMainFrame->isVisible());
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(gpFullScreenFrame, &activate);
  ASSERT_EQ(app->m_pMainWnd, static_cast<qv::CWnd*>(gpFullScreenFrame));
  gpFullScreenFrame->RunCommand(ID_VIEW_CLOSE);
  ASSERT_TRUE(WaitUntil([&] { return gpFullScreenFrame == nullptr; }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(gpMainFrame->isVisible());
  EXPECT_EQ(app->m_pMainWnd, static_cast<qv::CWnd*>(gpMainFrame));
}

TEST_F(ViewerTest, CommandLinePictureOpensTheViewerAloneAndCloseEnds) {
  ASSERT_TRUE(Start({dir + "/b.png"}));
  ASSERT_TRUE(WaitShown("b.png"));
  EXPECT_FALSE(gpMainFrame->isVisible());
  EXPECT_TRUE(gpFullScreenFrame->isVisible());
  // Steps go through the picture's folder.
  ASSERT_TRUE(WaitListed(dir));
  QTest::keyClick(V(), Qt::Key_Right);
  ASSERT_TRUE(WaitShown("c.jpg"));
  gpFullScreenFrame->RunCommand(ID_VIEW_CLOSE);
  ASSERT_TRUE(WaitUntil([&] { return gpFullScreenFrame == nullptr && (quits > 0 || !gpMainFrame); }, 5000));
}

}  // namespace
}  // namespace browsertest

namespace browsertest {
namespace {

TEST_F(ViewerTest, NavigationBarButtonsSlideshowAndHeldZoom) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  CNavigationBar* bar = gpFullScreenFrame->GetNavigationBar();
  ASSERT_NE(bar, nullptr);
  Pump(400);
  gpFullScreenFrame->UpdateCmdUI();
  for (UINT id : std::initializer_list<UINT>{ID_VIEW_PREV, ID_VIEW_NEXT, ID_VIEW_ROTATE_LEFT, ID_VIEW_ROTATE_RIGHT, ID_VIEW_FULL_SCREEN_BUTTON,
                  ID_VIEW_EXPORT, ID_VIEW_OPTION, ID_VIEW_DELETE, UINT(ID_VIEW_PLAY)})
    EXPECT_TRUE(bar->GetNavButton(id)->isEnabled()) << id;
  // Save and Music wait for a turn and a slideshow.
  EXPECT_FALSE(bar->GetNavButton(ID_VIEW_SAVE_ROTATION)->isEnabled());
  EXPECT_FALSE(bar->GetNavButton(ID_VIEW_MUSIC)->isEnabled());
  // Play and Next sit either side of the middle; the Play button is the large one.
  const QRect play = bar->GetNavButton(ID_VIEW_PLAY)->geometry();
  EXPECT_NEAR(bar->GetNavButton(ID_VIEW_PLAY)->mapTo(bar, play.center() - play.topLeft()).x(), bar->width() / 2, 2);
  EXPECT_LT(bar->GetNavButton(ID_VIEW_PREV)->geometry().right(), play.left());
  EXPECT_GT(bar->GetNavButton(ID_VIEW_NEXT)->geometry().left(), play.right());
  // Every button lies on the surface that paints it, also after the frame
  // grew or shrank (the surface once kept the width the frame had at first).
  for (const int width : {1000, 1500, 900}) {
    gpFullScreenFrame->resize(width, 700);
    Pump(100);
    EXPECT_EQ(bar->width(), gpFullScreenFrame->width());
    for (UINT id : std::initializer_list<UINT>{ID_VIEW_DELETE, ID_VIEW_PREV, ID_VIEW_NEXT, ID_VIEW_ZOOM_IN_BUTTON,
                                               ID_VIEW_MUSIC, ID_VIEW_OPTION, ID_VIEW_FULL_SCREEN_BUTTON}) {
      const CNavigationToolbarButton* b = bar->GetNavButton(id);
      EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry())) << id << " at " << width;
      EXPECT_LT(b->mapTo(bar, QPoint(b->width(), 0)).x(), bar->width()) << id << " at " << width;
    }
    const QRect p = bar->GetNavButton(ID_VIEW_PLAY)->geometry();
    EXPECT_NEAR(bar->GetNavButton(ID_VIEW_PLAY)->mapTo(bar, QPoint(p.width() / 2, 0)).x(), bar->width() / 2, 2);
  }
  gpFullScreenFrame->resize(1000, 700);
  Pump(100);
  EXPECT_EQ(bar->GetRowHeight(), static_cast<int>(bar->GetScale() * 80));
  // Folder only in viewer-only mode; Close only in full screen.
  EXPECT_FALSE(bar->GetNavButton(ID_VIEW_FOLDER)->isVisibleTo(bar));
  EXPECT_FALSE(bar->GetNavButton(ID_VIEW_CLOSE)->isVisibleTo(bar));

  // Next by the bar.
  QTest::mouseClick(bar->GetNavButton(ID_VIEW_NEXT), Qt::LeftButton);
  ASSERT_TRUE(WaitShown("b.png"));
  // Holding Zoom In zooms again and again until it is let go.
  CNavigationToolbarButton* zoomIn = bar->GetNavButton(ID_VIEW_ZOOM_IN_BUTTON);
  QTest::mousePress(zoomIn, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return V()->GetScale() > 1.3f; }, 10000));
  QTest::mouseRelease(zoomIn, Qt::LeftButton);
  EXPECT_FALSE(bar->IsZoomHeld());
  const float held = V()->GetScale();
  Pump(400);
  EXPECT_FLOAT_EQ(V()->GetScale(), held);

  // Space runs the slideshow at the play speed, Play shows the pause picture meanwhile.
  app->m_setting.browse.iPlaySpeedTime = 1;
  app->m_setting.browse.bLoop = false;
  QTest::keyClick(V(), Qt::Key_Space);
  EXPECT_TRUE(gpFullScreenFrame->IsSlideshowRunning());
  EXPECT_TRUE(bar->GetNavButton(ID_VIEW_PLAY)->IsAlternate());
  gpFullScreenFrame->UpdateCmdUI();
  EXPECT_TRUE(bar->GetNavButton(ID_VIEW_MUSIC)->isEnabled());
  ASSERT_TRUE(WaitShown("c.jpg"));
  // Without loop it ends at the last picture.
  ASSERT_TRUE(WaitUntil([] { return !gpFullScreenFrame->IsSlideshowRunning(); }, 10000));
  EXPECT_TRUE(Q(V()->GetCurrentPath()).endsWith("/c.jpg"));
  EXPECT_FALSE(bar->GetNavButton(ID_VIEW_PLAY)->IsAlternate());

  // Full screen hides the bar and shows Close; leaving docks it again.
  gpFullScreenFrame->RunCommand(ID_VIEW_FULL_SCREEN_BUTTON);
  EXPECT_FALSE(bar->isVisible());
  gpFullScreenFrame->ToggleNavigationBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->GetNavButton(ID_VIEW_CLOSE)->isVisibleTo(bar));
  EXPECT_TRUE(bar->GetNavButton(ID_VIEW_FULL_SCREEN_BUTTON)->IsAlternate());
  gpFullScreenFrame->RunCommand(ID_VIEW_FULL_SCREEN_BUTTON);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(bar->GetNavButton(ID_VIEW_CLOSE)->isVisibleTo(bar));
}

}  // namespace
}  // namespace browsertest

namespace browsertest {
namespace {

TEST_F(ViewerTest, SwitchAnimationsSlideAndGrow) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  ASSERT_TRUE(WaitUntil([&] { return V()->width() > 200; }, 5000));
  QTest::qWait(700);
  // A step with animations allowed slides; the old picture leaves to the left.
  ASSERT_TRUE(V()->ShowPicture(kShowNext, 0));
  ASSERT_TRUE(WaitUntil([&] { return V()->GetSwitchAnimation() == 1; }, 15000));
  ASSERT_TRUE(WaitUntil([&] { return V()->GetSwitchAnimation() == 0; }, 15000));
  EXPECT_TRUE(Q(V()->GetCurrentPath()).endsWith("/b.png"));
  // At once again: no animation.
  ASSERT_TRUE(V()->ShowPicture(kShowNext, 0));
  ASSERT_TRUE(WaitShown("c.jpg"));
  EXPECT_TRUE(V()->IsNoSwitchAnimation());
  EXPECT_EQ(V()->GetSwitchAnimation(), 0);
  // A picture asked for by its place grows; the switch setting off stops both.
  QTest::qWait(700);
  ASSERT_TRUE(V()->ShowPicture(0, 0));
  ASSERT_TRUE(WaitUntil([&] { return V()->GetSwitchAnimation() == 2; }, 15000));
  ASSERT_TRUE(WaitUntil([&] { return V()->GetSwitchAnimation() == 0; }, 15000));
  app->m_setting.browse.bSwitchAni = false;
  QTest::qWait(700);
  ASSERT_TRUE(V()->ShowPicture(kShowNext, 0));
  ASSERT_TRUE(WaitShown("b.png"));
  EXPECT_EQ(V()->GetSwitchAnimation(), 0);
}

}  // namespace
}  // namespace browsertest

namespace browsertest {
namespace {

TEST_F(ViewerTest, EditMenuResizeWallpaperAndOpenFolderReachTheShownPicture) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("b.png"));
  auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  QTemporaryDir bin;
  app->m_strProgramFolder = W(bin.path() + "/");
  ASSERT_TRUE(write(bin.path() + "/QuorvaneToolsX64", "#!/bin/sh\n"));
  {
    qv::CCmdUpdater up(gpFullScreenFrame);
    for (UINT id : {33062u, 32909u, 33036u, 33037u, 33038u, 33039u})
      EXPECT_TRUE(up.Query(id).IsEnabled()) << id;
  }
  // Resize: the file is written smaller and shown again.
  boxes->answer = qv::IDYES;
  boxes->other = [](QDialog* d) {
    auto* w = d->findChild<QDoubleSpinBox*>("spin_width");
    if (!w) return 0;
    w->selectAll();
    QTest::keyClicks(w, "60");
    return 1;
  };
  gpFullScreenFrame->RunCommand(33062);
  EXPECT_EQ(QImageReader(dir + "/b.png").size(), QSize(60, 45));
  EXPECT_TRUE(WaitUntil([&] { return V()->GetCachedImage() && V()->GetCachedImage()->GetWidth() == 60; }, 15000));
  boxes->other = nullptr;

  // Center: a copy of the shown picture goes to the desktop, the file stays.
  const QString log = bin.path() + "/gsettings.log";
  ASSERT_TRUE(write(bin.path() + "/gsettings",
                         QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n[ \"$1\" = writable ] && echo true\nexit 0\n")
                             .arg(log).toUtf8()));
  QFile::setPermissions(bin.path() + "/gsettings", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH"), oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
  qputenv("PATH", (bin.path() + ":" + oldPath).toUtf8());
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  boxes->texts.clear();
  gpFullScreenFrame->RunCommand(33037);
  qputenv("PATH", oldPath);
  qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
  EXPECT_EQ(boxes->texts, QStringList{ShowsTr(u"Are you sure to change the wallpaper ?")});
  const QString target = Q(GetQVFolder(QV_FOLDER_USERDATA, false, false, true)) + "/QVWallpaper.jpg";
  EXPECT_EQ(read(target), read(dir + "/b.png"));
  const QString calls = QString::fromUtf8(read(log));
  EXPECT_TRUE(calls.contains("picture-options") && calls.contains("centered")) << calls.toStdString();
  EXPECT_TRUE(calls.contains("QVWallpaper.jpg")) << calls.toStdString();

  // The Open Folder popup holds both ways of opening the folder.
  QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_EDIT_MENU);
  ASSERT_NE(menu, nullptr);
  QList<UINT> inPopup;
  for (QAction* a : menu->actions())
    if (a->menu() && a->menu()->actions().size() == 2)
      for (QAction* b : a->menu()->actions()) inPopup << b->data().toUInt();
  EXPECT_EQ(inPopup, (QList<UINT>{ID_VIEW_OPEN_FOLDER_SYSTEM, ID_VIEW_OPEN_FOLDER_SHOWS}));
}

TEST_F(ViewerTest, ToolsOfferStartsTheInstallerWhenThere) {
  ASSERT_TRUE(StartIn());
  ASSERT_TRUE(OpenAndWait("a.png"));
  // No tool suite beside the browser: the Edit tool offers it instead.
  QTemporaryDir bin;
  app->m_strProgramFolder = W(bin.path() + "/");
  QStringList seen;
  bool pressed = false;
  boxes->other = [&](QDialog* d) {
    auto* offer = dynamic_cast<CDlgQuorvaneTools*>(d);
    if (!offer) return static_cast<int>(QDialog::Rejected);
    seen << offer->windowTitle() << offer->GetDlgItemText(CDlgQuorvaneTools::IDC_TEXT);
    // Download without the installer: the dialog says so and stays.
    offer->OnOK();
    pressed = !offer->IsEnded() && offer->GetNote().contains("QNInstOnline");
    return static_cast<int>(QDialog::Rejected);
  };
  gpFullScreenFrame->RunCommand(ID_VIEW_TOOL_EDITOR);
  EXPECT_EQ(seen, (QStringList{"Please install", "Quorvane Tools"}));
  EXPECT_TRUE(pressed);
  // With the installer there, Download starts it (no arguments) and closes.
  const QString marker = bin.path() + "/started";
  ASSERT_TRUE(WriteScript(bin.path() + "/QNInstOnline", QStringLiteral("echo \"$#\" > '%1'\n").arg(marker)));
  boxes->other = [&](QDialog* d) {
    auto* offer = dynamic_cast<CDlgQuorvaneTools*>(d);
    if (!offer) return static_cast<int>(QDialog::Rejected);
    offer->OnOK();
    return offer->IsEnded() ? offer->GetResult() : static_cast<int>(QDialog::Rejected);
  };
  gpFullScreenFrame->RunCommand(ID_VIEW_TOOL_CROP);
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 10000));
  QFile m(marker);
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  EXPECT_EQ(m.readAll().trimmed(), "0");
}

}  // namespace
}  // namespace browsertest
