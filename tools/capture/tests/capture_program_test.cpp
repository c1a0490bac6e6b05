// The real QuorvaneToolsX64 on a private X display with openbox, driven by
// xdotool: Ctrl+F5 freezes the screen, a drag selects a region, Complete puts
// it on the clipboard (read by xclip in another process); Ctrl+F6 with
// automatic saving writes the region as a PNG into the capture folder; a
// rectangle drawn with the mouse shows on the frozen screen, Undo takes the
// last of three away and Reload all of them, typed text shows and is in the
// copy Complete makes at once, and Escape empties the selection before it
// ends the capture; hovering highlights a
// window and a click selects it; Editor carries the selection into the
// editor and Split into the split window; with no camera the camera dialog
// says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include "testsupport/x_session.h"

namespace {

using testsupport::XSession;

const QColor kWindow(0, 170, 60);
// A block of its own in the test window, away from the other steps.
const QColor kMark(230, 0, 230);
const QRect kMarkRect(600, 400, 100, 80);
// A second, small window above the first.
const QColor kBox(250, 200, 0);
const QRect kBoxRect(700, 100, 200, 150);

// The test window as the frozen screen shows it: plain, or darkened outside
// the selection.
bool IsBackdrop(const QColor& c) {
  auto near = [&c](int r, int g, int b) { return std::abs(c.red() - r) + std::abs(c.green() - g) + std::abs(c.blue() - b) <= 40; };
  const int keep = 255 - 0x5C;
  return near(kWindow.red(), kWindow.green(), kWindow.blue()) ||
         near(kWindow.red() * keep / 255, kWindow.green() * keep / 255, kWindow.blue() * keep / 255);
}

// The bounding box of kMark's pixels on a screen picture.
// The mark's pixels left of right (the editor's layer pane shows it too).
QRect MarkBox(const QImage& s, int right = -1) {
  QRect box;
  if (right < 0) right = s.width();
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < right; ++x)
      if (QColor(s.pixel(x, y)) == kMark) box |= QRect(x, y, 1, 1);
  return box;
}

class CaptureProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xs.Start("1024x768"));
    ASSERT_TRUE(xs.StartWindowManager());
    ASSERT_TRUE(xs.StartTray());
    env = XSession::PrivateHome(home.path());
  }
  QStringList Visible(const QString& name) { return xs.Xdotool({"search", "--onlyvisible", "--name", name}); }
  QImage Screen() {
    const QString file = home.path() + "/screen.png";
    xs.Run("import", {"-window", "root", file});
    return QImage(file);
  }
  void Key(const QString& k) { xs.Run("xdotool", {"key", "--clearmodifiers", k}); }
  void Drag(QPoint a, QPoint b) {
    xs.Run("xdotool", {"mousemove", QString::number(a.x()), QString::number(a.y())});
    QThread::msleep(100);
    xs.Run("xdotool", {"mousedown", "1"});
    for (int i = 1; i <= 5; ++i) {
      QPoint p = a + (b - a) * i / 5;
      xs.Run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
      QThread::msleep(40);
    }
    xs.Run("xdotool", {"mouseup", "1"});
  }
  // The toolbar's right end on the row below a selection whose bottom is at y.
  int ToolbarRight(int y) {
    int right = -1;
    XSession::WaitFor([&] {
      QImage s = Screen();
      if (s.isNull()) return false;
      for (int x = s.width() - 1; x > 0; --x) {
        if (!IsBackdrop(QColor(s.pixel(x, y)))) {
          right = x;
          return true;
        }
      }
      return false;
    }, 20000);
    return right;
  }
  int TrayIcons() {
    QString panel = xs.Xdotool({"search", "--name", "^panel$"}).value(0);
    return xs.Run("xwininfo", {"-tree", "-id", panel}).count("(\"QuorvaneToolsX64\" \"QuorvaneToolsX64\")");
  }
  // The tools program in the notification area, once its hot keys are taken.
  QProcess* StartToolsInTray() {
    QProcess* tools = xs.StartProgram(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneToolsX64", {"/start"}, env);
    if (!tools || !XSession::WaitFor([&] { return TrayIcons() == 1; }, 60000)) return nullptr;
    QThread::msleep(500);  // hot keys are grabbed once the page is made
    return tools;
  }
  bool CaptureShown() { return !Visible("^Screen Capture$").isEmpty(); }
  // One capture: hot key, drag, Complete; a failure says which step did not happen.
  ::testing::AssertionResult Capture(const QString& hotKey, QPoint a, QPoint b) {
    Key(hotKey);
    if (!XSession::WaitFor(CaptureShownFn(), 30000)) return ::testing::AssertionFailure() << "no capture after " << hotKey.toStdString();
    const int row = b.y() + 20 + 16;
    // On a busy machine the frozen screen can miss a drag made before it
    // takes input, or the click on Complete: the steps are tried again.
    std::string failed;
    for (int attempt = 0; attempt < 3; ++attempt) {
      QThread::msleep(300);  // the first redraw tick
      Drag(a, b);
      const int right = ToolbarRight(row);
      if (right < 0) {
        failed = "no tool bar below the selection";
        continue;
      }
      xs.Run("xdotool", {"mousemove", QString::number(right - 20), QString::number(row), "click", "1"});
      if (XSession::WaitFor([this] { return !CaptureShown(); }, 10000)) return ::testing::AssertionSuccess();
      failed = "Complete at " + std::to_string(right - 20) + "," + std::to_string(row) + " left the capture open";
      Screen().save(QDir::temp().filePath("capture_program_test_failed.png"));
    }
    return ::testing::AssertionFailure() << failed;
  }
  // The picture on the clipboard, read by xclip as another program would.
  QImage ClipboardImage() {
    QProcess clip;
    clip.setProcessEnvironment(xs.Env());
    clip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    if (!clip.waitForFinished(20000)) return QImage();
    return QImage::fromData(clip.readAllStandardOutput(), "PNG");
  }
  // Ctrl+F5, the block with a green margin of 20 selected, and a click at x
  // from the left end of the toolbar below it.
  ::testing::AssertionResult SelectMarkAndClick(int x) {
    Key("ctrl+F5");
    if (!XSession::WaitFor(CaptureShownFn(), 30000)) return ::testing::AssertionFailure() << "no capture";
    QThread::msleep(300);
    const QRect sel = kMarkRect.adjusted(-20, -20, 20, 20);
    Drag(sel.topLeft(), sel.bottomRight() + QPoint(1, 1));
    const int barRow = sel.bottom() + 1 + 20 + 16;
    const int barRight = ToolbarRight(barRow);
    if (barRight <= 0) return ::testing::AssertionFailure() << "no tool bar below the selection";
    const QImage s = Screen();
    int barLeft = barRight;
    while (barLeft > 0 && !IsBackdrop(QColor(s.pixel(barLeft - 1, barRow)))) --barLeft;
    xs.Run("xdotool", {"mousemove", QString::number(barLeft + x), QString::number(barRow), "click", "1"});
    return ::testing::AssertionSuccess();
  }
  // The selected block shown by the window that took it, left of right:
  // whole or scaled, with its shape and its green margin of 20.
  void ExpectTheMarkWithItsMargin(int right, const QString& shotName) {
    QRect mark;
    QImage shot;
    EXPECT_TRUE(XSession::WaitFor([&] {
      shot = Screen();
      mark = MarkBox(shot, right);
      if (mark.width() <= 10 || mark.right() >= right - 1) return false;
      // Until the window paints, the frozen screen's block (green all round)
      // can still be on the screen.
      const double scale = mark.width() / 100.0;
      const int y = mark.center().y();
      return QColor(shot.pixel(mark.left() - int(30 * scale), y)) != kWindow &&
             QColor(shot.pixel(mark.right() + int(30 * scale), y)) != kWindow;
    }, 60000));
    ASSERT_FALSE(shot.isNull());
    shot.save(home.path() + "/" + shotName);
    const double scale = mark.width() / 100.0;
    EXPECT_NEAR(mark.height(), 80 * scale, 2) << mark.width() << "x" << mark.height();
    const int y = mark.center().y();
    EXPECT_EQ(QColor(shot.pixel(mark.left() - int(10 * scale), y)), kWindow);
    EXPECT_EQ(QColor(shot.pixel(mark.right() + int(10 * scale), y)), kWindow);
    EXPECT_NE(QColor(shot.pixel(mark.left() - int(30 * scale), y)), kWindow);
    EXPECT_NE(QColor(shot.pixel(mark.right() + int(30 * scale), y)), kWindow);
  }
  std::function<bool()> CaptureShownFn() {
    return [this] { return CaptureShown(); };
  }

  XSession xs;
  QTemporaryDir home;
  QProcessEnvironment env;
};

TEST_F(CaptureProgramTest, HotKeyDragAndCompleteCopyThenAutoSaveWrites) {
  // A window of a known colour under everything the capture shows.
  QProcess* window = xs.StartProgram(QFileInfo("/proc/self/exe").symLinkTarget(), {"--window"}, env);
  ASSERT_TRUE(window);
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible("^capture test window$").isEmpty(); }, 30000));
  ASSERT_TRUE(xs.StartProgram(QFileInfo("/proc/self/exe").symLinkTarget(), {"--box"}, env));
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible("^capture test box$").isEmpty(); }, 30000));
  // In the notification area, so the frozen screen is the window alone.
  QProcess* tools = StartToolsInTray();
  ASSERT_TRUE(tools);

  ASSERT_TRUE(Capture("ctrl+F5", QPoint(300, 200), QPoint(420, 290)));
  QImage copied = ClipboardImage();
  ASSERT_EQ(copied.size(), QSize(120, 90));
  EXPECT_EQ(QColor(copied.pixel(60, 45)), kWindow);
  EXPECT_EQ(QColor(copied.pixel(1, 1)), kWindow);

  ASSERT_TRUE(Capture("ctrl+F6", QPoint(200, 150), QPoint(350, 230)));
  const QString folder = home.path() + "/Pictures/Quorvane Capture";
  QStringList files;
  ASSERT_TRUE(XSession::WaitFor([&] {
    files = QDir(folder).entryList({"*.png"});
    return !files.isEmpty();
  }, 10000));
  QString size = xs.Run("identify", {"-format", "%w %h", folder + "/" + files[0]}).trimmed();
  EXPECT_EQ(size, "150 80");

  // A rectangle drawn with the mouse lands on the frozen screen; Escape
  // first empties the selection, then ends the capture.
  Key("ctrl+F5");
  ASSERT_TRUE(XSession::WaitFor(CaptureShownFn(), 30000));
  QThread::msleep(300);
  Drag(QPoint(100, 100), QPoint(500, 300));
  const int row = 300 + 20 + 16;
  const int right = ToolbarRight(row);
  ASSERT_GT(right, 0);
  QImage s = Screen();
  int left = right;
  while (left > 0 && !IsBackdrop(QColor(s.pixel(left - 1, row)))) --left;
  // Crop, a separator, then Rectangle: the second picture from the left.
  xs.Run("xdotool", {"mousemove", QString::number(left + 80), QString::number(row), "click", "1"});
  QThread::msleep(300);
  Drag(QPoint(150, 150), QPoint(350, 250));
  QColor edge, inside;
  EXPECT_TRUE(XSession::WaitFor([&] {
    QImage shot = Screen();
    edge = QColor(shot.pixel(250, 150));
    inside = QColor(shot.pixel(250, 200));
    return edge == QColor(255, 0, 0) && inside == kWindow;
  }, 10000)) << edge.name().toStdString() << " " << inside.name().toStdString();
  // Two more rectangles; Undo takes the last away, Reload all three.
  Drag(QPoint(380, 120), QPoint(480, 180));
  Drag(QPoint(380, 200), QPoint(480, 260));
  const QPoint tops[] = {QPoint(250, 150), QPoint(430, 120), QPoint(430, 200)};
  auto redTops = [&](std::vector<bool> want) {
    return XSession::WaitFor([&] {
      QImage shot = Screen();
      if (shot.isNull()) return false;
      for (int i = 0; i < 3; ++i)
        if ((QColor(shot.pixel(tops[i])) == QColor(255, 0, 0)) != want[size_t(i)]) return false;
      return true;
    }, 10000);
  };
  EXPECT_TRUE(redTops({true, true, true}));
  // Undo and Reload sit left of Option, Save, Close and Complete.
  const int rightNow = ToolbarRight(row);
  xs.Run("xdotool", {"mousemove", QString::number(rightNow - 337), QString::number(row), "click", "1"});
  EXPECT_TRUE(redTops({true, true, false}));
  xs.Run("xdotool", {"mousemove", QString::number(rightNow - 290), QString::number(row), "click", "1"});
  EXPECT_TRUE(redTops({false, false, false}));
  // Text typed on the keyboard shows in red where it was clicked.
  QImage bar = Screen();
  int textLeft = rightNow;
  while (textLeft > 0 && !IsBackdrop(QColor(bar.pixel(textLeft - 1, row)))) --textLeft;
  xs.Run("xdotool", {"mousemove", QString::number(textLeft + 261), QString::number(row), "click", "1"});
  QThread::msleep(300);
  xs.Run("xdotool", {"mousemove", "150", "150", "click", "1"});
  QThread::msleep(300);
  xs.Run("xdotool", {"type", "--delay", "40", "HH"});
  int red = 0;
  EXPECT_TRUE(XSession::WaitFor([&] {
    QImage shot = Screen();
    red = 0;
    for (int y = 150; y < 290 && !shot.isNull(); ++y)
      for (int x = 150; x < 360; ++x) red += QColor(shot.pixel(x, y)) == QColor(255, 0, 0);
    return red > 500;
  }, 10000)) << red;
  // Complete straight away: the text still being typed is in the copy.
  const int textBarRight = ToolbarRight(row);
  ASSERT_GT(textBarRight, 0);
  xs.Run("xdotool", {"mousemove", QString::number(textBarRight - 20), QString::number(row), "click", "1"});
  ASSERT_TRUE(XSession::WaitFor([this] { return !CaptureShown(); }, 20000));
  const QImage withText = ClipboardImage();
  ASSERT_EQ(withText.size(), QSize(400, 200));
  int copiedRed = 0;
  for (int y = 50; y < 190; ++y)
    for (int x = 50; x < 260; ++x) copiedRed += QColor(withText.pixel(x, y)) == QColor(255, 0, 0);
  EXPECT_GT(copiedRed, 500);

  // Escape first empties the selection, then ends the capture.
  Key("ctrl+F5");
  ASSERT_TRUE(XSession::WaitFor(CaptureShownFn(), 30000));
  QThread::msleep(300);
  Drag(QPoint(100, 100), QPoint(500, 300));
  ASSERT_GT(ToolbarRight(row), 0);
  Key("Escape");
  QThread::msleep(500);
  EXPECT_TRUE(CaptureShown());
  Key("Escape");
  EXPECT_TRUE(XSession::WaitFor([this] { return !CaptureShown(); }, 20000));

  // Hovering highlights the window under the pointer: darkened around it,
  // its frame drawn; a click selects it, and Complete copies its part of the
  // frozen screen.
  Key("ctrl+F5");
  ASSERT_TRUE(XSession::WaitFor(CaptureShownFn(), 30000));
  QThread::msleep(300);
  const QPoint boxCentre = kBoxRect.center();
  xs.Run("xdotool", {"mousemove", QString::number(boxCentre.x()), QString::number(boxCentre.y())});
  QColor around, frameEdge, inBox;
  EXPECT_TRUE(XSession::WaitFor([&] {
    QImage shot = Screen();
    if (shot.isNull()) return false;
    around = QColor(shot.pixel(kBoxRect.left() - 40, boxCentre.y()));
    frameEdge = QColor(shot.pixel(kBoxRect.left() + 1, boxCentre.y()));
    inBox = QColor(shot.pixel(boxCentre.x() - 40, boxCentre.y() - 40));
    return around.green() < kWindow.green() - 30 && around.green() > 0 && frameEdge.blue() > frameEdge.red() &&
           inBox == kBox;
  }, 10000)) << around.name().toStdString() << " " << frameEdge.name().toStdString() << " " << inBox.name().toStdString();
  xs.Run("xdotool", {"click", "1"});
  const int boxRow = kBoxRect.bottom() + 1 + 20 + 16;
  const int boxBarRight = ToolbarRight(boxRow);
  ASSERT_GT(boxBarRight, 0);
  xs.Run("xdotool", {"mousemove", QString::number(boxBarRight - 20), QString::number(boxRow), "click", "1"});
  ASSERT_TRUE(XSession::WaitFor([this] { return !CaptureShown(); }, 20000));
  const QImage boxCopy = ClipboardImage();
  ASSERT_EQ(boxCopy.size(), kBoxRect.size());
  for (QPoint p : {QPoint(0, 0), QPoint(199, 149), QPoint(100, 75)}) EXPECT_EQ(QColor(boxCopy.pixel(p)), kBox) << p.x();

  // Editor: the selection, the block with a green margin of 20, becomes the
  // editor's document.
  // Seven tools and two separators before it.
  ASSERT_TRUE(SelectMarkAndClick(362));
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible("^Editor$").isEmpty(); }, 60000));
  EXPECT_TRUE(XSession::WaitFor([this] { return !CaptureShown(); }, 20000));
  // The layer pane's thumbnail sits in the right column, at most a quarter
  // of the screen; the canvas's block is looked for whole left of it.
  ExpectTheMarkWithItsMargin(1024 * 3 / 4 - 4, "editor.png");
}

// Split: the selection, the block with a green margin of 20, opens in the
// split window and the capture is gone.
TEST_F(CaptureProgramTest, SplitOpensTheSelectionInTheSplitWindow) {
  ASSERT_TRUE(xs.StartProgram(QFileInfo("/proc/self/exe").symLinkTarget(), {"--window"}, env));
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible("^capture test window$").isEmpty(); }, 30000));
  QProcess* tools = StartToolsInTray();
  ASSERT_TRUE(tools);
  // Editor's neighbour: eight tools and two separators before it.
  ASSERT_TRUE(SelectMarkAndClick(407));
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible("^(Crop|Split)$").isEmpty(); }, 60000)) << "no split window";
  EXPECT_TRUE(XSession::WaitFor([this] { return !CaptureShown(); }, 20000));
  // The view, left of the panes, shows the block with its margin.
  ExpectTheMarkWithItsMargin(1024 - 360, "split.png");
  tools->kill();
}

TEST_F(CaptureProgramTest, AShownStartPageIsNotInTheFrozenScreen) {
  ASSERT_TRUE(xs.StartProgram(QFileInfo("/proc/self/exe").symLinkTarget(), {"--window"}, env));
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible("^capture test window$").isEmpty(); }, 30000));
  ASSERT_TRUE(xs.StartProgram(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneToolsX64", {}, env));
  QStringList page;
  ASSERT_TRUE(XSession::WaitFor([&] { return !(page = Visible("^Quorvane Tools")).isEmpty(); }, 60000));
  const QString info = xs.Run("xwininfo", {"-id", page[0]});
  auto num = [&](const char* key) {
    return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
  };
  const QRect pageRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  ASSERT_TRUE(pageRect.width() > 100 && pageRect.height() > 100) << info.toStdString();
  const QPoint inPage = pageRect.center();
  ASSERT_TRUE(XSession::WaitFor([&] {
    QImage s = Screen();
    return !s.isNull() && QColor(s.pixel(inPage)) != kWindow;
  }, 20000));
  QThread::msleep(500);  // hot keys are grabbed once the page is made
  xs.Run("xdotool", {"mousemove", "2", "2"});
  Key("ctrl+F5");
  ASSERT_TRUE(XSession::WaitFor(CaptureShownFn(), 30000));
  QColor seen;
  EXPECT_TRUE(XSession::WaitFor([&] {
    QImage s = Screen();
    seen = s.isNull() ? QColor() : QColor(s.pixel(inPage));
    return seen == kWindow;
  }, 10000)) << seen.name().toStdString();
}

// With no camera attached, the camera tile's dialog says so in the preview,
// white text on its black.
TEST_F(CaptureProgramTest, TheCameraDialogSaysWhenNoCameraIsFound) {
  if (!QDir("/dev").entryList({"video*"}, QDir::System).isEmpty()) GTEST_SKIP() << "a camera is attached";
  QProcess* tools = xs.StartProgram(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneToolsX64", {}, env);
  ASSERT_TRUE(tools);
  QStringList page;
  ASSERT_TRUE(XSession::WaitFor([&] { return !(page = Visible("^Quorvane Tools")).isEmpty(); }, 60000));
  QThread::msleep(1500);
  auto rect = [&](const QString& id) {
    const QString info = xs.Run("xwininfo", {"-id", id});
    auto num = [&](const char* key) {
      return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  };
  const QRect pageRect = rect(page[0]);
  // The Camera tile: right of Crop & Split, on the third row.
  const QPoint tile(pageRect.left() + pageRect.width() * 745 / 1000, pageRect.top() + pageRect.height() * 642 / 1000);
  xs.Run("xdotool", {"mousemove", QString::number(tile.x()), QString::number(tile.y()), "click", "1"});
  QStringList dialog;
  ASSERT_TRUE(XSession::WaitFor([&] {
    dialog.clear();
    for (const QString& w : xs.Xdotool({"search", "--onlyvisible", "--pid", QString::number(tools->processId()), "--name", "."}))
      if (!xs.Run("xdotool", {"getwindowname", w}).startsWith("Quorvane Tools")) dialog << w;
    return !dialog.isEmpty();
  }, 30000)) << "no dialog from the Camera tile";
  QThread::msleep(1500);
  const QImage s = Screen().convertToFormat(QImage::Format_RGB32);
  s.save(qEnvironmentVariable("QV_SHOT_DIR", home.path()) + "/camera-no-device.png");
  // The preview is the dialog's left part; its lower half holds the notice.
  const QRect d = rect(dialog[0]);
  int white = 0, black = 0;
  for (int y = d.top() + d.height() / 2; y < d.bottom() - 60; ++y)
    for (int x = d.left() + 20; x < d.left() + d.width() / 2; ++x) {
      const QColor c(s.pixel(x, y));
      if (c.red() > 230 && c.green() > 230 && c.blue() > 230) ++white;
      if (c.red() < 20 && c.green() < 20 && c.blue() < 20) ++black;
    }
  EXPECT_GT(white, 30) << "no notice under the preview's picture";
  EXPECT_GT(black, white * 5);
  Key("Escape");
  tools->kill();
}

void Fill(QWidget* w, const QColor& c) {
  QPalette pal;
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (QString(argv[1]) == "--box" || QString(argv[1]) == "--window")) {
    const bool box = QString(argv[1]) == "--box";
    QApplication app(argc, argv);
    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.setWindowTitle(box ? "capture test box" : "capture test window");
    Fill(&w, box ? kBox : kWindow);
    w.setGeometry(box ? kBoxRect : QRect(0, 0, 1024, 768));
    QWidget mark(&w);
    mark.setGeometry(kMarkRect);
    Fill(&mark, kMark);
    mark.setVisible(!box);
    w.show();
    return app.exec();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
