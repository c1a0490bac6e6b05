// The viewer of the real QuorvaneShowsX64 on a private X display, driven by
// xdotool: a double click on a thumbnail opens it, Right steps, "=" zooms,
// Esc goes full screen and back, closing returns to the browser; a picture
// on the command line opens the viewer alone and closing it ends the program;
// the thumbnail's and the viewer's Split, Crop and Page start the tools
// program in those modes (Page from the list with every selected picture).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <vector>

#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "testsupport/x_session.h"

namespace browsertest {
namespace {

using testsupport::XSession;

struct ToolItem {
  int down;
  const char* title;
  int pages = 0;  // the page tool's: the pages it holds
};

class ViewerProgramTest : public BrowserTest {
 protected:
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BrowserTest::SetUpTestSuite();
  }
  QProcess* Launch(const QStringList& args, QProcessEnvironment extra = {}) {
    extra.insert("QT_QPA_PLATFORM", "xcb");
    return xs->StartProgram(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneShowsX64", args, extra);
  }
  // The first visible window of p (of any program when p is null) whose name matches.
  QString WaitWindow(QProcess* p, const QString& name) {
    QString id;
    XSession::WaitFor([&] {
      QStringList args{"search", "--all", "--onlyvisible"};
      if (p) args << "--pid" << QString::number(p->processId());
      QStringList w = xs->Xdotool(args << "--name" << name);
      if (!w.isEmpty()) id = w.first();
      return !id.isEmpty();
    }, name.startsWith("Quorvane") ? 60000 : 15000);
    return id;
  }
  QString Name(const QString& id) { return xs->Run("xdotool", {"getwindowname", id}).trimmed(); }
  bool Visible(const QString& id) { return xs->Run("xwininfo", {"-id", id}).contains("IsViewable"); }
  bool FullScreen(const QString& id) {
    return xs->Run("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_FULLSCREEN");
  }
  void Key(const QString& keys) { xs->Run("xdotool", {"key", "--clearmodifiers", keys}); }
  void ClickAt(QPoint pt) {
    xs->Run("xdotool", {"mousemove", QString::number(pt.x()), QString::number(pt.y()), "click", "1"});
  }
  QRect Client(const QString& id) {
    const QString info = xs->Run("xwininfo", {"-id", id});
    auto num = [&](const char* key) {
      return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  }
  int Shown(QProcess* p) {
    return xs->Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--class", "."})
        .size();
  }
  int VisibleWindows() { return xs->Xdotool({"search", "--onlyvisible", "--class", "."}).size(); }
  // Once a menu adds to the before windows shown: keys, Return, and the
  // tools program's window named title with the magenta picture (or, with
  // holds, what it checks on that window). That program is ended then.
  ::testing::AssertionResult PickFromMenu(int before, const QStringList& keys, const QString& title,
                                          const std::function<::testing::AssertionResult(const QString&)>& holds = nullptr) {
    if (!XSession::WaitFor([&] { return VisibleWindows() > before; })) return ::testing::AssertionFailure() << "no menu";
    for (const QString& k : keys) Key(k);
    Key("Return");
    QString tool;
    if (!XSession::WaitFor([&] {
          tool = xs->Xdotool({"search", "--onlyvisible", "--name", title}).value(0);
          return !tool.isEmpty();
        }, 60000))
      return ::testing::AssertionFailure() << "no tool window";
    const ::testing::AssertionResult shown = holds ? holds(tool) : XSession::WaitFor([&] {
      const QString shot = Home() + "/tool.png";
      xs->Run("import", {"-window", tool, shot});
      const QImage img(shot);
      return !img.isNull() && img.pixel(img.width() / 3, img.height() / 2) == qRgb(255, 0, 255);
    }, 30000) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the tool window does not show the picture";
    const QString pid = xs->Run("xdotool", {"getwindowpid", tool}).trimmed();
    if (!pid.isEmpty()) xs->Run("kill", {pid});
    if (!XSession::WaitFor([&] { return xs->Xdotool({"search", "--onlyvisible", "--name", title}).isEmpty(); }))
      return ::testing::AssertionFailure() << "the tool did not end";
    if (!shown) return shown;
    return ::testing::AssertionSuccess();
  }
  // The page tool's window tool shows the magenta picture, and the page
  // document Ctrl+S writes holds pages pictures: what the tool was given.
  ::testing::AssertionResult PageToolHolds(const QString& tool, int pages) {
    const bool magenta = XSession::WaitFor([&] {
      const QString shot = Home() + "/tool.png";
      xs->Run("import", {"-window", tool, shot});
      const QImage img(shot);
      int n = 0;
      for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) n += img.pixel(x, y) == qRgb(255, 0, 255);
      return n > 200;
    }, 30000);
    if (!magenta) return ::testing::AssertionFailure() << "the page tool does not show the picture";
    const QString doc = Home() + "/given.QNpage";
    QFile::remove(doc);
    xs->Run("xdotool", {"windowactivate", "--sync", tool});
    Key("ctrl+s");
    const QString dialog = WaitWindow(nullptr, "^Save$");
    if (dialog.isEmpty()) return ::testing::AssertionFailure() << "no Save dialog";
    xs->Run("xdotool", {"windowactivate", "--sync", dialog});
    QThread::msleep(400);
    Key("ctrl+a");
    xs->Run("xdotool", {"type", "--delay", "20", doc});
    Key("Return");
    // The pages holding a picture the tool was given (the layout's empty
    // slots are pages too).
    QString given;
    XSession::WaitFor([&] {
      QProcess count;
      count.start("bash", {"-c", "unzip -p '" + doc + "' main.xml | xmllint --xpath \"count(//Page[@Update='1'])\" -"});
      count.waitForFinished(20000);
      given = QString::fromUtf8(count.readAllStandardOutput()).trimmed();
      return count.exitCode() == 0 && !given.isEmpty();
    }, 20000);
    if (given != QString::number(pages))
      return ::testing::AssertionFailure() << given.toStdString() << " pages saved, not " << pages;
    return ::testing::AssertionSuccess();
  }
  // The browser on a 1600 x 1000 display with args, folder holding a magenta
  // one.png; its window named name, empty when it does not show.
  QString StartOnMagenta(const QString& folder, const QStringList& args, const QString& name, QProcess** p) {
    if (!MagentaPicture(folder, 1000, 600) || !xs->Start("1600x1000") || !xs->StartWindowManager()) return {};
    *p = Launch(args);
    return *p ? WaitWindow(*p, name) : QString();
  }
  // Alt+F4 on window, and p ends.
  bool CloseEnds(QProcess* p, const QString& window) {
    xs->Run("xdotool", {"windowactivate", "--sync", window});
    Key("alt+F4");
    return p->waitForFinished(20000);
  }
  // folder/one.png, all magenta.
  bool MagentaPicture(const QString& folder, int w, int h) {
    QDir().mkpath(folder);
    QImage one(w, h, QImage::Format_RGB32);
    one.fill(qRgb(255, 0, 255));
    return one.save(folder + "/one.png");
  }
  // The thumbnail found on the screen by its colour, the one magenta thing
  // there; null when it does not show.
  QPoint MagentaThumbnail() {
    QPoint thumb;
    XSession::WaitFor([&] {
      const QString shot = Home() + "/screen.png";
      xs->Run("import", {"-window", "root", shot});
      const QImage img(shot);
      QRect box;
      for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
          if (img.pixel(x, y) == qRgb(255, 0, 255)) box |= QRect(x, y, 1, 1);
      thumb = box.center();
      return box.width() > 10 && box.height() > 10;
    }, 30000);
    return thumb;
  }

  std::unique_ptr<XSession> xs = std::make_unique<XSession>();
};

TEST_F(ViewerProgramTest, ThumbnailOpensNextZoomFullScreenBack) {
  const QString folder = Home() + "/ViewRoad";
  ASSERT_TRUE(MagentaPicture(folder, 1600, 1000));
  ASSERT_TRUE(MakePicture(folder + "/two.png", 200, 150));
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  QProcess* p = Launch({folder});
  ASSERT_NE(p, nullptr);
  const QString main = WaitWindow(p, "Quorvane Shows x64");
  ASSERT_FALSE(main.isEmpty());
  ASSERT_TRUE(XSession::WaitFor([&] { return Q(ShowsString(nullptr, u"LastViewPath")) == folder; }, 20000));
  xs->Run("xdotool", {"windowactivate", "--sync", main});
  const QPoint thumb = MagentaThumbnail();
  ASSERT_FALSE(thumb.isNull());
  xs->Run("xdotool", {"mousemove", QString::number(thumb.x()), QString::number(thumb.y()), "click", "--repeat", "2",
                      "--delay", "80", "1"});
  const QString viewer = WaitWindow(p, "one.png");
  ASSERT_FALSE(viewer.isEmpty()) << "no viewer";
  EXPECT_TRUE(XSession::WaitFor([&] { return !Visible(main); }, 10000));
  xs->Run("xdotool", {"windowactivate", "--sync", viewer});
  Key("Right");
  EXPECT_TRUE(XSession::WaitFor([&] { return Name(viewer).contains("two.png"); }, 10000)) << Name(viewer).toStdString();
  EXPECT_TRUE(XSession::WaitFor([&] { return Name(viewer).endsWith("100%"); }, 10000)) << Name(viewer).toStdString();
  Key("equal");
  EXPECT_TRUE(XSession::WaitFor([&] { return Name(viewer).endsWith("110%"); }, 10000)) << Name(viewer).toStdString();
  Key("Escape");
  EXPECT_TRUE(XSession::WaitFor([&] { return FullScreen(viewer); }, 10000));
  Key("Escape");
  EXPECT_TRUE(XSession::WaitFor([&] { return !FullScreen(viewer); }, 10000));
  Key("alt+F4");
  EXPECT_TRUE(XSession::WaitFor([&] { return Visible(main); }, 10000));
  EXPECT_EQ(p->state(), QProcess::Running);
  xs->Run("xdotool", {"windowactivate", "--sync", main});
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(20000));
}

// The thumbnail's Process menu starts the tools program with the picture:
// Split in the split window, Crop in the crop window; with all 16 pictures
// of the folder selected, Page in the page tool with 16 pages.
TEST_F(ViewerProgramTest, ProcessSplitCropAndPageStartTheToolsInTheirModes) {
  const QString folder = Home() + "/ToolRoad";
  QDir().mkpath(folder);
  // Beside the magenta one.png, 15 pictures of other colours listed after it.
  for (int i = 1; i < 16; ++i) {
    QImage other(200, 120, QImage::Format_RGB32);
    other.fill(qRgb(10 * i, 200 - 5 * i, 40));
    ASSERT_TRUE(other.save(folder + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0'))));
  }
  QProcess* p = nullptr;
  const QString main = StartOnMagenta(folder, {folder}, "Quorvane Shows x64", &p);
  ASSERT_FALSE(main.isEmpty());
  // The item's place in the Process menu, and the window it opens.
  for (const ToolItem& r : std::vector<ToolItem>{{6, "^Split$"}, {9, "^Crop$"}}) {
    SCOPED_TRACE(r.title);
    xs->Run("xdotool", {"windowactivate", "--sync", main});
    const QPoint thumb = MagentaThumbnail();
    ASSERT_FALSE(thumb.isNull());
    xs->Run("xdotool", {"mousemove", QString::number(thumb.x()), QString::number(thumb.y()), "click", "3"});
    // View, full screen View, Open With, then Process; its first item is Edit.
    QStringList keys = {"Down", "Down", "Down", "Down", "Right"};
    for (int i = 0; i < r.down; ++i) keys << "Down";
    EXPECT_TRUE(PickFromMenu(1, keys, r.title));
  }
  // All selected, then Process > Page (the sixth item) on the first.
  xs->Run("xdotool", {"windowactivate", "--sync", main});
  const QPoint thumb = MagentaThumbnail();
  ASSERT_FALSE(thumb.isNull());
  ClickAt(thumb);
  Key("ctrl+a");
  xs->Run("xdotool", {"mousemove", QString::number(thumb.x()), QString::number(thumb.y()), "click", "3"});
  EXPECT_TRUE(PickFromMenu(1, {"Down", "Down", "Down", "Down", "Right", "Down", "Down", "Down", "Down", "Down"},
                           "^Page$", [&](const QString& tool) { return PageToolHolds(tool, 16); }));
  EXPECT_TRUE(CloseEnds(p, main));
}

// The viewer's Edit menu: Split, Crop and Page start the tools program with
// the picture shown (in the page tool, as its one page).
TEST_F(ViewerProgramTest, ViewerEditMenuSplitCropAndPageStartTheTools) {
  const QString folder = Home() + "/ViewTools";
  QProcess* p = nullptr;
  const QString viewer = StartOnMagenta(folder, {folder + "/one.png"}, "one.png", &p);
  ASSERT_FALSE(viewer.isEmpty());
  // The item's place in the Edit menu, and the window it opens.
  for (const ToolItem& r : std::vector<ToolItem>{{7, "^Split$"}, {9, "^Crop$"}, {2, "^Page$", 1}}) {
    SCOPED_TRACE(r.title);
    xs->Run("xdotool", {"windowactivate", "--sync", viewer});
    // The navigation bar's first button, shown while the mouse is near it.
    const QStringList geometry = xs->Run("xdotool", {"getwindowgeometry", "--shell", viewer}).split('\n');
    auto value = [&](const QString& key) {
      for (const QString& l : geometry)
        if (l.startsWith(key + "=")) return l.mid(key.size() + 1).toInt();
      return -1;
    };
    const QPoint edit(value("X") + value("WIDTH") / 2 - 329, value("Y") + value("HEIGHT") - 62);
    xs->Run("xdotool", {"mousemove", QString::number(edit.x()), QString::number(edit.y() - 40)});
    xs->Run("xdotool", {"mousemove", QString::number(edit.x()), QString::number(edit.y())});
    ASSERT_TRUE(XSession::WaitFor([&] {
      const QString shot = Home() + "/screen.png";
      xs->Run("import", {"-window", "root", shot});
      return QColor(QImage(shot).pixel(edit)).lightness() > 150;
    })) << "no Edit button at " << edit.x() << "," << edit.y();
    const int before = VisibleWindows();
    xs->Run("xdotool", {"click", "1"});
    QStringList keys;
    for (int i = 0; i < r.down; ++i) keys << "Down";
    if (r.pages == 0) EXPECT_TRUE(PickFromMenu(before, keys, r.title));
    else EXPECT_TRUE(PickFromMenu(before, keys, r.title, [&](const QString& tool) { return PageToolHolds(tool, r.pages); }));
  }
  EXPECT_TRUE(CloseEnds(p, viewer));
}

TEST_F(ViewerProgramTest, PictureArgumentOpensTheViewerAloneAndCloseEnds) {
  const QString folder = Home() + "/ViewAlone";
  QDir().mkpath(folder);
  ASSERT_TRUE(MakePicture(folder + "/pic.jpg", 640, 480, "JPG"));
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  QProcess* p = Launch({folder + "/pic.jpg"});
  ASSERT_NE(p, nullptr);
  const QString viewer = WaitWindow(p, "pic.jpg");
  ASSERT_FALSE(viewer.isEmpty());
  EXPECT_TRUE(xs->Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name",
                           "Quorvane Shows x64"})
                  .isEmpty());
  xs->Run("xdotool", {"windowactivate", "--sync", viewer});
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(20000));
}

// A cut JPEG named on the command line: the viewer shows its top as it is
// and grey where the file ends, and is not refused.
TEST_F(ViewerProgramTest, ACutJpegShowsTheRowsItHolds) {
  const QString folder = Home() + "/ViewCut";
  QDir().mkpath(folder);
  QImage full(600, 400, QImage::Format_RGB32);
  full.fill(qRgb(255, 0, 255));
  ASSERT_TRUE(full.save(folder + "/cut.jpg", "JPG", 95));
  QFile f(folder + "/cut.jpg");
  ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(f.size() / 2));
  f.close();
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  QProcess* p = Launch({folder + "/cut.jpg"});
  ASSERT_NE(p, nullptr);
  const QString viewer = WaitWindow(p, "cut.jpg");
  ASSERT_FALSE(viewer.isEmpty());
  int magenta = 0, grey = 0;
  const bool seen = XSession::WaitFor([&] {
    const QString shot = Home() + "/cut-screen.png";
    xs->Run("import", {"-window", "root", shot});
    const QImage img(shot);
    magenta = grey = 0;
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) {
        const QRgb c = img.pixel(x, y);
        if (qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) > 230) ++magenta;
        if (std::abs(qRed(c) - 128) < 4 && std::abs(qGreen(c) - 128) < 4 && std::abs(qBlue(c) - 128) < 4) ++grey;
      }
    // At least a tenth of the picture each (a quarter of the pixels are sampled).
    return magenta > 600 && grey > 600;
  }, 30000);
  EXPECT_TRUE(seen) << magenta << " magenta, " << grey << " grey";
  xs->Run("xdotool", {"windowactivate", "--sync", viewer});
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(20000));
}

// The navigation bar's Edit button opens the edit menu on the shown picture:
// Resize writes the file smaller, Wallpaper > Center hands a copy to the
// desktop (a stand-in gsettings on PATH writes down what it is asked).
TEST_F(ViewerProgramTest, EditMenuResizeAndCenterWallpaper) {
  const QString folder = Home() + "/ViewEdit";
  QDir().mkpath(folder);
  const QString pic = folder + "/edit.png";
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(qRgb(0, 160, 0));
  ASSERT_TRUE(img.save(pic));
  QTemporaryDir bin;
  const QString log = bin.path() + "/gsettings.log";
  ASSERT_TRUE(WriteScript(bin.path() + "/gsettings",
                          QStringLiteral("echo \"$@\" >> '%1'\n[ \"$1\" = writable ] && echo true\nexit 0\n").arg(log)));
  QProcessEnvironment env;
  env.insert("PATH", bin.path() + ":" + qEnvironmentVariable("PATH"));
  env.insert("XDG_CURRENT_DESKTOP", "GNOME");
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  QProcess* p = Launch({pic}, env);
  ASSERT_NE(p, nullptr);
  const QString viewer = WaitWindow(p, "edit.png");
  ASSERT_FALSE(viewer.isEmpty());
  QThread::msleep(800);
  auto shot = [&](const char* name) {
    xs->Run("import", {"-window", "root", qEnvironmentVariable("QV_SHOT_DIR", Home()) + "/" + name + ".png"});
  };
  // The bar (80 pixels high at this screen's scale) along the window's
  // bottom; Edit is the first of the three buttons left of the left group.
  auto editMenu = [&] {
    const QRect c = Client(viewer);
    const int before = Shown(p);
    ClickAt(QPoint(c.left() + c.width() / 2 - 327, c.bottom() - 80 + 42));
    return XSession::WaitFor([&] { return Shown(p) > before; }, 10000);
  };
  auto has = [&](const QString& name) {
    return !xs->Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", name})
                .isEmpty();
  };
  // A question may come before done: Yes, its default, answers it.
  auto answered = [&](const std::function<bool()>& done) {
    XSession::WaitFor([&] { return done() || Shown(p) > 1; }, 20000);
    if (!done() && Shown(p) > 1) {
      QThread::msleep(400);
      Key("Return");
    }
    return XSession::WaitFor(done, 20000);
  };
  xs->Run("xdotool", {"windowactivate", "--sync", viewer});
  const bool menu = editMenu();
  if (!menu) shot("viewer-no-edit-menu");
  ASSERT_TRUE(menu);
  // Edit, Page, Effect, Cosmetology, Erase, Cutout, Split, then Resize.
  for (int i = 0; i < 8; ++i) Key("Down");
  Key("Return");
  const QString dialog = WaitWindow(p, "^Resize$");
  if (dialog.isEmpty()) shot("viewer-no-resize");
  ASSERT_FALSE(dialog.isEmpty());
  QThread::msleep(400);
  const QRect d = Client(dialog);
  ClickAt(d.topLeft() + QPoint(80, 85));  // the width
  Key("ctrl+a");
  xs->Run("xdotool", {"type", "--delay", "20", "100"});
  Key("Return");
  auto size = [&] {
    QProcess i;
    i.start("identify", {"-format", "%wx%h", pic});
    i.waitForFinished(20000);
    return QString::fromUtf8(i.readAllStandardOutput()).trimmed();
  };
  ASSERT_TRUE(XSession::WaitFor([&] { return !has("^Resize$"); }));
  const bool resized = answered([&] { return size() == "100x75"; });
  if (!resized) shot("viewer-not-resized");
  EXPECT_TRUE(resized) << size().toStdString();

  // Wallpaper (the eleventh entry) > Center, the second; the question answered Yes.
  ASSERT_TRUE(XSession::WaitFor([&] { return Shown(p) == 1; }, 20000));
  xs->Run("xdotool", {"windowactivate", "--sync", viewer});
  ASSERT_TRUE(editMenu());
  for (int i = 0; i < 11; ++i) Key("Down");
  Key("Right");
  QThread::msleep(200);
  Key("Down");
  Key("Return");
  auto calls = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  const bool centred = answered([&] { return calls().contains("centered"); });
  if (!centred) shot("viewer-no-wallpaper");
  EXPECT_TRUE(centred) << calls().toStdString();
  EXPECT_TRUE(calls().contains("picture-options")) << calls().toStdString();
  EXPECT_TRUE(calls().contains("QVWallpaper.jpg")) << calls().toStdString();
  xs->Run("xdotool", {"windowactivate", "--sync", viewer});
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(20000));
}

}  // namespace
}  // namespace browsertest
