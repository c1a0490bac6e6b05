// The real QuorvaneToolsX64 on a private X display with a window manager,
// driven by xdotool: the start page's Animation tile opens the GIF maker
// empty; Add Picture with four photos and the picture-size question; a
// folder chosen in the source pane and its photo added by the pane's "add"
// button; Play and Stop; the editor round trip (Edge, close: the frame comes
// back changed); Save as a GIF that gifsicle, ffprobe and ImageMagick read
// as written; a save into a locked folder keeping the old file; and, with
// pictures on the command line, the tile giving their frames and closing
// asking, then ending the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <set>

#include "platform/win/tests/locked_folder.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_program_test.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

QString Bin() { return qEnvironmentVariable("QV_BIN_DIR"); }

// Where things are on the maximised window of a 1600 x 1000 screen.
const QPoint kAnimationTileOffset(431, 331);  // from the start page's top-left corner
const QPoint kAddPictureButton(63, 85);
const QPoint kSaveAsButton(272, 85);
const QPoint kPlayButton(1198, 158);
const QPoint kStopButton(1284, 158);
const QPoint kCanvasCentre(690, 450);
const QPoint kScopeList(1242, 204);
const QPoint kDelayEdit(1340, 204);
const QPoint kTransitionList(1371, 235);
const QPoint kDirectionList(1463, 235);
const QPoint kStripItem1(70, 900), kStripItem2(178, 900);
// The source pane docked on the left: the tree's first root (Pictures), the
// list's first picture and its toolbar's "add" button; the Editor caption button.
const QPoint kPicturesRoot(75, 149);
const QPoint kSourceFirstItem(111, 440);
const QPoint kSourceAddButton(74, 369);
const QPoint kEditorButton(1539, 40);
const QPoint kEditorFilters(324, 32), kEditorCanvasCentre(683, 541);

QImage Photo(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor::fromHsv((seed * 70) % 360, 200, 220));
  p.setBrush(QColor::fromHsv((seed * 70 + 180) % 360, 255, 160));
  p.drawEllipse(QPoint(w / 2, h / 2), w / 4, h / 4);
  return img;
}

bool Near(QRgb a, const QColor& b, int tol = 40) {
  return std::abs(qRed(a) - b.red()) < tol && std::abs(qGreen(a) - b.green()) < tol && std::abs(qBlue(a) - b.blue()) < tol;
}

class AnimationProgramTest : public testsupport::XProgramTest {
 protected:
  // Sends keys to the window named title once it is the active one, and
  // waits for it to go.
  bool AnswerWhenActive(QProcess* p, const QString& title, const QString& keys) {
    if (!WaitForWindow(p, title)) return false;
    if (!XSession::WaitFor([&] { return Visible(p, title).contains(xs.Run("xdotool", {"getactivewindow"}).trimmed()); }))
      return false;
    Key(keys);
    return WaitForWindow(p, title, false);
  }
  AnimationProgramTest() : XProgramTest("1600x1000", 15, 30000) {}
  // Where the start page's Animation tile is, once two looks in a row agree
  // (a look can fall before the page is placed, or fail while a window of
  // the program comes or goes); null when the page never settles or the
  // Animation window is there already.
  QPoint AnimationTile(QProcess* p) {
    QPoint last;
    bool opened = false;
    const bool settled = XSession::WaitFor([&] {
      if ((opened = !Visible(p, "^Animation$").isEmpty())) return true;
      const QString geo = xs.Run("xdotool", {"getwindowgeometry", Visible(p, "^Quorvane Tools").value(0)});
      const QRegularExpressionMatch m = QRegularExpression("Position: (\\d+),(\\d+)").match(geo);
      const QPoint at = m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) + kAnimationTileOffset
                                     : QPoint();
      const bool same = !at.isNull() && at == last;
      last = at;
      return same;
    }, 60000);
    return settled && !opened ? last : QPoint();
  }
  // The start page's Animation tile. A click that lands while the page is
  // still laying out its tiles does nothing: then it is clicked again.
  bool ClickAnimationTile(QProcess* p) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const QPoint tile = AnimationTile(p);
      if (tile.isNull()) break;
      QThread::msleep(800);
      ClickAt(tile);
      if (WaitForWindow(p, "^Animation$", true, 15000)) return true;
    }
    return !Visible(p, "^Animation$").isEmpty();
  }
  // Types text into the dialog named title and confirms.
  bool AnswerDialog(QProcess* p, const QString& title, const QString& text) {
    if (!WaitForWindow(p, title)) return false;
    QThread::msleep(500);
    Key("ctrl+a");
    Type(text);
    Key("Return");
    return WaitForWindow(p, title, false);
  }
  QString Run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess r;
    r.setProcessChannelMode(QProcess::MergedChannels);
    r.start(program, args);
    r.waitForFinished(60000);
    if (code) *code = r.exitCode();
    return QString::fromUtf8(r.readAll());
  }
  // The file as the writer promises: the frames, one global table, loop
  // forever, the comment, disposal "background" on every frame; ffprobe and
  // ImageMagick read it.
  void CheckGif(const QString& gif, int frames) {
    const QString info = Run("gifsicle", {"--info", gif});
    EXPECT_TRUE(info.contains(QString("%1 images").arg(frames))) << info.toStdString();
    EXPECT_TRUE(info.contains("loop forever")) << info.toStdString();
    EXPECT_TRUE(info.contains("QuorvaneTools")) << info.toStdString();
    EXPECT_TRUE(info.contains("global color table")) << info.toStdString();
    EXPECT_FALSE(info.contains("local color table")) << info.toStdString();
    EXPECT_EQ(info.count("disposal background"), frames) << info.toStdString();
    int code = -1;
    const QString probe = Run("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_name",
                                          "-of", "csv=p=0", gif}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(probe.contains("gif")) << probe.toStdString();
    const QString n = Run("identify", {"-format", "%n\\n", gif}).section('\n', 0, 0);
    EXPECT_EQ(n.toInt(), frames);
  }

};

TEST_F(AnimationProgramTest, TileAddPlaySaveAndALockedFolder) {
  QStringList photos;
  for (int i = 0; i < 4; ++i) {
    photos << tmp.path() + QString("/photo%1.jpg").arg(i);
    ASSERT_TRUE(Photo(320, 240, i).save(photos.last(), "JPG", 92));
  }
  const QString album = testsupport::PrivateHome() + "/Pictures/Album";
  ASSERT_TRUE(QDir().mkpath(album));
  ASSERT_TRUE(Photo(320, 240, 5).save(album + "/photo5.jpg", "JPG", 92));
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(ClickAnimationTile(p)) << "no Animation window";
  // An empty canvas, not "not available".
  EXPECT_TRUE(Visible(p, "not available").isEmpty());
  QThread::msleep(800);
  const QRgb empty = Screen().pixel(kCanvasCentre);

  // Add Picture: four photos, then the picture-size question.
  ClickAt(kAddPictureButton);
  QString names;
  for (const QString& f : photos) names += "\"" + f + "\" ";
  ASSERT_TRUE(AnswerDialog(p, "^Add Picture$", names.trimmed()));
  ASSERT_TRUE(WaitForWindow(p, "Limit the maximum resolution"));
  QThread::msleep(400);
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "Limit the maximum resolution", false));
  ASSERT_TRUE(XSession::WaitFor([&] { return Screen().pixel(kCanvasCentre) != empty; }))
      << "no frame shown";
  Shot("animation-added.png");

  // A folder chosen in the source pane's tree (the first below Pictures)
  // lists its photo; the list's "add" button adds it, after the size
  // question, and the canvas shows it.
  const QColor back5 = Photo(320, 240, 5).pixelColor(4, 4), oval5 = Photo(320, 240, 5).pixelColor(160, 120);
  ClickAt(kPicturesRoot);
  Key("Right");
  Key("Down");
  ASSERT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kSourceFirstItem), oval5); })) << "no photo listed";
  ClickAt(kSourceFirstItem);
  ClickAt(kSourceAddButton);
  ASSERT_TRUE(AnswerWhenActive(p, "Limit the maximum resolution", "Return"));
  ASSERT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kCanvasCentre), oval5); })) << "not shown";
  EXPECT_FALSE(Near(Screen().pixel(kCanvasCentre), back5));

  // Frame 2 dragged first in the strip.
  xs.Run("xdotool", {"mousemove", QString::number(kStripItem2.x()), QString::number(kStripItem2.y()), "mousedown", "1"});
  for (int x = kStripItem2.x() - 10; x >= kStripItem1.x(); x -= 12) {
    xs.Run("xdotool", {"mousemove", QString::number(x), QString::number(kStripItem1.y())});
    QThread::msleep(30);
  }
  xs.Run("xdotool", {"mouseup", "1"});
  QThread::msleep(500);

  // "Slide", "Right", 0.5 s, to all frames (the lists answer the keyboard).
  ClickAt(kScopeList);
  QThread::msleep(400);
  Key("Up");
  Key("Return");
  ClickAt(kTransitionList);
  QThread::msleep(400);
  for (int i = 0; i < 5; ++i) Key("Down");
  Key("Return");
  QThread::msleep(400);
  ClickAt(kDirectionList);
  QThread::msleep(400);
  Key("Down");
  Key("Return");
  xs.Run("xdotool", {"mousemove", QString::number(kDelayEdit.x()), QString::number(kDelayEdit.y()), "click",
                     "--repeat", "3", "1"});
  Key("ctrl+a");
  Type("0.5");
  QThread::msleep(300);

  // Play changes what the canvas shows; Stop ends it.
  ClickAt(kPlayButton);
  std::set<QRgb> seen;
  XSession::WaitFor([&] {
    seen.insert(Screen().pixel(kCanvasCentre));
    return seen.size() >= 3;
  }, 20000);
  EXPECT_GE(seen.size(), 3u) << "the animation does not play";
  ClickAt(kStopButton);

  // The Editor caption button hands the shown frame (photo 1, dragged
  // first) to the editor; Filters > Other > Edge there, and closing the
  // editor brings the frame back changed: the flat inside of the oval dark.
  const QColor oval1 = Photo(320, 240, 1).pixelColor(160, 120);
  ASSERT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kCanvasCentre), oval1); }));
  ClickAt(kEditorButton);
  ASSERT_TRUE(WaitForWindow(p, "^Editor$"));
  ASSERT_TRUE(WaitForWindow(p, "^Animation$", false));
  ASSERT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kEditorCanvasCentre), oval1); })) << "not in the editor";
  const int windows = VisibleCount(p);
  ClickAt(kEditorFilters);
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows; }));
  for (int i = 0; i < 3; ++i) Key("Down");  // Distort, Light, Other
  Key("Right");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > windows + 1; }));
  for (int i = 0; i < 3; ++i) Key("Down");  // after the three filters with settings
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return qGray(Screen().pixel(kEditorCanvasCentre)) < 40; })) << "no edge filter";
  EXPECT_TRUE(Activate(p, "^Editor$"));
  Key("alt+F4");
  ASSERT_TRUE(WaitForWindow(p, "^Animation$"));
  EXPECT_TRUE(Visible(p, "^Editor$").isEmpty());
  ASSERT_TRUE(XSession::WaitFor([&] { return qGray(Screen().pixel(kCanvasCentre)) < 40; })) << "the frame came back unchanged";
  Shot("animation-edited.png");

  // Save as a.gif.
  const QString gif = tmp.path() + "/a.gif";
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerDialog(p, "^Save as$", gif));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(gif).size() > 0; }));
  QThread::msleep(300);
  // Each of the five frames led in by five slide steps of 0.1 s; the edited
  // frame kept its 0.5 s.
  CheckGif(gif, 30);
  const QString info = Run("gifsicle", {"--info", gif});
  EXPECT_EQ(info.count("delay 0.10s"), 25) << info.toStdString();
  EXPECT_EQ(info.count("delay 0.50s"), 5) << info.toStdString();
  // The whole frames (each after its five steps): photo 1 edged, then photo 0.
  auto frame = [&](int i) {
    const QString png = tmp.path() + QString("/frame%1.png").arg(i);
    EXPECT_EQ(QProcess::execute("convert", {gif + QString("[%1]").arg(i), "-coalesce", png}), 0);
    return QImage(png);
  };
  EXPECT_LT(qGray(frame(5).pixel(160, 120)), 40);
  const QColor got = frame(11).pixelColor(4, 4), want = Photo(320, 240, 0).pixelColor(4, 4);
  EXPECT_LT(std::abs(got.hue() - want.hue()), 12) << got.name().toStdString() << " " << want.name().toStdString();

  // A save into a locked folder: the message, the old file kept.
  const QString locked = tmp.path() + "/locked";
  QDir().mkpath(locked);
  QFile old(locked + "/b.gif");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  if (LockFolder(locked, true)) {
    struct Unlock {
      QString path;
      ~Unlock() { LockFolder(path, false); }
    } unlock{locked};
    ClickAt(kSaveAsButton);
    ASSERT_TRUE(WaitForWindow(p, "^Save as$"));
    QThread::msleep(500);
    Key("ctrl+a");
    Type(locked + "/b.gif");
    Key("Return");
    QThread::msleep(800);
    Key("y");  // the file dialog's "replace it?"
    ASSERT_TRUE(WaitForWindow(p, "^Save as$", false));
    const bool shown = WaitForWindow(p, "^Error$");
    Shot("animation-locked.png");
    EXPECT_TRUE(shown) << "no message";
    QThread::msleep(300);
    Key("Return");
    QFile back(locked + "/b.gif");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("old"));
  }
  p->kill();
  p->waitForFinished(5000);
}

TEST_F(AnimationProgramTest, CommandLinePicturesGiveFramesAndClosingEndsTheProgram) {
  const QString gif = tmp.path() + "/a.gif", jpg = tmp.path() + "/b.jpg";
  ASSERT_EQ(QProcess::execute("convert", {"-size", "120x80", "-delay", "30", "xc:red", "xc:lime", "xc:blue", gif}), 0);
  ASSERT_TRUE(Photo(200, 150, 1).save(jpg, "JPG", 92));
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {gif, jpg}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(ClickAnimationTile(p)) << "no Animation window";
  QThread::msleep(1000);
  Shot("animation-cmdline.png");
  const QStringList w = Visible(p, "^Animation$");
  ASSERT_FALSE(w.isEmpty());
  // Closing asks first; Cancel keeps the window.
  ASSERT_TRUE(Activate(p, "^Animation$"));
  Key("alt+F4");
  ASSERT_TRUE(WaitForWindow(p, "^Quorvane Tools$")) << "no question";
  QThread::msleep(300);
  Key("Escape");
  ASSERT_TRUE(WaitForWindow(p, "^Quorvane Tools$", false));
  ASSERT_FALSE(Visible(p, "^Animation$").isEmpty());

  // The frames of both: saved, three from the GIF and the photo.
  const QString out = tmp.path() + "/out.gif";
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerDialog(p, "^Save as$", out));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(out).size() > 0; }));
  QThread::msleep(300);
  CheckGif(out, 4);

  // Saved, closing ends the program (it was opened for the command line).
  ASSERT_TRUE(Activate(p, "^Animation$"));
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(20000)) << "the program did not end";
}

}  // namespace
