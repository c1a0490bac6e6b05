// The real QuorvaneToolsX64 -editor <picture> on a private X display with a
// window manager, driven by xdotool: the picture shows fitted, Filters >
// Other > Edge changes it, Edit > Undo (Ctrl+Z) brings it back pixel for
// pixel, Save As writes WebP and PNG, and closing asks, keeps the window on
// Cancel and ends the program on No; Filters > Other > Mosaic... with its
// slider dragged previews, and OK saves what QVBatchX64 Mosaic makes.
// View > Page makes the canvas a page of the page tool; closing that brings
// the editor back.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>
#include <functional>

#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

// File, Edit, Image, Layer, Adjust, Filters, View, Help.
constexpr int kMenuTitles = 8;

QString ProgramPath() { return qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneToolsX64"; }

class EditorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from no settings: the recent files of the one before are not in its File menu.
    const QString config = shelltest::PrivateHome() + "/config";
    QDir(config).removeRecursively();
    QDir().mkpath(config);
    ASSERT_TRUE(xs.Start("1280x800"));
    ASSERT_TRUE(xs.StartWindowManager());
  }
  // The editor started on file, its frame shown with shown(screen) true;
  // null when it did not come up.
  QProcess* StartEditor(const QString& file, QString* frame, const std::function<bool(const QImage&)>& shown) {
    QProcess* p = xs.StartProgram(ProgramPath(), {"-editor", file}, {});
    if (!p) return nullptr;
    const bool up = XSession::WaitFor([&] {
      QStringList w = Visible(p, "^Editor");
      if (!w.isEmpty()) *frame = w.first();
      return !frame->isEmpty() && shown(Screen());
    }, 60000);
    return up ? p : nullptr;
  }
  QStringList Visible(QProcess* p, const QString& name = QString()) {
    QStringList args = {"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId())};
    if (!name.isEmpty()) args << "--name" << name;
    else args << "--class" << ".";
    return xs.Xdotool(args);
  }
  // A window of p titled title shown (and settled), or gone.
  bool WaitWindow(QProcess* p, const QString& title) {
    const bool ok = XSession::WaitFor([&] { return !Visible(p, title).isEmpty(); }, 20000);
    if (ok) QThread::msleep(400);
    return ok;
  }
  bool WaitGone(QProcess* p, const QString& title) {
    return XSession::WaitFor([&] { return Visible(p, title).isEmpty(); }, 20000);
  }
  QRect Client(const QString& id) {
    QString info = xs.Run("xwininfo", {"-id", id});
    auto num = [&](const char* key) {
      return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  }
  QImage Screen() {
    const QString file = tmp.path() + "/screen.png";
    QFile::remove(file);
    xs.Run("import", {"-window", "root", file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
  }
  void Key(const QString& keys) { xs.Run("xdotool", {"key", "--clearmodifiers", keys}); }
  void Type(const QString& text) { xs.Run("xdotool", {"type", "--delay", "20", text}); }
  void ClickAt(QPoint pt) {
    xs.Run("xdotool", {"mousemove", QString::number(pt.x()), QString::number(pt.y()), "click", "1"});
  }
  // Pure red pixels of the fixture's left half on the screen, left of the
  // panes on the right (the layer pane shows the picture too).
  static QRect RedBox(const QImage& s) {
    QRect box;
    for (int y = 0; y < s.height(); y += 2)
      for (int x = 0; x < s.width() - 360; x += 2) {
        QRgb c = s.pixel(x, y);
        if (qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) < 30) box |= QRect(x, y, 1, 1);
      }
    return box;
  }
  // Centres of the menu bar's titles, left to right: text blobs on the row
  // just below the caption bar's top of the client.
  QList<int> MenuTitles(const QImage& s, const QRect& client, int* row) {
    // The menu bar is the first row from the top with six or more words,
    // told from its background (light or dark, by the skin) by contrast.
    for (int y = client.top() + 2; y < client.top() + 120; ++y) {
      QList<int> centres;
      int start = -1, gap = 0;
      const int back = qGray(s.pixel(client.left() + 1, y));
      for (int x = client.left() + 2; x < client.left() + client.width() / 2; ++x) {
        const bool ink = std::abs(qGray(s.pixel(x, y)) - back) > 90;
        if (ink) {
          if (start < 0) start = x;
          gap = 0;
        } else if (start >= 0 && ++gap > 12) {
          centres << (start + x - gap) / 2;
          start = -1;
        }
      }
      if (centres.size() >= 4) {
        *row = y;
        return centres;
      }
    }
    return {};
  }
  // Opens the n-th menu of the bar: a click on the first title, then Left
  // round the bar from its end (titles close together may read as one word on
  // the screen, and Right would open a first entry's submenu instead).
  bool OpenMenu(QProcess* p, const QString& frame, int index) {
    int row = 0;
    QList<int> titles = MenuTitles(Screen(), Client(frame), &row);
    if (titles.isEmpty()) return false;
    const int before = Visible(p).size();
    ClickAt(QPoint(titles[0], row));
    if (!XSession::WaitFor([&] { return Visible(p).size() > before; })) return false;
    // Its first entry is marked, as moving along the bar marks the others'.
    Key("Down");
    for (int i = 0; i < (kMenuTitles - index) % kMenuTitles; ++i) {
      Key("Left");
      QThread::msleep(150);
    }
    return true;
  }
  QString Identify(const QString& path) {
    QProcess i;
    i.start("identify", {"-format", "%m", path});
    i.waitForFinished(20000);
    return QString::fromUtf8(i.readAllStandardOutput()).trimmed();
  }
  // recent: the files the File menu lists above Exit (none: its one item is off).
  bool SaveAs(QProcess* p, const QString& frame, const QString& path, int recent) {
    if (!OpenMenu(p, frame, 0)) return false;
    // Up from the title wraps to the bottom of File: Exit, the recent files,
    // Print, File Quality, File Information, Export, Close, Save as.
    for (int i = 0; i < 7 + recent; ++i) Key("Up");
    Key("Return");
    if (!XSession::WaitFor([&] { return !Visible(p, "^Save as$").isEmpty(); })) {
      Screen().save(tmp.path() + "/no-dialog.png");
      return false;
    }
    QThread::msleep(300);
    Key("ctrl+a");
    Type(path);
    Key("Return");
    bool ok = XSession::WaitFor([&] { return QFileInfo::exists(path) && Visible(p, "^Save as$").isEmpty(); }, 30000);
    return ok;
  }

  XSession xs;
  QTemporaryDir tmp;
};

TEST_F(EditorProgramTest, OpenEdgeUndoSaveAndClose) {
  // Left half red, right half blue, a dark bar across: edges in the middle.
  QImage pic(480, 360, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  QPainter painter(&pic);
  painter.fillRect(0, 0, 240, 360, Qt::red);
  painter.fillRect(0, 160, 480, 40, QColor(10, 10, 10));
  painter.end();
  const QString file = tmp.path() + "/pic.jpg";
  ASSERT_TRUE(pic.save(file, "JPG", 95));

  QString frame;
  QProcess* p = StartEditor(file, &frame, [](const QImage& s) { return RedBox(s).width() > 50; });
  ASSERT_NE(p, nullptr);
  QThread::msleep(500);

  // Fitted: the whole picture shows, at the picture's proportions.
  QImage shown = Screen();
  const QRect red = RedBox(shown);
  const QRect client = Client(frame);
  ASSERT_TRUE(client.contains(red)) << red.x() << "," << red.y() << " " << red.width() << "x" << red.height();
  // The red half: 240 × 360 less the bar; its width to the whole height is 2:3.
  EXPECT_NEAR(double(red.width()) / red.height(), 240.0 / 360.0, 0.05);
  const QRect canvas(red.left(), red.top(), red.width() * 2, red.height());

  // Filters (the sixth title) > Other (the third entry) > Edge (after Mosaic, Noisy, Splash).
  ASSERT_TRUE(OpenMenu(p, frame, 5));
  for (int i = 0; i < 2; ++i) Key("Down");
  Key("Right");
  QThread::msleep(200);
  for (int i = 0; i < 3; ++i) Key("Down");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return RedBox(Screen()).width() < red.width() / 2; }, 20000));
  const QImage edged = Screen().copy(canvas);

  // Undo: the same pixels as before.
  Key("ctrl+z");
  ASSERT_TRUE(XSession::WaitFor([&] { return Screen().copy(canvas) == shown.copy(canvas); }, 20000));
  Key("ctrl+y");
  ASSERT_TRUE(XSession::WaitFor([&] { return Screen().copy(canvas) == edged; }, 20000));

  const QString webp = tmp.path() + "/out.webp";
  const QString png = tmp.path() + "/out.png";
  ASSERT_TRUE(SaveAs(p, frame, webp, 0));
  EXPECT_EQ(Identify(webp), "WEBP");
  ASSERT_TRUE(SaveAs(p, frame, png, 1));
  EXPECT_EQ(Identify(png), "PNG");

  // Changed again, then closed: Cancel keeps it, No ends the program.
  Key("ctrl+z");
  QThread::msleep(300);
  const int windows = Visible(p).size();
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p).size() > windows; }));
  Key("Escape");
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p).size() == windows; }));
  QThread::msleep(300);
  EXPECT_EQ(p->state(), QProcess::Running);
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p).size() > windows; }));
  // The buttons have no mnemonics: Tab from the default Yes to No.
  QThread::msleep(300);
  Key("Tab");
  Key("space");
  EXPECT_TRUE(p->waitForFinished(30000));
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_EQ(Identify(png), "PNG");
}

// Filters > Other > Mosaic...: the option slider dragged to its end shows
// the preview, OK keeps it, and Save As PNG writes what QVBatchX64 Mosaic
// makes of the same picture with the slider's value, pixel for pixel.
TEST_F(EditorProgramTest, MosaicDialogDragOkSaveMatchesBatch) {
  // Red on the left (to find the canvas), colour bands and a gradient on the right.
  QImage pic(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      pic.setPixel(x, y, x < 240 ? qRgb(255, 0, 0) : qRgb((x * 3 + y) % 256, (y / 40) * 20, 255 - x / 3));
  const QString file = tmp.path() + "/mosaic.png";
  ASSERT_TRUE(pic.save(file));

  QString frame;
  QProcess* p = StartEditor(file, &frame, [](const QImage& s) { return RedBox(s).width() > 50; });
  ASSERT_NE(p, nullptr);
  QThread::msleep(500);
  const QRect red = RedBox(Screen());

  // Filters (the sixth title) > Other (the third entry) > Mosaic (its first).
  ASSERT_TRUE(OpenMenu(p, frame, 5));
  for (int i = 0; i < 2; ++i) Key("Down");
  Key("Right");
  QThread::msleep(200);
  Key("Return");
  QString dialog;
  ASSERT_TRUE(XSession::WaitFor([&] {
    dialog = Visible(p, "^Mosaic$").value(0);
    return !dialog.isEmpty();
  }));
  QThread::msleep(800);
  const QRect d = Client(dialog);
  const QImage s = Screen();
  auto shot = [&](const char* name) { Screen().save(qEnvironmentVariable("QV_SHOT_DIR", tmp.path()) + "/" + name + ".png"); };
  // The slider's handle: the leftmost solid 9 x 9 block off the dialog's
  // background in its left half (its start value is near the low end; the
  // groove is thinner and the label's letters are strokes).
  auto ink = [&](int x, int y) { return std::abs(qGray(s.pixel(x, y)) - qGray(s.pixel(d.left() + 2, y))) > 8; };
  auto solid = [&](int x0, int y0) {
    for (int y = y0; y < y0 + 9; ++y)
      for (int x = x0; x < x0 + 9; ++x)
        if (!ink(x, y)) return false;
    return true;
  };
  QPoint handle(-1, -1);
  for (int x = d.left() + 4; x < d.left() + d.width() / 2 && handle.x() < 0; ++x)
    for (int y = d.top() + 4; y < d.bottom() - 12; ++y)
      if (solid(x, y)) {
        handle = QPoint(x + 4, y + 4);
        break;
      }
  if (handle.x() < 0) shot("mosaic-dialog");
  ASSERT_GE(handle.x(), 0);
  // Dragged well past the slider's right end: the slider's largest value.
  xs.Run("xdotool", {"mousemove", QString::number(handle.x()), QString::number(handle.y()), "mousedown", "1"});
  for (int i = 1; i <= 12; ++i)
    xs.Run("xdotool", {"mousemove", QString::number(handle.x() + (d.right() + 80 - handle.x()) * i / 12),
                       QString::number(handle.y())});
  xs.Run("xdotool", {"mouseup", "1"});
  // The preview reaches the canvas: the red half's last column of cells mixes in the right half.
  const bool previewed = XSession::WaitFor([&] { return RedBox(Screen()).width() < red.width() * 9 / 10; }, 60000);
  if (!previewed) shot("mosaic-preview");
  ASSERT_TRUE(previewed);
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p, "^Mosaic$").isEmpty(); }, 60000));

  const QString out = tmp.path() + "/mosaic-out.png", batch = tmp.path() + "/mosaic-batch.png";
  ASSERT_TRUE(SaveAs(p, frame, out, 0));
  EXPECT_EQ(Identify(out), "PNG");
  QProcess b;
  b.start(qEnvironmentVariable("QV_BIN_DIR") + "/QVBatchX64", {"Mosaic", file, batch, "100"});
  ASSERT_TRUE(b.waitForFinished(60000));
  ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardOutput().toStdString();
  QProcess cmp;
  cmp.start("compare", {"-metric", "AE", out, batch, "null:"});
  cmp.waitForFinished(20000);
  const QString ae = QString::fromUtf8(cmp.readAllStandardError()).trimmed();
  EXPECT_EQ(ae, "0") << ae.toStdString();
  // And it is a mosaic of 100-pixel cells, not the picture itself.
  const QImage result = QImage(out).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(result.size(), pic.size());
  EXPECT_NE(result, pic);
  p->kill();
  p->waitForFinished(5000);
}

// Where the picture's top-left corner is on the screen: its magenta mark.
QPoint CanvasOrigin(const QImage& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const QRgb c = s.pixel(x, y);
      if (qRed(c) > 240 && qGreen(c) < 20 && qBlue(c) > 240) return QPoint(x, y);
    }
  return QPoint(-1, -1);
}

// Stripes (so a warp shows) with a magenta mark at the top-left corner.
QImage ToolsPicture() {
  QImage pic(640, 480, QImage::Format_RGB32);
  for (int x = 0; x < 640; ++x) {
    const QRgb c = (x / 20) % 2 ? qRgb(200, 200, 200) : qRgb(60, 90, 160);
    for (int y = 0; y < 480; ++y) pic.setPixel(x, y, c);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pic.setPixel(x, y, qRgb(255, 0, 255));
  return pic;
}

TEST_F(EditorProgramTest, CtrlASelectsTheWholeLayerAndDeleteClearsIt) {
  QImage pic(480, 360, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  QPainter painter(&pic);
  painter.fillRect(0, 0, 240, 360, Qt::red);
  painter.end();
  const QString file = tmp.path() + "/whole.png";
  ASSERT_TRUE(pic.save(file));
  QString frame;
  QProcess* p = StartEditor(file, &frame, [](const QImage& s) { return RedBox(s).width() > 50; });
  ASSERT_NE(p, nullptr);
  const QRect red = RedBox(Screen());
  const QRect canvas(red.left(), red.top(), red.width() * 2, red.height());
  auto painted = [&](const QImage& s) {
    int n = 0;
    for (int y = canvas.top() + 4; y < canvas.bottom() - 4; y += 4)
      for (int x = canvas.left() + 4; x < canvas.right() - 4; x += 4) {
        const QRgb c = s.pixel(x, y);
        if ((qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40) || (qBlue(c) > 200 && qRed(c) < 40 && qGreen(c) < 40)) ++n;
      }
    return n;
  };
  ASSERT_GT(painted(Screen()), 100);
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("ctrl+a");
  Key("Delete");
  // Neither half is left anywhere on the canvas.
  const bool cleared = XSession::WaitFor([&] { return painted(Screen()) == 0; }, 20000);
  if (!cleared) Screen().save(tmp.path() + "/not-cleared.png");
  ASSERT_TRUE(cleared) << tmp.path().toStdString();
  Key("ctrl+z");
  ASSERT_TRUE(XSession::WaitFor([&] { return painted(Screen()) > 100; }, 20000));
  p->kill();
  p->waitForFinished(10000);
}

TEST_F(EditorProgramTest, ToolsPaintSelectDrawWarpAndCrop) {
  const QImage pic = ToolsPicture();
  const QString file = tmp.path() + "/tools.png";
  ASSERT_TRUE(pic.save(file));
  QString frame;
  QProcess* p = StartEditor(file, &frame, [](const QImage& s) { return CanvasOrigin(s).x() >= 0; });
  ASSERT_NE(p, nullptr);
  QThread::msleep(500);
  const QRect client = Client(frame);
  // The tools panel's buttons, two to a row, from the client's corner.
  auto tool = [&](int row, int col) {
    ClickAt(client.topLeft() + QPoint(35 + 35 * col, 158 + 35 * row));
    QThread::msleep(400);
  };
  // Once a tool has painted over the mark, the place last seen holds.
  QPoint lastOrigin;
  auto origin = [&] {
    QPoint o;
    if (XSession::WaitFor([&] { return (o = CanvasOrigin(Screen())).x() >= 0; }, 3000)) lastOrigin = o;
    return lastOrigin;
  };
  auto drag = [&](QPoint a, QPoint b) {
    const QPoint o = origin();
    xs.Run("xdotool", {"mousemove", QString::number(o.x() + a.x()), QString::number(o.y() + a.y()), "mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
      const QPoint m = o + a + (b - a) * i / 10;
      xs.Run("xdotool", {"mousemove", QString::number(m.x()), QString::number(m.y())});
    }
    xs.Run("xdotool", {"mouseup", "1"});
    QThread::msleep(300);
  };
  // The strip's controls, found from the bar's row under the toolbar.
  auto stripAt = [&](int x) { return client.topLeft() + QPoint(x, 145); };

  // Brush: one stroke with the first tip of each family, then the Pen's.
  tool(3, 0);
  for (int family = 0; family < 4; ++family) {
    ClickAt(stripAt(136));
    QThread::msleep(300);
    for (int k = 0; k <= family; ++k) Key("Down");
    Key("Return");
    QThread::msleep(300);
    if (family == 0) {
      xs.Run("xdotool", {"mousemove", QString::number(stripAt(470).x()), QString::number(stripAt(470).y()), "click",
                         "--repeat", "2", "1"});
      Key("ctrl+a");
      Type("24");
    }
    drag(QPoint(40, 40 + 40 * family), QPoint(300, 40 + 40 * family));
  }
  tool(3, 1);
  drag(QPoint(40, 200), QPoint(300, 200));
  // Rectangle selection, Delete fills it white.
  tool(0, 1);
  drag(QPoint(400, 40), QPoint(500, 120));
  Key("Delete");
  QThread::msleep(300);
  tool(2, 1);  // line
  drag(QPoint(400, 200), QPoint(620, 200));
  tool(9, 0);  // warper
  drag(QPoint(500, 330), QPoint(560, 330));
  tool(2, 0);  // shape: a layer of its own, then the pointer again
  drag(QPoint(440, 400), QPoint(600, 460));
  ClickAt(origin() + QPoint(20, 470));  // the canvas layer current again
  QThread::msleep(300);

  const QString first = tmp.path() + "/first.png";
  ASSERT_TRUE(SaveAs(p, frame, first, 0));
  const QImage a = QImage(first).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(a.size(), pic.size());
  // Pixels changed only where a tool went, and every tool changed some.
  const QRect areas[] = {{20, 20, 300, 50},  {20, 60, 300, 40},  {20, 100, 300, 40}, {20, 140, 300, 40},
                         {20, 180, 300, 45}, {395, 35, 110, 90}, {390, 185, 240, 30}, {440, 270, 180, 120},
                         {436, 396, 168, 68}};
  int changed[9] = {0};
  int stray = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == pic.pixel(x, y)) continue;
      bool in = false;
      for (int i = 0; i < 9; ++i)
        if (areas[i].contains(x, y)) {
          ++changed[i];
          in = true;
          break;
        }
      stray += !in;
    }
  EXPECT_EQ(stray, 0);
  for (int i = 0; i < 9; ++i) EXPECT_GT(changed[i], 30) << "area " << i;
  EXPECT_EQ(a.pixel(450, 80), qRgb(255, 255, 255));
  // ImageMagick counts the same changed pixels.
  QProcess cmp;
  cmp.start("compare", {"-metric", "AE", file, first, "null:"});
  cmp.waitForFinished(20000);
  int total = 0;
  for (int n : changed) total += n;
  EXPECT_EQ(QString::fromUtf8(cmp.readAllStandardError()).trimmed().toInt(), total + stray);

  // Gradient across, then a crop at 16:9 with Ok (both show a strip, so the
  // picture stays where it is now).
  tool(5, 0);
  origin();
  drag(QPoint(0, 240), QPoint(639, 240));
  tool(1, 0);
  ClickAt(stripAt(533));
  QThread::msleep(400);
  for (int i = 0; i < 21; ++i) Key("Down");
  Key("Return");
  QThread::msleep(300);
  drag(QPoint(10, 10), QPoint(330, 100));
  ClickAt(stripAt(673));
  QThread::msleep(500);
  const QString second = tmp.path() + "/second.png";
  ASSERT_TRUE(SaveAs(p, frame, second, 1));
  QProcess id;
  id.start("identify", {"-format", "%wx%h", second});
  id.waitForFinished(20000);
  EXPECT_EQ(QString::fromUtf8(id.readAllStandardOutput()).trimmed(), "320x180");
  const QImage b = QImage(second).convertToFormat(QImage::Format_RGB32);
  // The gradient runs dark to light from left to right.
  EXPECT_LT(qGray(b.pixel(2, 170)), qGray(b.pixel(317, 170)));
  p->kill();
  p->waitForFinished(5000);
}

// The main road of the layer side: a new transparent picture, brightness /
// contrast, a text layer in a gallery style with a shadow at 50 % opacity,
// the layer exported as PNG and WebP with alpha, the canvas as a scene page,
// and the document saved as a project and opened again.
TEST_F(EditorProgramTest, NewTextShadowExportPageAndProject) {
  QProcess* p = xs.StartProgram(ProgramPath(), {"-editor"}, {});
  ASSERT_NE(p, nullptr);
  QString frame;
  ASSERT_TRUE(XSession::WaitFor([&] {
    QStringList w = Visible(p, "^Editor");
    if (!w.isEmpty()) frame = w.first();
    return !frame.isEmpty();
  }, 60000));
  QThread::msleep(800);
  // Screens along the road, for looking at (QV_SHOT_DIR keeps them).
  auto shot = [&](const char* name) { Screen().save(qEnvironmentVariable("QV_SHOT_DIR", tmp.path()) + "/" + name + ".png"); };
  auto waitWindow = [&](const QString& title) { return WaitWindow(p, title); };
  auto waitGone = [&](const QString& title) { return WaitGone(p, title); };
  auto tabs = [&](int n) {
    for (int i = 0; i < n; ++i) Key("Tab");
  };
  // Entry downs of menu title (0: the first, marked when the menu opens).
  auto menuItem = [&](int title, int downs) {
    if (!OpenMenu(p, frame, title)) return false;
    for (int i = 0; i < downs; ++i) Key("Down");
    Key("Return");
    return true;
  };

  // 1. New: 800 x 600 with "Automatic transparency" (the tenth control).
  xs.Run("xdotool", {"windowactivate", "--sync", frame});
  Key("ctrl+n");
  ASSERT_TRUE(waitWindow("^New$"));
  tabs(9);
  Key("space");
  Key("Return");
  ASSERT_TRUE(waitGone("^New$"));
  QThread::msleep(800);
  shot("new");

  // 2. Adjust (the fifth title) > Brightness / Contrast, kept with OK.
  ASSERT_TRUE(menuItem(4, 0));
  ASSERT_TRUE(waitWindow("Brightness"));
  Key("Return");
  ASSERT_TRUE(waitGone("Brightness"));

  // 3. A text layer (Ctrl+T) in a gallery style.
  Key("ctrl+t");
  ASSERT_TRUE(waitWindow("^Text Options$"));
  Key("ctrl+a");
  Type("Hello");
  tabs(8);  // Date, Month, font, size, bold, italic, underline, the gallery
  Key("Down");
  Key("Return");
  QThread::msleep(300);
  tabs(2);  // round to the sheet's OK
  Key("space");
  if (!waitGone("^Text Options$")) shot("sheet");
  ASSERT_TRUE(waitGone("^Text Options$"));
  QThread::msleep(500);
  shot("text");

  // 4. Layer (the fourth title) > Add Shadow..., the entry above the last; then Options... at 50 %.
  ASSERT_TRUE(OpenMenu(p, frame, 3));
  Key("Up");
  Key("Up");
  Key("Return");
  ASSERT_TRUE(waitWindow("^Shadow Option$"));
  Key("Return");
  ASSERT_TRUE(waitGone("^Shadow Option$"));
  ASSERT_TRUE(menuItem(3, 12));
  if (!waitWindow("^Options$")) shot("options");
  ASSERT_TRUE(waitWindow("^Options$"));
  tabs(1);
  Key("ctrl+a");
  Type("50");
  QThread::msleep(300);
  Key("Return");
  ASSERT_TRUE(waitGone("^Options$"));
  QThread::msleep(500);
  shot("options");

  // 5. Layer > Export layer as PNG, then as WebP: both keep alpha.
  auto exportAs = [&](const QStringList& keys, const QString& path) {
    if (!menuItem(3, 6) || !waitWindow("^Export layer$")) return false;
    for (const QString& k : keys) Key(k);  // arrows move the format radios
    Key("Return");
    // The format dialog goes and the save dialog of the same title comes.
    QThread::msleep(1500);
    if (!waitWindow("^Export layer$")) return false;
    Key("ctrl+a");
    Type(path);
    Key("Return");
    return XSession::WaitFor([&] { return QFileInfo::exists(path); }, 30000);
  };
  const QString png = tmp.path() + "/layer.png", webp = tmp.path() + "/layer.webp";
  ASSERT_TRUE(exportAs({}, png));
  ASSERT_TRUE(waitGone("^Export layer$"));
  ASSERT_TRUE(exportAs({"Down", "Right", "Right"}, webp));  // PNG, ICO below, TGA, WEBP
  for (const QString& f : {png, webp}) {
    QProcess i;
    i.start("identify", {"-format", "%m %A", f});
    i.waitForFinished(20000);
    const QString info = QString::fromUtf8(i.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(info.contains("Blend") || info.contains("True")) << info.toStdString();
  }
  ASSERT_TRUE(waitGone("^Export layer$"));

  // 6. File > Export > Shape to Page: the page picture and its description.
  const int editorWindows = Visible(p).size();
  ASSERT_TRUE(OpenMenu(p, frame, 0));
  // Exit, Print, File Quality, File Information, then Export (no recent file yet: its item is off)
  for (int i = 0; i < 4; ++i) Key("Up");
  Key("Up");
  Key("Right");
  Key("Return");
  ASSERT_TRUE(waitWindow("^Shape to page$"));
  Key("Return");
  ASSERT_TRUE(waitWindow("^Rename$"));
  Key("ctrl+a");
  Type("road");
  Key("Return");
  QString page;
  ASSERT_TRUE(XSession::WaitFor([&] {
    QDirIterator it(shelltest::PrivateHome(), {"road.webp"}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) page = it.next();
    return !page.isEmpty() && QFileInfo::exists(page.left(page.size() - 5) + ".xml");
  }, 30000));
  EXPECT_TRUE(page.contains("/Scene/")) << page.toStdString();
  EXPECT_EQ(xs.Run("xmllint", {"--noout", page.left(page.size() - 5) + ".xml"}), QString());
  // With "run" the new page opens in the page tool; closing it brings the editor back.
  ASSERT_TRUE(waitWindow("^Page$"));
  xs.Run("xdotool", {"windowactivate", "--sync", Visible(p, "^Page$").value(0)});
  Key("alt+F4");
  ASSERT_TRUE(waitGone("^Page$"));
  // Every window the page tool showed is gone before the editor's menus are counted again.
  ASSERT_TRUE(XSession::WaitFor([&] {
    const QStringList shown = Visible(p);
    return shown.contains(frame) && shown.size() == editorWindows;
  }, 20000)) << Visible(p).join(' ').toStdString();
  QThread::msleep(400);

  // 7. Save as a project, then open it again.
  const QString qvd = tmp.path() + "/road.qvd";
  ASSERT_TRUE(SaveAs(p, frame, qvd, 0));
  const QString list = xs.Run("unzip", {"-l", qvd});
  EXPECT_TRUE(list.contains(".xml")) << list.toStdString();
  QProcess unzip;
  unzip.start("unzip", {"-o", "-d", tmp.path() + "/qvd", qvd});
  unzip.waitForFinished(20000);
  QString index;
  QDirIterator it(tmp.path() + "/qvd", {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
  if (it.hasNext()) index = it.next();
  ASSERT_FALSE(index.isEmpty());
  EXPECT_EQ(xs.Run("xmllint", {"--noout", index}), QString());
  QFile f(index);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray raw = f.readAll();
  QString xml = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
  if (!xml.contains("Layer")) xml = QString::fromUtf8(raw);
  EXPECT_TRUE(xml.contains("Hello")) << xml.left(2000).toStdString();
  EXPECT_TRUE(xml.contains("Alpha=\"127\"")) << xml.left(2000).toStdString();
  EXPECT_TRUE(xml.contains("<Shadow On=\"1\"")) << xml.left(2000).toStdString();
  Key("ctrl+o");
  ASSERT_TRUE(waitWindow("^Open$"));
  Key("ctrl+a");
  Type(qvd);
  Key("Return");
  ASSERT_TRUE(waitGone("^Open$"));
  QThread::msleep(1500);
  shot("reopened");
  // The text layer is back on top: exported again, the same picture size.
  const QString again = tmp.path() + "/again.png";
  ASSERT_TRUE(exportAs({}, again));
  auto size = [](const QString& f) {
    QProcess i;
    i.start("identify", {"-format", "%w %h", f});
    i.waitForFinished(20000);
    return QString::fromUtf8(i.readAllStandardOutput()).trimmed();
  };
  EXPECT_EQ(size(again), size(png));
  p->kill();
}

// A rectangle selected, then the crop tool: the strip holds the selection's
// size and Ok crops to it; Save As starts in the picture's own folder, so a
// bare name lands beside it; a file that does not open says so in a box.
TEST_F(EditorProgramTest, CropToTheSelectionSaveBesideAndAFailedOpen) {
  const QString dir = tmp.path() + "/pics";
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString file = dir + "/tools.png";
  ASSERT_TRUE(ToolsPicture().save(file));
  QString frame;
  QProcess* p = StartEditor(file, &frame, [](const QImage& s) { return CanvasOrigin(s).x() >= 0; });
  ASSERT_NE(p, nullptr);
  QThread::msleep(500);
  const QRect client = Client(frame);
  const QPoint o = CanvasOrigin(Screen());
  auto tool = [&](int row, int col) {
    ClickAt(client.topLeft() + QPoint(35 + 35 * col, 158 + 35 * row));
    QThread::msleep(400);
  };
  tool(0, 1);  // rectangle selection
  xs.Run("xdotool", {"mousemove", QString::number(o.x() + 100), QString::number(o.y() + 100), "mousedown", "1"});
  for (int i = 1; i <= 10; ++i)
    xs.Run("xdotool", {"mousemove", QString::number(o.x() + 100 + 20 * i), QString::number(o.y() + 100 + 15 * i)});
  xs.Run("xdotool", {"mouseup", "1"});
  QThread::msleep(300);
  tool(1, 0);  // crop: its strip, then Ok
  ClickAt(client.topLeft() + QPoint(673, 145));
  QThread::msleep(500);

  // Save As: a name alone goes into the picture's folder.
  ASSERT_TRUE(OpenMenu(p, frame, 0));
  for (int i = 0; i < 7; ++i) Key("Up");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible(p, "^Save as$").isEmpty(); }));
  QThread::msleep(300);
  Key("ctrl+a");
  Type("cropped.png");
  Key("Return");
  const QString cropped = dir + "/cropped.png";
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo::exists(cropped) && Visible(p, "^Save as$").isEmpty(); }, 30000))
      << QDir(tmp.path()).entryList().join(' ').toStdString();
  QProcess id;
  id.start("identify", {"-format", "%wx%h", cropped});
  id.waitForFinished(20000);
  EXPECT_EQ(QString::fromUtf8(id.readAllStandardOutput()).trimmed(), "200x150");
  const QImage c = QImage(cropped).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(c.pixel(0, 0), ToolsPicture().pixel(100, 100));

  // File > Open of a damaged file: a box comes up, and goes with Return.
  const QString broken = dir + "/broken.jpg";
  QFile bad(broken);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("\xFF\xD8\xFF\xE0 not really a picture");
  bad.close();
  ASSERT_TRUE(OpenMenu(p, frame, 0));
  Key("Down");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible(p, "^Open$").isEmpty(); }));
  QThread::msleep(300);
  Key("ctrl+a");
  Type(broken);
  Key("Return");
  // The box, titled by the program's name, in place of the dialog.
  const QString box = "^Quorvane Tools$";
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p, "^Open$").isEmpty() && !Visible(p, box).isEmpty(); }));
  QThread::msleep(500);
  Screen().save(qEnvironmentVariable("QV_SHOT_DIR", tmp.path()) + "/editor-fail-to-load.png");
  Key("Return");
  EXPECT_TRUE(XSession::WaitFor([&] { return Visible(p, box).isEmpty(); }));
  p->kill();
  p->waitForFinished(5000);
}

// View > Set the grid width... draws the grid at the width typed; after two
// pictures are saved, the File menu lists them and opens the older one; Layer
// > New > Open as layer... with two PNG files adds both, as the project saved
// afterwards holds.
TEST_F(EditorProgramTest, GridRecentFilesAndOpenAsLayer) {
  QImage pic(480, 360, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  const QString file = tmp.path() + "/flat.png";
  ASSERT_TRUE(pic.save(file));
  auto box = [](const QImage& s, QRgb want) {
    QRect b;
    for (int y = 0; y < s.height(); y += 2)
      for (int x = 0; x < s.width() - 360; x += 2) {
        const QRgb c = s.pixel(x, y);
        if (std::abs(qRed(c) - qRed(want)) < 30 && std::abs(qGreen(c) - qGreen(want)) < 30 &&
            std::abs(qBlue(c) - qBlue(want)) < 30)
          b |= QRect(x, y, 1, 1);
      }
    return b;
  };
  const QRgb blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
  QString frame;
  QProcess* p = StartEditor(file, &frame, [&](const QImage& s) { return box(s, blue).width() > 100; });
  ASSERT_NE(p, nullptr);
  QThread::msleep(500);
  const QRect canvas = box(Screen(), blue);
  auto waitWindow = [&](const QString& title) { return WaitWindow(p, title); };
  auto waitGone = [&](const QString& title) { return WaitGone(p, title); };
  // Lines crossing the canvas's middle row: runs of pixels that are not the picture's blue.
  auto lines = [&](const QImage& s) {
    int n = 0;
    bool in = false;
    const int y = canvas.center().y();
    for (int x = canvas.left() + 3; x < canvas.right() - 3; ++x) {
      const QRgb c = s.pixel(x, y);
      const bool line = !(qBlue(c) > 200 && qRed(c) < 40 && qGreen(c) < 40);
      if (line && !in) ++n;
      in = line;
    }
    return n;
  };
  ASSERT_EQ(lines(Screen()), 0);

  // View (the seventh title) > Set the grid width..., the fifth entry: width and height typed.
  auto setGrid = [&](const QString& size) {
    if (!OpenMenu(p, frame, 6)) return false;
    for (int i = 0; i < 4; ++i) Key("Down");
    Key("Return");
    if (!waitWindow("^Set the grid width")) return false;
    for (int field = 0; field < 2; ++field) {
      Key("Tab");
      Key("ctrl+a");
      Type(size);
    }
    Key("Return");
    return waitGone("^Set the grid width");
  };
  ASSERT_TRUE(setGrid("40"));
  int fine = 0;
  // 480 / 40: eleven lines inside the picture.
  ASSERT_TRUE(XSession::WaitFor([&] { return (fine = lines(Screen())) >= 9; }, 20000)) << fine;
  ASSERT_TRUE(setGrid("120"));
  int coarse = 0;
  ASSERT_TRUE(XSession::WaitFor([&] {
    coarse = lines(Screen());
    return coarse >= 2 && coarse <= 4;
  }, 20000)) << fine << " then " << coarse;
  // Show grid (the entry above) takes it away again.
  ASSERT_TRUE(OpenMenu(p, frame, 6));
  for (int i = 0; i < 3; ++i) Key("Down");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return lines(Screen()) == 0; }, 20000));

  // Two pictures saved; the older then changed on disk, and opened from
  // the File menu: Up from the title passes Exit, then the list from its end.
  const QString older = tmp.path() + "/older.png", newer = tmp.path() + "/newer.png";
  ASSERT_TRUE(SaveAs(p, frame, older, 0));
  ASSERT_TRUE(SaveAs(p, frame, newer, 1));
  QImage greenPic(480, 360, QImage::Format_RGB32);
  greenPic.fill(Qt::green);
  ASSERT_TRUE(greenPic.save(older));
  ASSERT_TRUE(OpenMenu(p, frame, 0));
  Key("Up");
  Key("Up");
  Key("Return");
  const bool reopened = XSession::WaitFor([&] { return box(Screen(), green).width() > 100; }, 20000);
  if (!reopened) Screen().save(tmp.path() + "/no-recent.png");
  ASSERT_TRUE(reopened) << tmp.path().toStdString();

  // Layer (the fourth title) > New > Open as layer..., two files at once.
  QImage a(100, 80, QImage::Format_RGB32), b(120, 90, QImage::Format_RGB32);
  a.fill(Qt::yellow);
  b.fill(Qt::magenta);
  const QString fa = tmp.path() + "/a.png", fb = tmp.path() + "/b.png";
  ASSERT_TRUE(a.save(fa) && b.save(fb));
  ASSERT_TRUE(OpenMenu(p, frame, 3));
  Key("Right");
  QThread::msleep(200);
  Key("Down");
  Key("Return");
  ASSERT_TRUE(waitWindow("^Open$"));
  Key("ctrl+a");
  Type("\"" + fa + "\" \"" + fb + "\"");
  Key("Return");
  ASSERT_TRUE(waitGone("^Open$"));
  const bool added = XSession::WaitFor([&] { return box(Screen(), qRgb(255, 0, 255)).width() > 10; }, 20000);
  if (!added) Screen().save(tmp.path() + "/no-layers.png");
  ASSERT_TRUE(added) << tmp.path().toStdString();
  // The recent list now: older (opened), newer.
  const QString qvd = tmp.path() + "/layers.qvd";
  ASSERT_TRUE(SaveAs(p, frame, qvd, 2));
  const QString list = xs.Run("unzip", {"-l", qvd});
  for (const char* entry : {"layer0.png", "layer1.png", "layer2.png"})
    EXPECT_TRUE(list.contains(entry)) << entry << "\n" << list.toStdString();
  EXPECT_FALSE(list.contains("layer3.png")) << list.toStdString();
  QProcess unzip;
  unzip.start("unzip", {"-o", "-d", tmp.path() + "/qvd", qvd});
  unzip.waitForFinished(20000);
  QStringList sizes;
  for (const char* entry : {"layer1.png", "layer2.png"}) {
    QProcess i;
    i.start("identify", {"-format", "%wx%h", tmp.path() + "/qvd/" + entry});
    i.waitForFinished(20000);
    sizes << QString::fromUtf8(i.readAllStandardOutput()).trimmed();
  }
  sizes.sort();
  EXPECT_EQ(sizes, QStringList({"100x80", "120x90"}));
  p->kill();
  p->waitForFinished(5000);
}

TEST_F(EditorProgramTest, ViewPageMakesTheCanvasAPageAndClosingReturns) {
  // Red with a blue right half: both show in the page it becomes.
  QImage pic(480, 360, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  QPainter painter(&pic);
  painter.fillRect(0, 0, 240, 360, Qt::red);
  painter.end();
  const QString file = tmp.path() + "/pic.png";
  ASSERT_TRUE(pic.save(file));
  QString frame;
  QProcess* p = StartEditor(file, &frame, [](const QImage& s) { return RedBox(s).width() > 50; });
  ASSERT_NE(p, nullptr);
  QThread::msleep(500);
  auto blue = [](const QImage& s) {
    int n = 0;
    for (int y = 0; y < s.height(); y += 2)
      for (int x = 0; x < s.width(); x += 2) {
        const QRgb c = s.pixel(x, y);
        n += qBlue(c) > 230 && qRed(c) < 30 && qGreen(c) < 30;
      }
    return n;
  };

  // View (the seventh title) > Page (after the zoom and grid entries).
  ASSERT_TRUE(OpenMenu(p, frame, 6));
  for (int i = 0; i < 5; ++i) Key("Down");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible(p, "^Page$").isEmpty(); }, 60000));
  EXPECT_TRUE(WaitGone(p, "^Editor"));
  // (On a settled screen: the editor's canvas stays on it until the page
  // tool has drawn over it.)
  const bool shown = XSession::WaitFor([&] {
    const QImage s = Screen();
    return s == Screen() && RedBox(s).width() > 40 && blue(s) > 300;
  }, 30000);
  if (!shown) Screen().save(qEnvironmentVariable("QV_SHOT_DIR", tmp.path()) + "/editor-page-not-shown.png");
  ASSERT_TRUE(shown);

  // The page holds a picture it was given: closing asks; No closes it and
  // the editor comes back with its canvas.
  const QString page = Visible(p, "^Page$").value(0);
  xs.Run("xdotool", {"windowactivate", "--sync", page});
  const int before = Visible(p).size();
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return int(Visible(p).size()) > before; }));
  QThread::msleep(300);
  Key("Tab");
  Key("space");
  ASSERT_TRUE(WaitGone(p, "^Page$"));
  ASSERT_TRUE(WaitWindow(p, "^Editor"));
  EXPECT_TRUE(XSession::WaitFor([&] { return RedBox(Screen()).width() > 50; }, 20000));
  EXPECT_EQ(p->state(), QProcess::Running);
  p->kill();
  p->waitForFinished(5000);
}

}  // namespace
