// The real QuorvaneToolsX64 -editor <picture> on a private X display with a
// window manager, driven by xdotool: the picture shows fitted, Filters >
// Other > Edge changes it, Edit > Undo (Ctrl+Z) brings it back pixel for
// pixel, Save As writes WebP and PNG, and closing asks, keeps the window on
// Cancel and ends the program on No.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>

#include "tools/shell/tests/shell_test_env.h"
#include "tools/shell/tests/x_session.h"

namespace {

using shelltest::XSession;

// File, Edit, Image, Layer, Adjust, Filters, View, Help.
constexpr int kMenuTitles = 8;

QString ProgramPath() { return qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneToolsX64"; }

class EditorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    ASSERT_TRUE(xs.Start("1280x800"));
    ASSERT_TRUE(xs.StartWindowManager());
  }
  QStringList Visible(QProcess* p, const QString& name = QString()) {
    QStringList args = {"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId())};
    if (!name.isEmpty()) args << "--name" << name;
    else args << "--class" << ".";
    return xs.Xdotool(args);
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
  bool SaveAs(QProcess* p, const QString& frame, const QString& path) {
    if (!OpenMenu(p, frame, 0)) return false;
    // Up from the title wraps to the bottom of File: Exit, Print, File Quality,
    // Export, Close, Save as.
    for (int i = 0; i < 6; ++i) Key("Up");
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

  QProcess* p = xs.StartProgram(ProgramPath(), {"-editor", file}, {});
  ASSERT_NE(p, nullptr);
  QString frame;
  ASSERT_TRUE(XSession::WaitFor([&] {
    QStringList w = Visible(p, "^Editor");
    if (!w.isEmpty()) frame = w.first();
    return !frame.isEmpty() && RedBox(Screen()).width() > 50;
  }, 60000));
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
  ASSERT_TRUE(SaveAs(p, frame, webp));
  EXPECT_EQ(Identify(webp), "WEBP");
  ASSERT_TRUE(SaveAs(p, frame, png));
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
  auto waitWindow = [&](const QString& title) {
    const bool ok = XSession::WaitFor([&] { return !Visible(p, title).isEmpty(); }, 20000);
    if (ok) QThread::msleep(400);
    return ok;
  };
  auto waitGone = [&](const QString& title) {
    return XSession::WaitFor([&] { return Visible(p, title).isEmpty(); }, 20000);
  };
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
  ASSERT_TRUE(OpenMenu(p, frame, 0));
  for (int i = 0; i < 3; ++i) Key("Up");  // Exit, Print, File Quality, then Export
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

  // 7. Save as a project, then open it again.
  const QString qvd = tmp.path() + "/road.qvd";
  ASSERT_TRUE(SaveAs(p, frame, qvd));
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

}  // namespace
