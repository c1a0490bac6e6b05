// The real QuorvaneToolsX64 on a private X display with openbox and trayer,
// driven by xdotool: the start page's size and place, the notification-area
// icon, the skin menu, the options and the capture hot key, closing, a second
// instance, "/start", the tray's Exit, the installer's 0x500 and the exit
// notice 0x502.
#include <gtest/gtest.h>

#include <cstdio>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>

#include "foundation/cfg.h"
#include "platform/win/window_class.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

QString ProgramPath() { return qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneToolsX64"; }

int ToolsSetting(const WCHAR* section, const WCHAR* name) {
  CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneTools");
  return cfg.GetInt(section, name, -1);
}

class ProgramTest : public ::testing::Test {
 protected:
  // A server, window manager and panel; on a heavily loaded machine one of
  // them now and then misses its start, so a fresh session gets a second try.
  bool Open(const QString& size) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) xs = std::make_unique<XSession>();
      if (!xs->Start(size)) { std::fprintf(stderr, "X server did not come up\n"); continue; }
      if (!xs->StartWindowManager()) { std::fprintf(stderr, "window manager did not come up\n"); continue; }
      if (xs->StartTray()) return true;
      std::fprintf(stderr, "panel did not come up\n");
    }
    return false;
  }
  QProcess* Launch(const QStringList& args = {}) { return xs->StartProgram(ProgramPath(), args, {}); }

  QStringList Visible(QProcess* p, const QString& name = QString()) {
    QStringList args = {"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId())};
    // Popups have no name; every window of the program has its class.
    if (!name.isEmpty()) args << "--name" << name;
    else args << "--class" << ".";
    return xs->Xdotool(args);
  }
  QString WaitPage(QProcess* p) {
    QString id;
    XSession::WaitFor([&] {
      QStringList w = Visible(p, "Quorvane Tools x64");
      if (!w.isEmpty()) id = w.first();
      return !id.isEmpty();
    });
    return id;
  }
  // The client's place on the screen and its size.
  QRect Client(const QString& id) {
    QString info = xs->Run("xwininfo", {"-id", id});
    auto num = [&](const char* key) {
      return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  }
  QPoint FrameTopLeft(const QString& id) {
    QRegularExpressionMatch m =
        QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(xs->Run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
    QRect c = Client(id);
    return QPoint(c.x() - m.captured(1).toInt(), c.y() - m.captured(3).toInt());
  }
  QImage Screen() {
    QString file = tmp.path() + "/screen.png";
    xs->Run("import", {"-window", "root", file});
    return QImage(file);
  }
  // Centres of the caption's buttons, right to left. The tile page reads
  // them left to right in the order added (Exit, Help, Setting, Skin), so
  // from the right: Skin, Setting, Help, Exit. The two rightmost glyphs give
  // the place and the spacing.
  QList<QPoint> CaptionButtons(const QString& page) {
    QRect c = Client(page);
    QImage s = Screen();
    const int y = c.y() + 28;
    auto bright = [&](int px) {
      for (int dy = -6; dy <= 6; dy += 3)
        if (qGray(s.pixel(px, y + dy)) > 200) return true;
      return false;
    };
    QList<int> centres;
    int start = -1, gap = 0;
    for (int px = c.right() - 4; px > c.x() + c.width() / 2 && centres.size() < 2; --px) {
      if (bright(px)) {
        if (start < 0) start = px;
        gap = 0;
      } else if (start >= 0 && ++gap >= 7) {
        centres << (start + px + gap) / 2;
        start = -1;
      }
    }
    if (centres.size() < 2) return {};
    const int step = centres[0] - centres[1];
    return {QPoint(centres[0], y), QPoint(centres[1], y), QPoint(centres[1] - step, y), QPoint(centres[1] - 2 * step, y)};
  }
  // Clicks and waits for the popup that opens.
  void OpenMenu(QProcess* p, QPoint at, int button = 1) {
    const int before = Visible(p).size();
    ClickAt(at, button);
    ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p).size() > before; }));
    QThread::msleep(150);
  }
  void Key(const QString& keys) { xs->Run("xdotool", {"key", "--clearmodifiers", keys}); }
  void ClickAt(QPoint pt, int button = 1) {
    xs->Run("xdotool", {"mousemove", QString::number(pt.x()), QString::number(pt.y()), "click", QString::number(button)});
  }
  // The icon's centre in the notification area.
  QPoint TrayIcon() {
    QString panel = xs->Xdotool({"search", "--name", "^panel$"}).value(0);
    QString tree = xs->Run("xwininfo", {"-tree", "-id", panel});
    QRegularExpressionMatch m = QRegularExpression("\"QuorvaneToolsX64\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(\\d+)\\+(\\d+)").match(tree);
    if (!m.hasMatch()) return QPoint();
    return QPoint(m.captured(3).toInt() + m.captured(1).toInt() / 2, m.captured(4).toInt() + m.captured(2).toInt() / 2);
  }
  int TrayIcons() {
    QString panel = xs->Xdotool({"search", "--name", "^panel$"}).value(0);
    return xs->Run("xwininfo", {"-tree", "-id", panel}).count("(\"QuorvaneToolsX64\" \"QuorvaneToolsX64\")");
  }
  static bool Ends(QProcess* p, int ms = 10000) {
    return p->state() == QProcess::NotRunning || p->waitForFinished(ms);
  }
  void PostClose() { qv::PostToWindowClass(u"QuorvaneMainFrame", 0x500, 0, 0); }

  std::unique_ptr<XSession> xs = std::make_unique<XSession>();
  QTemporaryDir tmp;
};

TEST_F(ProgramTest, PageSizeAndPlaceByScreenAndItsIcon) {
  struct {
    const char* screen;
    QSize client;
  } rows[] = {{"1920x1080", {1006, 718}}, {"1024x768", {910, 650}}};
  for (const auto& r : rows) {
    xs = std::make_unique<XSession>();
    ASSERT_TRUE(Open(r.screen)) << r.screen;
    QProcess* p = Launch();
    ASSERT_NE(p, nullptr);
    QString page = WaitPage(p);
    ASSERT_FALSE(page.isEmpty()) << r.screen;
    QRect work = xs->WorkArea();
    EXPECT_EQ(Client(page).size(), r.client) << r.screen;
    QPoint expected(std::max(0, (work.width() - r.client.width()) / 2), std::max(0, (work.height() - r.client.height()) / 2));
    EXPECT_TRUE(XSession::WaitFor([&] { return FrameTopLeft(page) == expected; }, 3000))
        << r.screen << " at " << FrameTopLeft(page).x() << "," << FrameTopLeft(page).y();
    EXPECT_TRUE(XSession::WaitFor([&] { return TrayIcons() == 1; }));
    PostClose();  // the installer's request
    EXPECT_TRUE(Ends(p));
    EXPECT_EQ(p->exitCode(), 0);
  }
}

TEST_F(ProgramTest, SkinMenuAndCaptureHotKeyFromTheOptions) {
  ASSERT_TRUE(Open("1920x1080"));
  QProcess* p = Launch();
  QString page = WaitPage(p);
  ASSERT_FALSE(page.isEmpty());
  QRect c = Client(page);
  QPoint corner(c.right() - 6, c.bottom() - 6);  // no tile there: the background shows
  QColor before = Screen().pixelColor(corner);
  QList<QPoint> buttons = CaptionButtons(page);
  ASSERT_EQ(buttons.size(), 4);

  // Skin menu: White, Pink, Yellow, Green, Blue, …
  OpenMenu(p, buttons[0]);

  for (int i = 0; i < 5; ++i) Key("Down");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([] { return ToolsSetting(nullptr, u"Skin") == 5; }));
  // The page repaints in the new skin a moment after the value is stored.
  QColor after;
  EXPECT_TRUE(XSession::WaitFor([&] {
    after = Screen().pixelColor(corner);
    return after.rgb() != before.rgb() && after.blue() > after.red() + 40;
  }, 10000)) << before.name().toStdString() << " -> " << after.name().toStdString();

  // Setting menu: Option opens on the Capture page, focused on its key.
  OpenMenu(p, buttons[1]);
  Key("Down");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return !Visible(p, "^Option$").isEmpty(); }));
  QThread::msleep(300);
  Key("alt+F5");
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([] { return ToolsSetting(u"Capture", u"Hotkey") == 0x40074; }));
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p, "^Option$").isEmpty(); }));

  // The new key opens the capture; Shift+F5 and the old Ctrl+F5 do not.
  // Escape without a selection ends the capture and brings the page back.
  Key("shift+F5");
  Key("ctrl+F5");
  QThread::msleep(800);
  EXPECT_TRUE(Visible(p, "^Screen Capture$").isEmpty());
  Key("alt+F5");
  EXPECT_TRUE(XSession::WaitFor([&] { return !Visible(p, "^Screen Capture$").isEmpty(); }));
  QThread::msleep(300);
  Key("Escape");
  EXPECT_TRUE(XSession::WaitFor([&] { return Visible(p, "^Screen Capture$").isEmpty(); }));
  EXPECT_FALSE(WaitPage(p).isEmpty());
  PostClose();
  EXPECT_TRUE(Ends(p));
}

TEST_F(ProgramTest, ClosingHidesAndALaterInstanceAsksThenTheTrayEnds) {
  ASSERT_TRUE(Open("1920x1080"));
  QProcess* first = Launch();
  QString page = WaitPage(first);
  ASSERT_FALSE(page.isEmpty());
  ASSERT_TRUE(XSession::WaitFor([&] { return TrayIcons() == 1; }));
  // On a loaded machine the key can reach the window before it has the focus: sent again while it shows.
  bool hidden = false;
  for (int i = 0; i < 3 && !hidden; ++i) {
    xs->Run("xdotool", {"windowactivate", "--sync", page, "key", "--clearmodifiers", "alt+F4"});
    hidden = XSession::WaitFor([&] { return Visible(first, "Quorvane Tools x64").isEmpty(); }, 8000);
  }
  EXPECT_TRUE(hidden);
  EXPECT_EQ(first->state(), QProcess::Running);

  QProcess* second = Launch();
  QString page2 = WaitPage(second);
  ASSERT_FALSE(page2.isEmpty());
  QThread::msleep(500);
  // Only the first instance's (on a loaded machine the panel can take a
  // moment to show it again after the second one's start).
  int icons = -1;
  EXPECT_TRUE(XSession::WaitFor([&] { return (icons = TrayIcons()) == 1; }, 20000)) << icons;
  xs->Run("xdotool", {"windowactivate", "--sync", page2, "key", "--clearmodifiers", "alt+F4"});
  // "Do you want to exit ?" — Yes.
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(second).size() >= 2; }));
  Key("Return");
  EXPECT_TRUE(Ends(second));
  EXPECT_EQ(first->state(), QProcess::Running);

  // The tray menu's last item, Exit.
  QPoint icon = TrayIcon();
  ASSERT_FALSE(icon.isNull());
  OpenMenu(first, icon, 3);
  Key("Up");
  Key("Return");
  EXPECT_TRUE(Ends(first));
}

TEST_F(ProgramTest, StartSwitchShowsOnlyTheIcon) {
  ASSERT_TRUE(Open("1920x1080"));
  QProcess* p = Launch({"/start"});
  ASSERT_TRUE(XSession::WaitFor([&] { return TrayIcons() == 1; }));
  QThread::msleep(500);
  EXPECT_TRUE(Visible(p, "Quorvane Tools x64").isEmpty());
  // The notification area restarts: the icon comes back.
  xs->StopTray();
  ASSERT_TRUE(xs->StartTray());
  EXPECT_TRUE(XSession::WaitFor([&] { return TrayIcons() == 1; }));
  // A left click on the icon brings the page.
  ClickAt(TrayIcon());
  EXPECT_FALSE(WaitPage(p).isEmpty());
  PostClose();
  EXPECT_TRUE(Ends(p));
}

TEST_F(ProgramTest, ExitAfterAToolSwitchTellsTheMainFrames) {
  ASSERT_TRUE(Open("1920x1080"));
  std::atomic<int> notices{0};
  qv::WindowClassListener browser;
  ASSERT_TRUE(browser.Listen(u"QuorvaneMainFrame", [&](UINT msg, WPARAM, LPARAM) {
    if (msg == 0x502) ++notices;
  }));

  QProcess* plain = Launch();
  ASSERT_FALSE(WaitPage(plain).isEmpty());
  PostClose();
  ASSERT_TRUE(Ends(plain));
  QThread::msleep(300);
  EXPECT_EQ(notices, 0);

  // "/page" with a picture opens the page tool; closing it (No to the save
  // question) ends the program, and the browser that asked for it hears.
  const QString picture = tmp.path() + "/a.png";
  QImage pic(320, 240, QImage::Format_RGB32);
  pic.fill(QColor(200, 40, 40));
  ASSERT_TRUE(pic.save(picture));
  QProcess* tool = Launch({"/page", picture});
  QString page;
  ASSERT_TRUE(XSession::WaitFor([&] { return !(page = Visible(tool, "^Page$").value(0)).isEmpty(); }, 30000));
  const int windows = Visible(tool).size();
  xs->Run("xdotool", {"windowactivate", "--sync", page});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(tool).size() > windows; }));
  QThread::msleep(300);
  Key("Tab");
  Key("space");
  ASSERT_TRUE(Ends(tool, 30000));
  EXPECT_EQ(tool->exitCode(), 0);
  EXPECT_TRUE(XSession::WaitFor([&] { return notices == 1; }, 3000));
}

}  // namespace

int main(int argc, char** argv) {
  shelltest::PrivateHome();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
