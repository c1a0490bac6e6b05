// The real QuorvaneToolsX64 -effect <picture> on a private X display with a
// window manager, driven by xdotool along the main road: the Gray Scale item
// with OK, a surrounding photo frame with OK, Save as PNG, the result the
// same as QVBatchX64 GrayScale then Frame; then Open, Next and Previous
// through the opened picture's folder, and Close asking before it ends; and
// -effect -CutOut: marks, OK and a PNG with transparency; a material from
// the Material page in the saved picture; the menu's Page making the picture
// a page of the page tool, whose closing brings the effect tool back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include <functional>

#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_program_test.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

QString Bin() { return qEnvironmentVariable("QV_BIN_DIR"); }

// Where things are on the maximised window of a 1600 x 1000 screen.
const QPoint kGrayScaleItem(128, 192);
const QPoint kFrameTab(452, 917);
const QPoint kMaterialTab(364, 917);
const QPoint kFirstMaterialItem(106, 249);  // Stickers: Cloud
const QPoint kFirstFrameItem(135, 222);  // Book_1, a surrounding border
const QPoint kOpenButton(100, 84);
const QPoint kSaveAsButton(289, 84);
const QPoint kFlipButton(781, 84);
const QPoint kMenuButton(1435, 40);  // on the caption bar
const QPoint kNextPane(875, 986);
const QPoint kPreviousPane(795, 986);

class EffectProgramTest : public testsupport::XProgramTest {
 protected:
  static bool IsGrey(QRgb c) { return std::abs(qRed(c) - qBlue(c)) < 8 && std::abs(qRed(c) - qGreen(c)) < 8; }
  // The centre of the view: the picture is fitted into the right part.
  static QRgb Centre(const QImage& s) { return s.pixel(1015, 520); }
  // pic saved as name and opened with -effect; null unless the window came
  // up showing what shown looks for.
  QProcess* StartOn(const QImage& pic, const QString& name, const std::function<bool(const QImage&)>& shown) {
    const QString file = tmp.path() + "/" + name;
    if (!pic.save(file)) return nullptr;
    QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-effect", file}, {});
    if (!p || !XSession::WaitFor([&] { return !Visible(p, "^Effect$").isEmpty() && shown(Screen()); }, 60000))
      return nullptr;
    QThread::msleep(500);
    return p;
  }
  int Run(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess r;
    r.setProcessChannelMode(QProcess::MergedChannels);
    r.start(program, args);
    r.waitForFinished(60000);
    if (out) *out = QString::fromUtf8(r.readAll()).trimmed();
    return r.exitCode();
  }

};

TEST_F(EffectProgramTest, GrayScaleFrameSaveThenFolderAndClose) {
  // A wide picture (no frame scaling) with colour everywhere.
  QImage pic(800, 600, QImage::Format_RGB32);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) pic.setPixel(x, y, qRgb(60 + x * 190 / 800, 200 - y / 4, 40 + (x + y) % 120));
  const QString dir = tmp.path() + "/pics";
  QDir().mkpath(dir);
  const QString file = dir + "/b_pic.jpg";
  ASSERT_TRUE(pic.save(file, "JPG", 92));
  QImage red(300, 200, QImage::Format_RGB32), blue(300, 200, QImage::Format_RGB32);
  red.fill(qRgb(230, 20, 20));
  blue.fill(qRgb(20, 20, 230));
  ASSERT_TRUE(red.save(dir + "/a_red.png"));
  ASSERT_TRUE(blue.save(dir + "/c_blue.png"));

  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-effect", file}, {});
  ASSERT_NE(p, nullptr);
  // The lists are built and the picture is shown in colour.
  ASSERT_TRUE(XSession::WaitFor([&] {
    const QImage s = Screen();
    return !Visible(p, "^Effect$").isEmpty() && IsGrey(s.pixel(kGrayScaleItem)) && !IsGrey(Centre(s));
  }, 60000)) << "no effect tool window";
  QThread::msleep(500);

  // Gray Scale: its dialog, OK, a grey picture.
  const int windows = VisibleCount(p);
  ClickAt(kGrayScaleItem);
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows; }));
  ASSERT_TRUE(XSession::WaitFor([&] { return IsGrey(Centre(Screen())); }, 20000));
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) == windows; }));

  // A surrounding frame from the photo frame page, OK.
  ClickAt(kFrameTab);
  QThread::msleep(1500);
  ClickAt(kFirstFrameItem);
  const bool shown = WaitForWindow(p, "^Frame$");
  if (!shown) Screen().save(qEnvironmentVariable("QV_SHOT_DIR", "/tmp") + "/effect-no-frame.png");
  ASSERT_TRUE(shown);
  QThread::msleep(1500);
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Frame$", false));

  // Save as PNG.
  const QString out = tmp.path() + "/out.png";
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", out));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(out).size() > 0; }, 20000));
  QString format;
  Run("identify", {"-format", "%m %w %h", out}, &format);
  EXPECT_EQ(format, "PNG 800 600");
  // The batch processor makes the same picture.
  const QString grey = tmp.path() + "/grey.png", framed = tmp.path() + "/framed.png";
  ASSERT_EQ(Run(Bin() + "/QVBatchX64", {"GrayScale", file, grey}), 0);
  ASSERT_EQ(Run(Bin() + "/QVBatchX64", {"Frame", grey, framed, Bin() + "/Data/Frame/Frame/Book_1.png", "1", "2"}), 0);
  QString ae;
  Run("compare", {"-metric", "AE", "-fuzz", "2%", out, framed, "null:"}, &ae);
  EXPECT_EQ(ae.section(' ', 0, 0).toDouble(), 0.0) << ae.toStdString();

  // Open a picture of the folder: Next and Previous walk it by name.
  ClickAt(kOpenButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Open$", dir + "/b_pic.jpg"));
  ASSERT_TRUE(XSession::WaitFor([&] { return !IsGrey(Centre(Screen())); }, 20000));
  QThread::msleep(500);
  ClickAt(kNextPane);
  ASSERT_TRUE(XSession::WaitFor([&] {
    const QRgb c = Centre(Screen());
    return qBlue(c) > 200 && qRed(c) < 60;
  }, 20000));
  ClickAt(kPreviousPane);
  ClickAt(kPreviousPane);
  ASSERT_TRUE(XSession::WaitFor([&] {
    const QRgb c = Centre(Screen());
    return qRed(c) > 200 && qBlue(c) < 60;
  }, 20000));

  // A change, then Close: it asks; Cancel keeps the window, No ends the program.
  ClickAt(kFlipButton);
  QThread::msleep(500);
  const QString frame = Visible(p, "^Effect$").value(0);
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows; }));
  Key("Escape");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) == windows; }));
  QThread::msleep(300);
  EXPECT_EQ(p->state(), QProcess::Running);
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows; }));
  QThread::msleep(300);
  Key("Tab");
  Key("space");
  EXPECT_TRUE(p->waitForFinished(30000));
  EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(EffectProgramTest, CutOutFromTheCommandLineMarksOkAndSavesAPngWithTransparency) {
  // A red disc on grey: the disc kept, the grey around it removed.
  QImage pic(800, 600, QImage::Format_RGB32);
  pic.fill(qRgb(200, 200, 200));
  QPainter painter(&pic);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 30, 20));
  painter.drawEllipse(QPoint(400, 300), 120, 120);
  painter.end();
  const QString file = tmp.path() + "/disc.png";
  ASSERT_TRUE(pic.save(file));
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-effect", "-CutOut", file}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Cutout$", true, 60000));
  ASSERT_TRUE(XSession::WaitFor([&] { return qRed(Centre(Screen())) > 200; }, 30000));
  QThread::msleep(800);
  auto drag = [&](const QList<QPoint>& points) {
    xs.Run("xdotool", {"mousemove", QString::number(points[0].x()), QString::number(points[0].y()), "mousedown", "1"});
    for (const QPoint& pt : points) {
      xs.Run("xdotool", {"mousemove", QString::number(pt.x()), QString::number(pt.y())});
      QThread::msleep(30);
    }
    xs.Run("xdotool", {"mouseup", "1"});
  };
  ClickAt(QPoint(138, 251));  // "Reserved area", under the two illustrations
  drag({{1000, 505}, {1030, 535}, {1000, 535}});
  ClickAt(QPoint(138, 282));  // "Remove area"
  drag({{640, 245}, {1390, 245}, {1390, 795}, {640, 795}, {640, 245}});
  const int windows = VisibleCount(p);
  ClickAt(QPoint(69, 470));  // "Ok"
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) < windows; }, 120000));
  // Save proposes PNG for a picture with transparent parts.
  const QString out = tmp.path() + "/cut.png";
  Key("ctrl+s");
  ASSERT_TRUE(AnswerFileDialog(p, "^Save$", out));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(out).size() > 0; }, 20000));
  QString alpha;
  Run("convert", {out, "-alpha", "extract", "-format", "%[fx:p{20,20}] %[fx:p{400,300}] %[fx:p{780,580}]", "info:"},
      &alpha);
  EXPECT_EQ(alpha, "0 1 0");
  QString channels;
  Run("identify", {"-format", "%m %[channels]", out}, &channels);
  EXPECT_TRUE(channels.startsWith("PNG") && channels.contains("a")) << channels.toStdString();
}

TEST_F(EffectProgramTest, CosmetologyLipGlossOnAPortrait) {
  const QString portrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
  if (!QFileInfo::exists(portrait)) GTEST_SKIP() << "no portrait";
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-cosmet", portrait}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Effect$", true, 60000));
  QThread::msleep(2000);
  const int windows = VisibleCount(p);
  ClickAt(QPoint(98, 518));  // the Cosmetology page's "Lip Gloss" tile
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows; }));
  QThread::msleep(3000);
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) == windows; }, 30000));
  const QString out = tmp.path() + "/lips.png";
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", out));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(out).size() > 0; }, 20000));
  // The lips changed, the rest of the portrait did not.
  QString ae;
  Run("compare", {"-metric", "AE", "-fuzz", "3%", out, portrait, "null:"}, &ae);
  const double changed = ae.section(' ', 0, 0).toDouble();
  EXPECT_GT(changed, 200.0) << ae.toStdString();
  EXPECT_LT(changed, 512.0 * 512.0 / 20) << ae.toStdString();
}

TEST_F(EffectProgramTest, AMaterialDoubleClickedLandsInTheSavedPicture) {
  QImage pic(800, 600, QImage::Format_RGB32);
  pic.fill(qRgb(120, 20, 120));
  QProcess* p = StartOn(pic, "violet.png", [](const QImage& s) { return qRed(Centre(s)) == 120; });
  ASSERT_NE(p, nullptr);
  ClickAt(kMaterialTab);
  QThread::msleep(1500);
  xs.Run("xdotool", {"mousemove", QString::number(kFirstMaterialItem.x()), QString::number(kFirstMaterialItem.y()),
                     "click", "--repeat", "2", "--delay", "80", "1"});
  // The cloud sticker sits in the middle of the picture.
  const bool added = XSession::WaitFor([&] { return qBlue(Centre(Screen())) > 220 && qGreen(Centre(Screen())) > 200; }, 20000);
  if (!added) Screen().save(qEnvironmentVariable("QV_SHOT_DIR", "/tmp") + "/effect-no-material.png");
  ASSERT_TRUE(added);
  const QString out = tmp.path() + "/out.png";
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", out));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(out).size() > 0; }, 20000));
  QString format;
  Run("identify", {"-format", "%m %w %h", out}, &format);
  EXPECT_EQ(format, "PNG 800 600");
  // A third of the picture wide, centred: the corners keep the picture.
  const QImage saved(out);
  EXPECT_GT(qBlue(saved.pixel(400, 300)), 220);
  EXPECT_EQ(saved.pixel(5, 5), qRgb(120, 20, 120));
  EXPECT_EQ(saved.pixel(240, 300), qRgb(120, 20, 120));
  EXPECT_NE(saved.pixel(300, 300), qRgb(120, 20, 120));
  p->kill();
  p->waitForFinished(10000);
}

// After Save As the changes count as saved: closing asks nothing. Changed
// again, Yes to the question writes the file saved as, never the picture
// that was opened; and a file that does not open says so in a box.
TEST_F(EffectProgramTest, SaveAsCountsAsSavedAndALaterSaveKeepsTheOriginal) {
  QImage pic(400, 300, QImage::Format_RGB32);
  pic.fill(qRgb(220, 30, 30));
  QPainter painter(&pic);
  painter.fillRect(200, 0, 200, 300, QColor(30, 30, 220));
  painter.end();
  const QString file = tmp.path() + "/halves.png";
  // The middle of the view shows the picture's middle, which a mirror keeps.
  auto LeftOfCentre = [](const QImage& s) { return s.pixel(1015 - 100, 520); };
  ASSERT_TRUE(pic.save(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray original = f.readAll();
  f.close();
  auto start = [&] {
    QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-effect", file}, {});
    const bool up = p && XSession::WaitFor([&] { return !Visible(p, "^Effect$").isEmpty() && qRed(LeftOfCentre(Screen())) > 200; }, 60000);
    QThread::msleep(500);
    return up ? p : nullptr;
  };
  auto close = [&](QProcess* p) {
    EXPECT_TRUE(Activate(p, "^Effect$"));
    Key("alt+F4");
  };

  QProcess* p = start();
  ASSERT_NE(p, nullptr);
  // A damaged file from Open: a box, gone with Return; the picture stays.
  const QString broken = tmp.path() + "/broken.png";
  QFile bad(broken);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("\x89PNG\r\n\x1a\n cut short");
  bad.close();
  const int windows = VisibleCount(p);
  ClickAt(kOpenButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Open$", broken));
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows; }));
  QThread::msleep(400);
  Screen().save(qEnvironmentVariable("QV_SHOT_DIR", tmp.path()) + "/effect-fail-to-load.png");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) == windows; }));

  ClickAt(kFlipButton);
  ASSERT_TRUE(XSession::WaitFor([&] { return qBlue(LeftOfCentre(Screen())) > 200; }, 20000));
  const QString first = tmp.path() + "/first.png";
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", first));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(first).size() > 0; }, 20000));
  close(p);
  EXPECT_TRUE(p->waitForFinished(30000)) << "closing after Save As asked a question";

  p = start();
  ASSERT_NE(p, nullptr);
  ClickAt(kFlipButton);
  ASSERT_TRUE(XSession::WaitFor([&] { return qBlue(LeftOfCentre(Screen())) > 200; }, 20000));
  const QString second = tmp.path() + "/second.png";
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", second));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(second).size() > 0; }, 20000));
  ClickAt(kFlipButton);  // back as it was opened
  ASSERT_TRUE(XSession::WaitFor([&] { return qRed(LeftOfCentre(Screen())) > 200; }, 20000));
  const int shown = VisibleCount(p);
  close(p);
  // "Save changes before continuing ?": Yes; how to save: the first choice.
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > shown; }));
  QThread::msleep(300);
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Save$"));
  QThread::msleep(300);
  Key("Return");
  EXPECT_TRUE(p->waitForFinished(30000));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll() == original) << "the opened picture was overwritten";
  const QImage again = QImage(second).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(again.size(), QSize(400, 300));
  EXPECT_EQ(again.pixel(10, 150), qRgb(220, 30, 30));
  EXPECT_EQ(again.pixel(390, 150), qRgb(30, 30, 220));
}

// Two pictures saved, and the older one changed on disk: the caption bar's
// Menu lists both, newest first below Print, and an entry opens its picture.
TEST_F(EffectProgramTest, TheMenuListsTheSavedPicturesAndOpensThem) {
  QImage pic(400, 300, QImage::Format_RGB32);
  pic.fill(qRgb(220, 30, 30));
  QProcess* p = StartOn(pic, "red.png", [](const QImage& s) { return qRed(Centre(s)) > 200; });
  ASSERT_NE(p, nullptr);
  const QString older = tmp.path() + "/older.png", newer = tmp.path() + "/newer.png";
  for (const QString& f : {older, newer}) {
    ClickAt(kSaveAsButton);
    ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", f));
    ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(f).size() > 0; }, 20000));
  }
  QImage green(400, 300, QImage::Format_RGB32);
  green.fill(qRgb(30, 220, 30));
  ASSERT_TRUE(green.save(older));
  // Editor, Page, File Information, File Quality, Print, then the list.
  auto pickRecent = [&](int n) {
    const int windows = VisibleCount(p);
    ClickAt(kMenuButton);
    if (!XSession::WaitFor([&] { return VisibleCount(p) > windows; })) return false;
    QThread::msleep(300);
    for (int i = 0; i < 5 + n; ++i) Key("Down");
    Key("Return");
    return true;
  };
  ASSERT_TRUE(pickRecent(2));
  const bool opened = XSession::WaitFor([&] { return qGreen(Centre(Screen())) > 200; }, 20000);
  if (!opened) Shot("effect-no-recent.png");
  ASSERT_TRUE(opened);
  // Opened, the older one went to the top: the newer is second now.
  ASSERT_TRUE(pickRecent(2));
  EXPECT_TRUE(XSession::WaitFor([&] { return qRed(Centre(Screen())) > 200; }, 20000));
  p->kill();
  p->waitForFinished(5000);
}

TEST_F(EffectProgramTest, PageHandsThePictureToThePageToolAndClosingItComesBack) {
  // Red with a blue left third: both show in the page that it becomes.
  QImage pic(600, 400, QImage::Format_RGB32);
  pic.fill(qRgb(220, 30, 30));
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 200; ++x) pic.setPixel(x, y, qRgb(30, 30, 220));
  QProcess* p = StartOn(pic, "red.png", [](const QImage& s) { return qRed(Centre(s)) > 200; });
  ASSERT_NE(p, nullptr);
  auto count = [](const QImage& s, QRgb c) {
    int n = 0;
    for (int y = 0; y < s.height(); y += 2)
      for (int x = 0; x < s.width(); x += 2) {
        const QRgb v = s.pixel(x, y);
        n += std::abs(qRed(v) - qRed(c)) < 12 && std::abs(qGreen(v) - qGreen(c)) < 12 &&
             std::abs(qBlue(v) - qBlue(c)) < 12;
      }
    return n;
  };
  // The menu's second entry.
  const int windows = VisibleCount(p);
  ClickAt(kMenuButton);
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows; }));
  QThread::msleep(300);
  Key("Down");
  Key("Down");
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Page$", true, 60000));
  EXPECT_TRUE(WaitForWindow(p, "^Effect$", false));
  // The picture is the page's (its slot crops it, so the blue part shows smaller).
  // (On a settled screen: the effect tool's last picture stays on it until
  // the page tool has drawn over it.)
  const bool shown = XSession::WaitFor([&] {
    const QImage s = Screen();
    return s == Screen() && count(s, qRgb(220, 30, 30)) > 3000 && count(s, qRgb(30, 30, 220)) > 500;
  }, 30000);
  if (!shown) Shot("effect-page-not-shown.png");
  ASSERT_TRUE(shown);

  // The page holds a picture it was given: closing asks; No closes it and
  // the effect tool comes back with its picture.
  const QString page = Visible(p, "^Page$").value(0);
  xs.Run("xdotool", {"windowactivate", "--sync", page});
  const int before = VisibleCount(p);
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > before; }));
  QThread::msleep(300);
  Key("Tab");
  Key("space");
  ASSERT_TRUE(WaitForWindow(p, "^Page$", false));
  ASSERT_TRUE(WaitForWindow(p, "^Effect$", true, 30000));
  EXPECT_TRUE(XSession::WaitFor([&] { return qRed(Centre(Screen())) > 200; }, 20000));
  EXPECT_EQ(p->state(), QProcess::Running);
  p->kill();
  p->waitForFinished(5000);
}

}  // namespace
