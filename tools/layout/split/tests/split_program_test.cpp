// The real QuorvaneToolsX64 on a private X display with a window manager,
// driven by xdotool: -split with Save as PNG into a new folder, -crop with
// "16:9", a drag, Crop and Save as JPEG, Copy on the status bar read back by
// xclip, an export whose piece cannot be written and the close question
// after it, and -split of a file that does not load. Then the roads from
// other windows: the editor's and the effect tool's Crop buttons and back,
// the split window's Editor button and back, and a recent file of its menu.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_program_test.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

QString Bin() { return qEnvironmentVariable("QV_BIN_DIR"); }

// Where things are on the maximised window of a 1600 x 1000 screen.
const QPoint kViewCentre(700, 540);
const QPoint kCopyPane(1154, 986);
const QPoint kRatioList(1516, 450);   // Crop mode
const QPoint kCropButton(1473, 546);  // Crop mode
const QPoint kPictureOrigin(173, 241);  // a 1000 x 600 picture at 100 %
const QPoint kEditorCropCaption(1502, 67);
const QPoint kEffectCropCaption(1502, 39);
const QPoint kSplitMenuCaption(1438, 39);
const QPoint kSplitEditorCaption(1501, 39);
const QPoint kEditorRotateLeft(280, 61);  // without the caption bar

class SplitProgramTest : public testsupport::XProgramTest {
 protected:
  SplitProgramTest() : XProgramTest("1600x1000", 30, 30000) {}
  void SetUp() override {
    XProgramTest::SetUp();
    if (HasFatalFailure()) return;
    photo = tmp.path() + "/photo.jpg";
    QImage pic(1000, 600, QImage::Format_RGB32);
    pic.fill(QColor(30, 90, 200));
    QPainter(&pic).fillRect(0, 0, 500, 300, QColor(230, 40, 40));
    ASSERT_TRUE(pic.save(photo, "JPG", 92));
  }
  // The export dialog: folder, the type's first letter, no folder opened, OK.
  bool Export(QProcess* p, const QString& folder, const QString& typeKey, bool openFolder = false) {
    Key("ctrl+s");
    if (!WaitForWindow(p, "^Export$")) return false;
    QThread::msleep(300);
    Key("ctrl+a");
    Type(folder);
    Key("Tab");
    if (!openFolder) Key("space");
    Key("Tab");
    Type(typeKey);
    Key("Return");
    return WaitForWindow(p, "^Export$", false);
  }
  QString Identify(const QString& file) {
    return xs.Run("identify", {"-format", "%w %h", file}).trimmed();
  }
  // The size of the picture on the clipboard, "" when there is none.
  QString ClipboardSize() {
    QProcess sh;
    sh.setProcessEnvironment(xs.Env());
    sh.start("sh", {"-c", "xclip -selection clipboard -t image/png -o 2>/dev/null | identify -format '%w %h' - "
                          "2>/dev/null"});
    sh.waitForFinished(10000);
    return QString::fromUtf8(sh.readAllStandardOutput()).trimmed();
  }
  // Copy on the status bar, then the clipboard until it holds size.
  ::testing::AssertionResult CopiedSize(const QString& size) {
    // A window just shown again may not take the first click: clicked
    // again until the clipboard holds the picture (copying twice is harmless).
    QString copied;
    for (int attempt = 0; attempt < 5; ++attempt) {
      ClickAt(kCopyPane);
      if (XSession::WaitFor([&] { return (copied = ClipboardSize()) == size; }, 3000))
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "clipboard: \"" << copied.toStdString() << "\"";
  }
  // The top-left corner of the photo's red quarter within area of the screen.
  QPoint RedCorner(const QRect& area) {
    const QImage s = Screen();
    for (int y = area.top(); y <= area.bottom() && y < s.height(); ++y)
      for (int x = area.left(); x <= area.right() && x < s.width(); ++x) {
        const QRgb c = s.pixel(x, y);
        if (std::abs(qRed(c) - 230) < 20 && qGreen(c) < 70 && qBlue(c) < 70) return {x, y};
      }
    return {-1, -1};
  }
  // Once the crop window shows the photo: a drag from (100, 100) to (700,
  // 400) of the picture and a double click inside cut it to 600 x 300.
  bool CropInWindow() {
    QPoint o;
    if (!XSession::WaitFor([&] { return (o = RedCorner(QRect(100, 100, 1200, 800))).x() >= 0; })) return false;
    const QPoint a = o + QPoint(100, 100), b = o + QPoint(700, 400), in = o + QPoint(400, 250);
    xs.Run("xdotool", {"mousemove", QString::number(a.x()), QString::number(a.y()), "mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
      const QPoint m = a + (b - a) * i / 10;
      xs.Run("xdotool", {"mousemove", QString::number(m.x()), QString::number(m.y())});
    }
    xs.Run("xdotool", {"mouseup", "1"});
    xs.Run("xdotool", {"mousemove", QString::number(in.x()), QString::number(in.y()), "click", "--repeat", "2",
                       "--delay", "80", "1"});
    return true;
  }
  // Alt+F4 on p's window named name, and that window gone.
  bool CloseWindow(QProcess* p, const QString& name) {
    const QString w = Visible(p, name).value(0);
    if (w.isEmpty()) return false;
    xs.Run("xdotool", {"windowactivate", "--sync", w});
    Key("alt+F4");
    return WaitForWindow(p, name, false);
  }
  QString photo;
};

TEST_F(SplitProgramTest, SplitSaveCopyAndAFailedPiece) {
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-split", photo}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Split$")) << "no split window";
  QThread::msleep(800);
  ClickAt(kViewCentre);
  const QString out = tmp.path() + "/new/pieces";
  ASSERT_TRUE(Export(p, out, "P"));
  const QString folder = out + QString::fromUtf8("/photo_3\u00d73");
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo::exists(folder + "/photo_3_3.png"); }));
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(Identify(folder + QString("/photo_%1_%2.png").arg(r).arg(c)), "333 200") << r << "," << c;

  // Copy on the status bar: the picture on the clipboard.
  ClickAt(kCopyPane);
  QString copied;
  ASSERT_TRUE(XSession::WaitFor([&] {
    QProcess sh;
    sh.setProcessEnvironment(xs.Env());
    sh.start("sh", {"-c", "xclip -selection clipboard -t image/png -o | identify -format '%w %h' -"});
    sh.waitForFinished(10000);
    copied = QString::fromUtf8(sh.readAllStandardOutput()).trimmed();
    return copied == "1000 600";
  }, 15000)) << copied.toStdString();

  // A piece that cannot be written: one message, the others written; closing asks.
  const QString blocked = tmp.path() + "/blocked";
  const QString blockedFolder = blocked + QString::fromUtf8("/photo_3\u00d73");
  ASSERT_TRUE(QDir().mkpath(blockedFolder + "/photo_1_1.png"));
  const int before = VisibleCount(p);
  ClickAt(kViewCentre);
  ASSERT_TRUE(Export(p, blocked, "P"));
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > before; })) << "no message";
  EXPECT_EQ(Identify(blockedFolder + "/photo_3_3.png"), "333 200");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) == before; }));
  const QString frame =
      xs.Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", "^Split$"})
          .value(0);
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > before; })) << "closing did not ask";
  Key("Escape");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) == before; }));
  QThread::msleep(300);
  EXPECT_EQ(p->state(), QProcess::Running);
  // No: the window opened from the command line ends the program.
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > before; }));
  QThread::msleep(300);
  Key("Tab");
  Key("space");
  EXPECT_TRUE(p->waitForFinished(30000));
  EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(SplitProgramTest, CropToSixteenByNineAndSaveAsJpeg) {
  // The folder opens when the export is done: a fake xdg-open says where.
  const QString bin = tmp.path() + "/bin", opened = tmp.path() + "/opened.txt";
  QDir().mkpath(bin);
  QFile script(bin + "/xdg-open");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QString("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(opened).toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env;
  env.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-crop", photo}, env);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Crop$")) << "no crop window";
  QThread::msleep(800);
  ClickAt(kRatioList);
  QThread::msleep(300);
  Type("16:9");
  Key("Return");
  QThread::msleep(300);
  const QPoint a = kPictureOrigin + QPoint(100, 100), b = kPictureOrigin + QPoint(700, 400);
  xs.Run("xdotool", {"mousemove", QString::number(a.x()), QString::number(a.y()), "mousedown", "1"});
  for (int i = 1; i <= 10; ++i) {
    const QPoint m = a + (b - a) * i / 10;
    xs.Run("xdotool", {"mousemove", QString::number(m.x()), QString::number(m.y())});
  }
  xs.Run("xdotool", {"mouseup", "1"});
  QThread::msleep(300);
  ClickAt(kCropButton);
  QThread::msleep(300);
  const QString out = tmp.path() + "/cropped";
  ASSERT_TRUE(Export(p, out, "J", true));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo::exists(out + "/photo.jpg"); }));
  const QStringList wh = Identify(out + "/photo.jpg").split(' ');
  ASSERT_EQ(wh.size(), 2);
  const int w = wh[0].toInt(), h = wh[1].toInt();
  EXPECT_GT(w, 300);
  EXPECT_LT(w, 1000);
  EXPECT_LE(std::abs(h - w * 9 / 16), 1) << w << "x" << h;
  QString where;
  EXPECT_TRUE(XSession::WaitFor([&] {
    QFile f(opened);
    where = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    return where.contains(out);
  }, 15000)) << where.toStdString();
}

// The editor's and the effect tool's Crop buttons hand the picture to the
// crop window, the opener hidden; closing it puts the cut back. In the
// editor that is one step that Undo takes back.
TEST_F(SplitProgramTest, CropButtonsOfTheEditorAndEffectToolHandOverAndBack) {
  struct Row {
    const char* option;
    const char* title;
    QRect view;  // where the opener shows the picture
    QPoint crop;
    bool undo;
  } rows[] = {
      {"-editor", "^Editor$", QRect(100, 150, 1000, 700), kEditorCropCaption, true},
      {"-effect", "^Effect$", QRect(520, 150, 1000, 700), kEffectCropCaption, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.option);
    QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {r.option, photo}, {});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(WaitForWindow(p, r.title)) << "no opener";
    ASSERT_TRUE(XSession::WaitFor([&] { return RedCorner(r.view).x() >= 0; })) << "no picture";
    ClickAt(r.crop);
    ASSERT_TRUE(WaitForWindow(p, "^Crop$")) << "no crop window";
    EXPECT_TRUE(WaitForWindow(p, r.title, false)) << "the opener stays shown";
    ASSERT_TRUE(CropInWindow());
    ASSERT_TRUE(CloseWindow(p, "^Crop$"));
    ASSERT_TRUE(WaitForWindow(p, r.title)) << "the opener is not back";
    EXPECT_TRUE(CopiedSize("600 300"));
    if (r.undo) {
      ASSERT_TRUE(Activate(p, r.title));
      Key("ctrl+z");
      EXPECT_TRUE(CopiedSize("1000 600"));
    }
    p->kill();
    p->waitForFinished(10000);
  }
}

// The split window's Editor button: a turn in the editor is in the split
// window when the editor closes, its grid with it. Then two files opened by
// Open, and the older one again from the menu's recent files.
TEST_F(SplitProgramTest, EditorButtonRoundTripAndARecentFileOfTheMenu) {
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-split", photo}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Split$")) << "no split window";
  ASSERT_TRUE(XSession::WaitFor([&] { return RedCorner(QRect(100, 100, 1200, 800)).x() >= 0; })) << "no picture";
  ClickAt(kSplitEditorCaption);
  ASSERT_TRUE(WaitForWindow(p, "^Editor$")) << "no editor";
  EXPECT_TRUE(WaitForWindow(p, "^Split$", false)) << "the split window stays shown";
  ClickAt(kEditorRotateLeft);
  ASSERT_TRUE(CloseWindow(p, "^Editor$"));
  ASSERT_TRUE(WaitForWindow(p, "^Split$")) << "the split window is not back";
  EXPECT_TRUE(CopiedSize("600 1000"));
  // Its 3 x 3 grid is cut from the turned picture.
  const QString out = tmp.path() + "/turned";
  ASSERT_TRUE(Activate(p, "^Split$"));
  ASSERT_TRUE(Export(p, out, "P"));
  const QString folder = out + QString::fromUtf8("/photo_3\u00d73");
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo::exists(folder + "/photo_3_3.png"); }))
      << QDir(out).entryList().join(",").toStdString();
  EXPECT_EQ(Identify(folder + "/photo_3_3.png"), "200 333");

  QImage(400, 400, QImage::Format_RGB32).save(tmp.path() + "/second.png");
  QImage(300, 200, QImage::Format_RGB32).save(tmp.path() + "/third.png");
  for (const char* name : {"/second.png", "/third.png"}) {
    ASSERT_TRUE(Activate(p, "^Split$"));
    Key("ctrl+o");
    ASSERT_TRUE(AnswerFileDialog(p, "^Open$", tmp.path() + name));
  }
  EXPECT_TRUE(CopiedSize("300 200"));
  const int before = VisibleCount(p);
  ClickAt(kSplitMenuCaption);
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > before; })) << "no menu";
  Key("2");  // the second recent file
  EXPECT_TRUE(CopiedSize("400 400"));
}

TEST_F(SplitProgramTest, AFileThatDoesNotLoadSaysSo) {
  const QString damaged = tmp.path() + "/damaged.jpg";
  QFile f(damaged);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\xff\xd8\xff\xe0 cut short");
  f.close();
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-split", damaged}, {});
  ASSERT_NE(p, nullptr);
  // The split window and the message over it.
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) >= 2; }, 30000));
  EXPECT_FALSE(xs.Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name",
                           "^Crop$"})
                   .isEmpty());
}

// The start page's "Crop & Split" tile opens the split and crop window (not
// the "not available" note); without a picture it starts in Crop mode.
TEST_F(SplitProgramTest, TheStartPagesTileOpensTheSplitWindow) {
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Quorvane Tools", true, 60000));
  const QString geo = xs.Run("xwininfo", {"-id", Visible(p, "^Quorvane Tools").value(0)});
  auto num = [&](const char* key) {
    return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(geo).captured(1).toInt();
  };
  const QRect page(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  ASSERT_GT(page.width(), 0);
  // Left of the Camera tile, on the third row of tiles.
  const QPoint tile(page.left() + page.width() * 505 / 1000, page.top() + page.height() * 642 / 1000);
  // A page that takes clicks only once it is drawn: clicked again until the window comes.
  EXPECT_TRUE(XSession::WaitFor([&] {
    ClickAt(tile);
    return WaitForWindow(p, "^Crop$", true, 3000);
  }, 60000));
  EXPECT_TRUE(Visible(p, "not available").isEmpty());
}

}  // namespace
