// The real QuorvaneShowsX64 on a private X display with openbox, driven by
// xdotool: its size and place, a tree click, a typed path, the history keys,
// hiding the pane and the second row, full screen and Esc, closing. Where to
// click is learnt from the same frame laid out in this process at the real
// window's size (the same fonts and style make the same layout).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <QTreeWidget>

#include "browser/browser_toolbar.h"
#include "browser/folder_tree.h"
#include "browser/main_frame.h"
#include "browser/pane_view.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "foundation/regpath.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/controls/buttons.h"
#include "testsupport/x_session.h"

namespace browsertest {
namespace {

using testsupport::XSession;

struct Places {
  QPoint treeHome, address, treeButton, hideRow, fullScreen;
};

class ProgramTest : public BrowserTest {
 protected:
  static void SetUpTestSuite() {
    // The layout probe runs offscreen in this process; the program gets the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BrowserTest::SetUpTestSuite();
  }

  // Where the controls are in a client of this size (client coordinates).
  Places Learn(const QSize& client) {
    Places p;
    EXPECT_TRUE(Start());
    gpMainFrame->resize(client);
    Pump(200);
    QWidget* f = gpMainFrame;
    auto at = [f](QWidget* w, QPoint local) { return w->mapTo(f, local); };
    CQVShellTree* tree = gpFolderTree;
    QRect home = tree->visualItemRect(tree->GetFixedItem(2));
    p.treeHome = at(tree->viewport(), home.center());
    QWidget* address = gpAddressBar;
    p.address = at(address, QPoint(address->width() - 12, address->height() / 2));
    QWidget* b = gpToolBar->GetButton(CBrowserToolBar::IDC_TREE);
    p.treeButton = at(b, b->rect().center());
    b = gpToolBar->GetButton(CBrowserToolBar::IDC_HIDE);
    p.hideRow = at(b, b->rect().center());
    b = gpMainFrame->GetCaptionBar()->FindCaptionButton(ID_FULL_SCREEN);
    p.fullScreen = at(b, b->rect().center());
    Stop();
    ClearSettings();
    SetShowsInt(u"System", u"iCheckDefaultOnStartup", 0);
    RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
    return p;
  }

  QProcess* Launch() {
    QProcessEnvironment extra;
    extra.insert("QT_QPA_PLATFORM", "xcb");
    return xs->StartProgram(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneShowsX64", {}, extra);
  }
  QString WaitWindow(QProcess* p) {
    QString id;
    XSession::WaitFor([&] {
      QStringList w = xs->Xdotool({"search", "--onlyvisible", "--pid", QString::number(p->processId()), "--name",
                                   "Quorvane Shows x64"});
      if (!w.isEmpty()) id = w.first();
      return !id.isEmpty();
    }, 60000);
    return id;
  }
  QRect Client(const QString& id) {
    QString info = xs->Run("xwininfo", {"-id", id});
    auto num = [&](const char* key) {
      return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  }
  QRect FrameExtents(const QString& id) {
    QRegularExpressionMatch m = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)")
                                    .match(xs->Run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
    return QRect(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
  }
  // The window's rectangle with the window manager's frame; client receives the inside.
  QRect Outer(const QString& id, QRect* client) {
    *client = Client(id);
    const QRect ext = FrameExtents(id);  // left, top, right, bottom as x, y, width, height
    return QRect(client->x() - ext.x(), client->y() - ext.y(), client->width() + ext.x() + ext.width(),
                 client->height() + ext.y() + ext.height());
  }
  void Click(const QRect& client, QPoint local) {
    xs->Run("xdotool", {"mousemove", QString::number(client.x() + local.x()), QString::number(client.y() + local.y()),
                        "click", "1"});
  }
  void Key(const QString& keys) { xs->Run("xdotool", {"key", "--clearmodifiers", keys}); }
  static bool Listed(const QString& folder) {
    return XSession::WaitFor([&] { return Q(ShowsString(nullptr, u"LastViewPath")) == folder; }, 20000);
  }
  bool FullScreen(const QString& id) {
    return xs->Run("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_FULLSCREEN");
  }

  std::unique_ptr<XSession> xs = std::make_unique<XSession>();
};

TEST_F(ProgramTest, MainRoad) {
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  QProcess* p = Launch();
  ASSERT_NE(p, nullptr);
  const QString id = WaitWindow(p);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(Listed(Pictures()));
  // 4/5 x 5/6 of the work area with its frame, centred.
  const QRect work = xs->WorkArea();
  const QSize outer(4 * work.width() / 5, 5 * work.height() / 6);
  QRect client;
  XSession::WaitFor([&] { return Outer(id, &client).size() == outer; });
  const QRect frame = Outer(id, &client);
  EXPECT_EQ(frame.size(), outer);
  EXPECT_NEAR(frame.x(), work.x() + (work.width() - outer.width()) / 2, 2);
  EXPECT_NEAR(frame.y(), work.y() + (work.height() - outer.height()) / 2, 2);

  const Places at = Learn(client.size());
  // A tree click moves the list (and with it the stored folder).
  Click(client, at.treeHome);
  EXPECT_TRUE(Listed(QDir::homePath())) << Q(ShowsString(nullptr, u"LastViewPath")).toStdString();
  // A typed path and Enter.
  Click(client, at.address);
  QThread::msleep(300);
  xs->Run("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
  xs->Run("xdotool", {"type", "--delay", "20", Pictures() + "/Trip"});
  Key("Return");
  EXPECT_TRUE(Listed(Pictures() + "/Trip"));
  // The history and the parent folder by their keys.
  Key("alt+Left");
  EXPECT_TRUE(Listed(QDir::homePath()));
  Key("alt+Right");
  EXPECT_TRUE(Listed(Pictures() + "/Trip"));
  Key("alt+Up");
  EXPECT_TRUE(Listed(Pictures()));
  Key("F5");
  EXPECT_TRUE(Listed(Pictures()));
  // Full screen from the caption button, Esc back.
  Click(client, at.fullScreen);
  EXPECT_TRUE(XSession::WaitFor([&] { return FullScreen(id); }));
  Key("Escape");
  EXPECT_TRUE(XSession::WaitFor([&] { return !FullScreen(id); }));
  XSession::WaitFor([&] { return Client(id).size() == client.size(); });
  // Pane and second row hidden, then closed by the window manager: stored.
  Click(client, at.treeButton);
  QThread::msleep(600);
  Click(client, at.hideRow);
  QThread::msleep(300);
  xs->Run("xdotool", {"windowactivate", "--sync", id});
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(20000));
  EXPECT_EQ(ShowsInt(nullptr, u"HideTree"), 1);
  EXPECT_EQ(ShowsInt(nullptr, u"ShowMore"), 0);
  EXPECT_EQ(ShowsInt(u"Safe", u"SafeFinished"), 1);
}

// Closed and started again, the window keeps its size: what is stored is
// the outer rectangle, and that is what the next start gives the window.
TEST_F(ProgramTest, RestartsKeepTheWindowSize) {
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  ClearSettings();
  SetShowsInt(u"System", u"iCheckDefaultOnStartup", 0);
  RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  SetShowsInt(nullptr, u"MainFrameWidth", 1000);
  SetShowsInt(nullptr, u"MainFrameHeight", 700);
  for (int run = 0; run < 3; ++run) {
    QProcess* p = Launch();
    ASSERT_NE(p, nullptr);
    const QString id = WaitWindow(p);
    ASSERT_FALSE(id.isEmpty()) << run;
    QRect client;
    EXPECT_TRUE(XSession::WaitFor([&] { return Outer(id, &client).size() == QSize(1000, 700); }))
        << run << ": " << Outer(id, &client).width() << "x" << Outer(id, &client).height();
    EXPECT_LT(client.height(), 700) << "the frame is inside the stored size";
    xs->Run("xdotool", {"windowactivate", "--sync", id});
    Key("alt+F4");
    ASSERT_TRUE(p->waitForFinished(20000)) << run;
    EXPECT_EQ(ShowsInt(nullptr, u"MainFrameWidth"), 1000) << run;
    EXPECT_EQ(ShowsInt(nullptr, u"MainFrameHeight"), 700) << run;
  }
}

// The thumbnail list's main road: the check button and Ctrl choose, Delete
// to the trash, "more" and the export menu's Last operate, F2, Copy with the
// desktop's clipboard formats and Paste in another folder.
TEST_F(ProgramTest, ListFileOperations) {
  const QString folder = Home() + "/Road", other = Home() + "/RoadOther";
  QDir().mkpath(folder);
  QDir().mkpath(other);
  for (const char* n : {"a.png", "b.png", "photo.jpg"}) ASSERT_TRUE(MakePicture(folder + "/" + n, 120, 90));
  ASSERT_TRUE(xs->Start("1280x800") && xs->StartWindowManager());
  QProcessEnvironment extra;
  extra.insert("QT_QPA_PLATFORM", "xcb");
  QProcess* p = xs->StartProgram(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneShowsX64", {folder}, extra);
  ASSERT_NE(p, nullptr);
  const QString id = WaitWindow(p);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(Listed(folder));
  const QRect work = xs->WorkArea();
  QRect client;
  XSession::WaitFor([&] {
    client = Client(id);
    return client.size() == QSize(4 * work.width() / 5, 5 * work.height() / 6);
  });
  // Where the address bar is, from the same frame laid out here.
  QPoint address;
  {
    ASSERT_TRUE(Start({folder}));
    gpMainFrame->resize(client.size());
    Pump(200);
    QWidget* bar = gpAddressBar;
    address = bar->mapTo(gpMainFrame, QPoint(bar->width() - 12, bar->height() / 2));
    Stop();
    SetShowsInt(u"System", u"iCheckDefaultOnStartup", 0);
  }
  auto move = [&](QPoint local) {
    xs->Run("xdotool", {"mousemove", QString::number(client.x() + local.x()), QString::number(client.y() + local.y())});
    QThread::msleep(150);
  };
  // Where the real window drew the pictures: the generated gradient ends in
  // a light yellow corner, which the thumbnail keeps at its bottom right.
  xs->Run("xdotool", {"windowactivate", "--sync", id});
  move(QPoint(client.width() / 2, client.height() - 60));
  QThread::msleep(1500);
  const QString grab = Home() + "/road.png";
  xs->Run("import", {"-window", "root", grab});
  const QImage screen(grab);
  QFile::remove(grab);
  auto corner = [&](int x, int y) {
    const QRgb c = screen.pixel(x, y);
    return qRed(c) > 230 && qGreen(c) > 230 && std::abs(qBlue(c) - 128) < 24;
  };
  std::vector<QPoint> corners;
  for (int y = client.top(); y < std::min(screen.height() - 1, client.bottom()); ++y)
    for (int x = client.left(); x < std::min(screen.width() - 1, client.right()); ++x)
      if (corner(x, y) && !corner(x + 1, y) && !corner(x, y + 1) && corner(x - 2, y - 2)) {
        bool near = false;
        for (const QPoint& c : corners) near = near || (c - QPoint(x, y)).manhattanLength() < 20;
        if (!near) corners.push_back(QPoint(x, y));
      }
  std::sort(corners.begin(), corners.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
  ASSERT_EQ(corners.size(), 3u) << "a.png, b.png and photo.jpg in one row";
  auto at = [&](QPoint screenPoint) {
    xs->Run("xdotool", {"mousemove", QString::number(screenPoint.x()), QString::number(screenPoint.y())});
    QThread::msleep(200);
  };
  // a.png by its check button, b.png by Ctrl and a click on its picture;
  // Delete sends both to the trash.
  at(corners[0] - QPoint(40, 30));
  at(corners[0] - QPoint(9, 9));
  QThread::msleep(600);
  xs->Run("xdotool", {"click", "1"});
  QThread::msleep(600);
  at(corners[1] - QPoint(40, 30));
  QThread::msleep(600);
  xs->Run("xdotool", {"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
  QThread::msleep(600);
  Key("Delete");
  QThread::msleep(800);
  Key("Return");
  const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
  EXPECT_TRUE(XSession::WaitFor([&] { return !QFile::exists(folder + "/a.png") && !QFile::exists(folder + "/b.png"); }));
  EXPECT_TRUE(QFile::exists(trash + "/files/a.png") && QFile::exists(trash + "/info/a.png.trashinfo"));
  EXPECT_TRUE(QFile::exists(folder + "/photo.jpg"));
  // F2 on photo.jpg offers "photo"; typed photo.png it becomes photo.png.jpg.
  Key("Home");
  QThread::msleep(200);
  Key("F2");
  QThread::msleep(800);
  Key("ctrl+a");
  xs->Run("xdotool", {"type", "--delay", "20", "photo.png"});
  Key("Return");
  EXPECT_TRUE(XSession::WaitFor([&] { return QFile::exists(folder + "/photo.png.jpg"); }));
  // The "more" button (the picture's top right, where the gradient is red)
  // opens the export menu; its first entry copies to Pictures.
  move(QPoint(client.width() / 2, client.height() - 60));
  QThread::msleep(800);
  xs->Run("import", {"-window", "root", grab});
  const QImage again(grab);
  QFile::remove(grab);
  QPoint topRight(-1, -1);
  for (int y = client.top(); y < std::min(again.height() - 1, client.bottom()) && topRight.x() < 0; ++y)
    for (int x = client.left() + 1; x < std::min(again.width() - 1, client.right()); ++x) {
      const QRgb c = again.pixel(x, y), right = again.pixel(x + 1, y);
      if (qRed(c) > 220 && qGreen(c) < 40 && std::abs(qBlue(c) - 128) < 30 && !(qRed(right) > 220 && qGreen(right) < 40)) {
        topRight = QPoint(x, y);
        break;
      }
    }
  ASSERT_GE(topRight.x(), 0);
  at(topRight + QPoint(-30, 30));
  at(topRight + QPoint(-9, 9));
  QThread::msleep(600);
  xs->Run("xdotool", {"click", "1"});
  QThread::msleep(800);
  Key("Down");
  Key("Return");
  EXPECT_TRUE(XSession::WaitFor([&] { return QFile::exists(Pictures() + "/photo.png.jpg"); }));
  QFile::remove(Pictures() + "/photo.png.jpg");
  Key("Home");
  QThread::msleep(200);
  // Copy: the desktop's file managers read the clipboard.
  Key("ctrl+c");
  QString targets;
  XSession::WaitFor([&] {
    targets = xs->Run("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
    return targets.contains("x-special/gnome-copied-files");
  });
  EXPECT_TRUE(targets.contains("text/uri-list")) << targets.toStdString();
  EXPECT_TRUE(targets.contains("x-special/gnome-copied-files")) << targets.toStdString();
  EXPECT_TRUE(xs->Run("xclip", {"-selection", "clipboard", "-t", "x-special/gnome-copied-files", "-o"}).startsWith("copy\n"));
  // Another folder by the address bar, and Paste.
  move(address);
  xs->Run("xdotool", {"click", "1"});
  QThread::msleep(300);
  Key("ctrl+a");
  xs->Run("xdotool", {"type", "--delay", "20", other});
  Key("Return");
  EXPECT_TRUE(Listed(other));
  // The list takes the keys again after a click on its empty space.
  move(QPoint(client.width() / 2, client.height() - 60));
  xs->Run("xdotool", {"click", "1"});
  QThread::msleep(200);
  Key("ctrl+v");
  EXPECT_TRUE(XSession::WaitFor([&] { return QFile::exists(other + "/photo.png.jpg"); }));
  EXPECT_TRUE(QFile::exists(folder + "/photo.png.jpg"));
  // A notice or a late dialog can take the first Alt+F4 on a loaded machine.
  bool ended = false;
  for (int i = 0; i < 3 && !ended; ++i) {
    xs->Run("xdotool", {"windowactivate", "--sync", id});
    Key("alt+F4");
    ended = p->waitForFinished(15000);
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace browsertest
