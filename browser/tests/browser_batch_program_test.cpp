// The batch side's main road in the real QuorvaneShowsX64 on its own X
// display, driven by xdotool: choose every picture, Batch > Convert from the
// list's menu into the default output folder, confirm the end report, and
// check the written files with ImageMagick.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include "browser/tests/browser_fixture.h"
#include "testsupport/x_session.h"

namespace browsertest {
namespace {

using testsupport::XSession;

QString Identify(const QString& path) {
  QProcess p;
  p.start("identify", {"-format", "%m %w %h", path});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class BatchProgramTest : public BrowserTest {
 protected:
  static void SetUpTestSuite() {
    // Only the program gets the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BrowserTest::SetUpTestSuite();
  }
  void Key(const QString& keys) {
    xs->Run("xdotool", {"key", "--clearmodifiers", keys});
    QThread::msleep(250);
  }
  std::unique_ptr<XSession> xs = std::make_unique<XSession>();
};

TEST_F(BatchProgramTest, ConvertEveryPictureIntoTheOutputFolder) {
  const QString folder = Home() + "/BatchRoad";
  QDir().mkpath(folder);
  for (const char* n : {"a.png", "b.png", "c.jpg"}) ASSERT_TRUE(MakePicture(folder + "/" + n, 320, 200));
  // Fit into 64 x 64, as JPEG, into the default output folder.
  SetShowsInt(u"BatchConvert", u"MaxWidth", 64);
  SetShowsInt(u"BatchConvert", u"MaxHeight", 64);
  SetShowsInt(u"BatchConvert", u"MaxLimit", 1);
  SetShowsInt(u"BatchConvert", u"FileType", 0);
  SetShowsInt(u"BatchConvert", u"OutputType", 0);
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  QProcessEnvironment extra;
  extra.insert("QT_QPA_PLATFORM", "xcb");
  QProcess* p = xs->StartProgram(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneShowsX64", {folder}, extra);
  ASSERT_NE(p, nullptr);
  QString id;
  ASSERT_TRUE(XSession::WaitFor([&] {
    const QStringList w = xs->Xdotool({"search", "--onlyvisible", "--pid", QString::number(p->processId()), "--name",
                                       "Quorvane Shows x64"});
    if (!w.isEmpty()) id = w.first();
    return !id.isEmpty();
  }, 60000));
  ASSERT_TRUE(XSession::WaitFor([&] { return Q(ShowsString(nullptr, u"LastViewPath")) == folder; }, 20000));
  xs->Run("xdotool", {"windowactivate", "--sync", id});
  QThread::msleep(1500);
  // An empty place of the list takes the keyboard; Ctrl+A chooses all.
  const QString geo = xs->Run("xdotool", {"getwindowgeometry", "--shell", id});
  auto num = [&](const char* key) {
    return QRegularExpression(QString("%1=(\\d+)").arg(key)).match(geo).captured(1).toInt();
  };
  const QRect win(num("X"), num("Y"), num("WIDTH"), num("HEIGHT"));
  xs->Run("xdotool", {"mousemove", QString::number(win.x() + win.width() / 2),
                      QString::number(win.y() + win.height() * 3 / 4), "click", "1"});
  QThread::msleep(400);
  Key("ctrl+a");

  // The list's menu from the keyboard: View, Full Screen, Open With,
  // Process, Wallpaper, Batch; in Batch: Cosmetology, Color, Convert.
  Key("Menu");
  QThread::msleep(500);
  for (int i = 0; i < 6; ++i) Key("Down");
  Key("Right");
  Key("Down");
  Key("Down");
  Key("Return");
  QThread::msleep(1000);
  // The convert dialog's defaults: Return is its Convert button.
  Key("Return");
  const QString out = folder + "/Quorvane_Convert";
  EXPECT_TRUE(XSession::WaitFor([&] {
    return QFile::exists(out + "/a.jpg") && QFile::exists(out + "/b.jpg") && QFile::exists(out + "/c.jpg");
  }, 60000)) << QDir(out).entryList().join(",").toStdString();
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_EQ(Identify(out + "/" + n), "JPEG 64 40") << n;
  // The end report names the three files.
  EXPECT_TRUE(XSession::WaitFor([&] {
    const QStringList w = xs->Xdotool({"search", "--onlyvisible", "--name", "Batch task finished"});
    return !w.isEmpty();
  }, 20000));
  Key("Return");
}

}  // namespace
}  // namespace browsertest
